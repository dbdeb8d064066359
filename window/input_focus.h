#pragma once

class QWidget;

namespace contaparole {

// Makes `window` the program's active window again when the window system
// has given it the keyboard but Qt has not followed.
//
// Qt takes the window manager's focus from the events it reads between
// commands; when a box closes right before a long command (the file dialog
// before a load, whose progress box comes and goes), it can end the command
// counting no window active although the X input focus is on the window.
// The window then takes no key and a screen reader finds no focus ("No
// focus").  Called when a command has ended; does nothing while a box or
// menu of the program is up, off X11, or when the input focus is elsewhere
// (the user went to another program meanwhile).
void FollowInputFocus(QWidget* window);

}  // namespace contaparole
