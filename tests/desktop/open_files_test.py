#!/usr/bin/python3
"""Files handed to contaparole from outside, seen over the accessibility bus.

Run inside one D-Bus session on an X display:

    dbus-run-session -- /usr/bin/python3 open_files_test.py PROGRAM
    dbus-run-session -- /usr/bin/python3 open_files_test.py --desktop-entry ENTRY

Starts PROGRAM with two word files, or starts the program as a file manager
does from its desktop entry (the Exec line, with %F given the two files),
and checks that both files are loaded, in order: the words of both stand in
the lists, and "File" > "Apri" then offers the second file.  The files lie in
a folder whose name has a blank, as a file manager hands such names over.
"""
import os
import shlex
import subprocess
import sys
import tempfile
import traceback

from accessibility_test import (Atspi, Failure, Program, expect_state, member,
                                members, press, print_tree,
                                start_accessibility_bus, wait_for)

FILES = [("prima.txt", b"casa\nmare\ncasa\n"), ("seconda.txt", b"sole\nmare\n")]
WORDS = ["casa", "casa", "mare", "mare", "sole"]


def exec_line(entry, files):
    """The command a file manager runs for the entry's Exec line and files."""
    with open(entry, encoding="utf-8") as text:
        line = next(line for line in text if line.startswith("Exec="))
    command = []
    for word in shlex.split(line[len("Exec="):].strip()):
        command.extend(files if word == "%F" else [word])
    if command[-len(files):] != files:
        raise Failure(f"the Exec line {line.strip()!r} takes no files as %F")
    return command


class StartedProgram(Program):
    def __init__(self, command):  # pylint: disable=super-init-not-called
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen(command, env=env)
        self.app = None


def dialog_name(program):
    """The name that "Apri" puts in the dialog's name field."""
    press(member(program.form(), Atspi.Role.MENU_ITEM, "Apri"), '"Apri"')
    dialog = wait_for('the dialog "Open existing file"',
                      lambda: program.window(Atspi.Role.DIALOG, "Open existing file"))
    field = wait_for("the dialog's file name field", lambda: next(
        (node for node in members(dialog, Atspi.Role.TEXT)
         if "EditableText" in node.get_interfaces()), None))
    return wait_for("a name in the field", lambda: Atspi.Text.get_text(
        field, 0, Atspi.Text.get_character_count(field)) or None)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--desktop-entry":
        start = lambda files: exec_line(sys.argv[2], files)  # noqa: E731
    elif len(sys.argv) == 2:
        start = lambda files: [sys.argv[1]] + files  # noqa: E731
    else:
        print(f"usage: {sys.argv[0]} PROGRAM | --desktop-entry ENTRY", file=sys.stderr)
        return 2
    start_accessibility_bus()
    with tempfile.TemporaryDirectory() as parent:
        folder = os.path.join(parent, "le parole")
        os.mkdir(folder)
        files = []
        for name, contents in FILES:
            files.append(os.path.join(folder, name))
            with open(files[-1], "wb") as file:
                file.write(contents)
        program = None
        try:
            command = start(files)
            print("starting:", shlex.join(command))
            program = StartedProgram(command)
            program.connect()
            expect_state(program, "the words of both files",
                         labels=["Numero parole iniziali:5"],
                         lists={"Parole singole": WORDS, "File originale": WORDS})
            print("both files loaded: 5 words in \"Parole singole\" and \"File originale\"")
            offered = dialog_name(program)
            if offered != files[-1]:
                raise Failure(f'"Apri" offers {offered!r}, not the last file {files[-1]!r}')
            print('"Apri" starts at the last file:', offered)
        except Exception as failure:  # noqa: BLE001 - any fault shows the tree
            if not isinstance(failure, Failure):
                traceback.print_exc()
            print(f"FAIL: {failure}", file=sys.stderr)
            if program is not None and program.app is not None:
                print("The accessible tree:", file=sys.stderr)
                print_tree(program.fresh(), out=sys.stderr)
            return 1
        finally:
            if program is not None:
                program.stop()
    print("open files: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
