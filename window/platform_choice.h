#pragma once

namespace contaparole {

// Picks the window system before the application starts.  In a Wayland
// session (WAYLAND_DISPLAY set) a window cannot place itself, and Qt drops
// the window manager's close request while a modal box blocks the window;
// through XWayland (DISPLAY set as well) the window opens at its designed
// place and a close during a load is seen.  So there the program asks for
// X11 ("xcb").  A platform the user named (QT_QPA_PLATFORM) is kept, and
// without XWayland Qt chooses as usual.
void PreferX11InWaylandSession();

}  // namespace contaparole
