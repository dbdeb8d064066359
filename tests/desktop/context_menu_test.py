#!/usr/bin/python3
"""A list's context menu as a keyboard and screen reader user meets it.

Run inside one D-Bus session on an X display with no window manager yet:

    dbus-run-session -- /usr/bin/python3 context_menu_test.py PROGRAM

Starts openbox, the accessibility bus and PROGRAM with a word file, puts the
focus on the left list, and opens its context menu with the keys (the Menu
key, then Shift+F10 on a selected row): assistive technology is told that
the focus went to the first item that can be chosen, in a menu named after
the list that holds "Copia", "Copia elenco" and "Salva elenco…".  "Copia elenco", chosen with the keys, puts every word
on the clipboard, one a line, as another program (GTK) reads it.
"""
import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

from accessibility_test import Atspi, Failure, children, expect_state, wait_for  # noqa: E402
from under_openbox import run_under_openbox  # noqa: E402

WORD_FILE = "casa\nmare\ncasa\nperché\n".encode()
ITEMS = ["Copia", "Copia elenco", "Salva elenco…"]


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "100", *keys], check=True)


class Focus:
    """What a screen reader hears of the focus: the objects that get it."""

    def __init__(self):
        self.focused = []
        self._listener = Atspi.EventListener.new(self._record)
        self._listener.register("object:state-changed:focused")

    def _record(self, event):
        if event.detail1 == 1:
            self.focused.append(event.source)

    def after(self, keys, what):
        """Presses `keys` and returns the next object focused."""
        self.focused.clear()
        key(*keys)
        context = GLib.MainContext.default()

        def next_focused():
            while context.iteration(False):
                pass
            return self.focused[-1] if self.focused else None
        return wait_for(f"{what} after {' '.join(keys)}", next_focused)


def check_menu(item, focused, copia_enabled):
    """The menu item focused: `focused`, in a menu named after the list that
    holds the three items."""
    menu = item.get_parent()
    if item.get_role() != Atspi.Role.MENU_ITEM or item.get_name() != focused:
        raise Failure(f'the focus went to the {item.get_role_name()} {item.get_name()!r}, '
                      f'not the menu item "{focused}"')
    if menu.get_role() not in (Atspi.Role.MENU, Atspi.Role.POPUP_MENU) or menu.get_name() != "Parole singole":
        raise Failure(f'"{focused}" stands in the {menu.get_role_name()} {menu.get_name()!r}, '
                      'not in a menu named after its list')
    items = list(children(menu))
    names = [node.get_name() for node in items]
    if names != ITEMS:
        raise Failure(f"the menu holds {names}, not {ITEMS}")
    if items[0].get_state_set().contains(Atspi.StateType.ENABLED) != copia_enabled:
        raise Failure(f'"Copia" is {"not " if copia_enabled else ""}enabled')
    print(f'menu "{menu.get_name()}" ({menu.get_role_name()}): {", ".join(names)}; '
          f'the focus on "{focused}"{"" if copia_enabled else ", Copia disabled"}')


def clipboard_text():
    """The clipboard as another program reads it."""
    return Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text()


def check_menu_and_clipboard(program):
    expect_state(program, "the words in the lists", labels=["Numero parole iniziali:4"])
    window = subprocess.run(["xdotool", "search", "--sync", "--name", "^Form1$"],
                            check=True, capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
    time.sleep(0.5)  # the focus settles on the left list

    focus = Focus()
    # Nothing selected: "Copia" is disabled and the focus goes past it.
    check_menu(focus.after(["Menu"], "a menu item"), "Copia elenco", copia_enabled=False)
    key("Escape")
    key("Down")  # selects "casa"
    check_menu(focus.after(["shift+F10"], "a menu item"), "Copia", copia_enabled=True)
    key("Down", "Return")  # "Copia elenco"
    text = wait_for("the words on the clipboard",
                    lambda: clipboard_text() if clipboard_text() != "casa" else None)
    if text != "casa\ncasa\nmare\nperché\n":
        raise Failure(f"the clipboard holds {text!r}")
    print('"Copia elenco" chosen with the keys: another program reads every word, one a line')


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} PROGRAM", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "parole.txt")
        with open(path, "wb") as file:
            file.write(WORD_FILE)
        return run_under_openbox("context menu", [sys.argv[1], path], check_menu_and_clipboard)


if __name__ == "__main__":
    sys.exit(main())
