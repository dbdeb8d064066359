#!/usr/bin/python3
"""Files dragged onto contaparole from another program, with a real drag.

Run inside one D-Bus session on an X display with no window manager yet:

    dbus-run-session -- /usr/bin/python3 drag_test.py PROGRAM

Starts openbox, the accessibility bus and PROGRAM, then drags from a GTK
window onto the program's window with the mouse (XDND, as from a file
manager): a folder is refused by the drop cursor, so the drag fails with no
target and nothing comes; a file named file://localhost/..., which the
freedesktop rules take as local, loads.
"""
import os
import subprocess
import sys
import tempfile

from accessibility_test import Failure, expect_state
from under_openbox import run_under_openbox

# The drag source: a GTK button that offers the URIs it is given and prints
# how the drag ended.
SOURCE = r'''
import sys, gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
window = Gtk.Window(title="sorgente")
window.move(100, 100)
button = Gtk.Button(label="trascina")
button.set_size_request(200, 120)
window.add(button)
button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
button.drag_source_add_uri_targets()
button.connect("drag-data-get", lambda w, context, data, info, time: data.set_uris(sys.argv[1:]))
button.connect("drag-failed", lambda w, context, result: print("failed:", result.value_nick, flush=True) or True)
button.connect("drag-end", lambda w, context: (print("ended", flush=True), Gtk.main_quit()))
window.show_all()
Gtk.main()
'''


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


def geometry(window):
    values = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def drag(uri, target):
    """Drags `uri` from a GTK window to the middle of `target`; how it ended."""
    source = subprocess.Popen(["/usr/bin/python3", "-c", SOURCE, uri], stdout=subprocess.PIPE, text=True)
    window = xdotool("search", "--sync", "--onlyvisible", "--name", "^sorgente$").split()[0]
    x, y, width, height = geometry(window)
    to_x, to_y, to_width, to_height = geometry(target)
    start, end = (x + width // 2, y + height // 2), (to_x + to_width // 2, to_y + to_height // 2)
    xdotool("mousemove", "--sync", str(start[0]), str(start[1]))
    xdotool("mousedown", "1")
    for step in range(1, 21):  # a drag starts once the pointer has moved some way
        xdotool("mousemove", str(start[0] + (end[0] - start[0]) * step // 20),
                str(start[1] + (end[1] - start[1]) * step // 20), "sleep", "0.05")
    xdotool("sleep", "0.5", "mouseup", "1")
    output, _ = source.communicate(timeout=20)
    return output.split("\n")[0]


def check_drops(program, folder, words):
    target = xdotool("search", "--sync", "--onlyvisible", "--name", "^Form1$").split()[0]
    ended = drag("file://" + folder, target)
    if ended != "failed: no-target":
        raise Failure(f"a dragged folder ended {ended!r}, not refused by the drop cursor")
    expect_state(program, "nothing loaded", labels=["Numero parole iniziali: 0"],
                 lists={"File originale": []})
    print("a folder: refused by the drop cursor, nothing loaded")
    ended = drag("file://localhost" + words, target)
    if ended != "ended":
        raise Failure(f"a dragged file://localhost/ file ended {ended!r}")
    expect_state(program, "the dropped file's words", labels=["Numero parole iniziali:2"],
                 lists={"File originale": ["lupo", "orso"]})
    print("file://localhost/...: dropped and loaded")


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} PROGRAM", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        words = os.path.join(folder, "parole.txt")
        with open(words, "wb") as file:
            file.write(b"lupo\norso\n")
        return run_under_openbox("drag", [sys.argv[1]], lambda program: check_drops(program, folder, words))


if __name__ == "__main__":
    sys.exit(main())
