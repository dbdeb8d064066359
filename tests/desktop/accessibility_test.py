#!/usr/bin/python3
"""contaparole as assistive technology sees it, from outside the process.

Run inside one D-Bus session on an X display:

    dbus-run-session -- /usr/bin/python3 accessibility_test.py PROGRAM

Starts the accessibility bus, then PROGRAM, and walks the road once through
the accessibility API alone: the window "Form1" with its labels, lists and
buttons; "File" > "Apri" with a path written into the dialog's name field;
"Elimina doppioni"; "Conta ripetizioni".  At every step the lists are read
item by item and the labels by their texts; at the end the selected row is
read through the table interface.  Then a reader holds the selected row
while a second, larger file comes in and while it reads 300 other rows, and
the extents of a row in sight and one out of sight are checked; a click on
the first row's centre selects it and "Cancella elemento" deletes it, with
an event that names the deleted row.  On a failure the accessible tree is
printed.

Debian's own python3 is meant: it is the one with the gi bindings.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# get_action_name is marked deprecated for a successor this Atspi lacks.
warnings.filterwarnings("ignore", category=DeprecationWarning)

TIMEOUT_SECONDS = 20

# Two copies of one word, so that thinning and counting have work to do.
WORD_FILE = b"casa\nmare\ncasa\n"

INITIAL_LABELS = [
    "Numero parole iniziali: 0",
    "Numero parole eliminate: 0",
    "Numero parole residue: 0",
    "File originale",
    "Elemento selezionato N.: ",
    "Numero / Parola ripetuta",
    "Elemento selezionato N.: ",
    "Elemento n. :",
]
# A second file, loaded after the first, with more words than the accessible
# rows a list keeps at once, all sorting before the first file's.
BIG_WORDS = 400
# Rows a reader reads while it holds the selected one.
READ_ROWS = 300

LISTS = ["Parole singole", "File originale", "Numero / Parola ripetuta"]
# A list box is a table of one column whose rows are list items: a reader
# tells its size from the table interface instead of counting every row.
LIST_ROLE = Atspi.Role.TABLE
BUTTONS = ["Cancella elemento", "Elimina doppioni", "Conta ripetizioni"]


class Failure(Exception):
    pass


def start_accessibility_bus():
    # A program started before the bus exists never registers with it.
    subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
         "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
        check=True, stdout=subprocess.DEVNULL)


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def descendants(node):
    for child in children(node):
        yield child
        # The lists' rows have no children worth a round trip each.
        if child.get_role() != LIST_ROLE:
            yield from descendants(child)


def action_names(node):
    if "Action" not in node.get_interfaces():
        return []
    return [node.get_action_name(i) for i in range(node.get_n_actions())]


def is_enabled(node):
    return node.get_state_set().contains(Atspi.StateType.ENABLED)


def print_tree(node, depth=0, out=sys.stdout):
    try:
        role = node.get_role_name()
        name = node.get_name()
        extra = []
        if not is_enabled(node):
            extra.append("disabled")
        actions = action_names(node)
        if actions:
            extra.append("actions=" + ",".join(actions))
        print(f"{'  ' * depth}[{role}] {name!r} {' '.join(extra)}".rstrip(), file=out)
        for child in children(node):
            print_tree(child, depth + 1, out)
    except GLib.Error as error:
        print(f"{'  ' * depth}<gone: {error.message}>", file=out)


def wait_for(what, probe):
    """Asks probe() until it returns something other than None or False."""
    deadline = time.monotonic() + TIMEOUT_SECONDS
    last = None
    while time.monotonic() < deadline:
        try:
            result = probe()
            if result not in (None, False):
                return result
        except GLib.Error as error:  # the tree changed under our feet
            last = error.message
        time.sleep(0.1)
    raise Failure(f"timed out waiting for {what}" + (f" ({last})" if last else ""))


class Program:
    """The program under test, seen through its accessible application."""

    def __init__(self, path):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen([path], env=env)
        self.app = None

    def connect(self):
        self.app = wait_for("the program on the accessibility bus", self._find_app)

    def _find_app(self):
        if self.process.poll() is not None:
            raise Failure(f"the program ended with status {self.process.returncode}")
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        for app in children(desktop):
            if app.get_process_id() == self.process.pid:
                return app
        return None

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def fresh(self):
        self.app.clear_cache()
        return self.app

    def window(self, role, name):
        """The top-level window of the given role and name, or None."""
        for node in children(self.fresh()):
            if node.get_role() == role and node.get_name() == name:
                return node
        return None

    def form(self):
        return wait_for('the window "Form1"', lambda: self.window(Atspi.Role.FRAME, "Form1"))


def members(form, role):
    return [node for node in descendants(form) if node.get_role() == role]


def member(form, role, name):
    for node in members(form, role):
        if node.get_name() == name:
            return node
    return None


def label_texts(form):
    return sorted(node.get_name() for node in members(form, Atspi.Role.LABEL))


def items(form, list_name):
    box = member(form, LIST_ROLE, list_name)
    if box is None:
        raise Failure(f'no list named "{list_name}"')
    found = []
    for item in children(box):
        if item.get_role() != Atspi.Role.LIST_ITEM:
            raise Failure(f'"{list_name}" holds a {item.get_role_name()}, not a list item')
        found.append(item.get_name())
    return found


def press(node, what):
    names = action_names(node)
    if "Press" not in names:
        raise Failure(f"{what} has no press action (actions: {names})")
    if not node.do_action(names.index("Press")):
        raise Failure(f"pressing {what} failed")


def expect_state(program, what, labels=None, lists=None, enabled=None):
    """Waits until the window shows the given labels, list items and buttons."""
    def matches():
        form = program.window(Atspi.Role.FRAME, "Form1")
        if form is None:
            return False
        if labels is not None and not all(text in label_texts(form) for text in labels):
            return False
        if lists is not None and any(items(form, name) != want for name, want in lists.items()):
            return False
        if enabled is not None:
            for name, want in enabled.items():
                button = member(form, Atspi.Role.PUSH_BUTTON, name)
                if button is None or is_enabled(button) != want:
                    return False
                if want and "Press" not in action_names(button):
                    return False
        return True
    wait_for(what, matches)


def check_start(program):
    form = program.form()
    if label_texts(form) != sorted(INITIAL_LABELS):
        raise Failure(f"labels at the start: {label_texts(form)}")
    for name in LISTS:
        if items(form, name) != []:
            raise Failure(f'"{name}" is not empty at the start')
    for name in BUTTONS:
        if member(form, Atspi.Role.PUSH_BUTTON, name) is None:
            raise Failure(f'no button "{name}"')
    expect_state(program, "the buttons' states at the start",
                 enabled={"Cancella elemento": True, "Elimina doppioni": True,
                          "Conta ripetizioni": False})
    print("start: Form1 with 8 labels, 3 empty lists, 3 buttons")


def open_file(program, path):
    """Chooses "File" > "Apri" and confirms `path` in the dialog."""
    form = program.form()
    apri = member(form, Atspi.Role.MENU_ITEM, "Apri")
    if apri is None or member(form, Atspi.Role.MENU_ITEM, "File") is None:
        raise Failure('no menu "File" > "Apri"')
    press(apri, '"Apri"')
    dialog = wait_for('the dialog "Open existing file"',
                      lambda: program.window(Atspi.Role.DIALOG, "Open existing file"))
    name_field = wait_for("the dialog's file name field", lambda: next(
        (node for node in members(dialog, Atspi.Role.TEXT)
         if "EditableText" in node.get_interfaces()), None))
    if not name_field.set_text_contents(path):
        raise Failure("the file name field took no text")
    # "Open" gets its press action once the field holds a name.
    open_button = wait_for('the dialog\'s "Open" button with a press action', lambda: next(
        (node for node in members(program.fresh(), Atspi.Role.PUSH_BUTTON)
         if node.get_name() == "Open" and "Press" in action_names(node)), None))
    press(open_button, '"Open"')


def load(program, path):
    open_file(program, path)
    expect_state(program, "the words in both lists",
                 labels=["Numero parole iniziali:3"],
                 lists={"Parole singole": ["casa", "casa", "mare"],
                        "File originale": ["casa", "casa", "mare"],
                        "Numero / Parola ripetuta": []})
    print('loaded through "File" > "Apri": 3 words in "Parole singole" and "File originale"')


def thin_and_count(program):
    press(member(program.form(), Atspi.Role.PUSH_BUTTON, "Elimina doppioni"),
          '"Elimina doppioni"')
    expect_state(program, "the thinned list and its counters",
                 labels=["Numero parole iniziali:3", "Numero parole residue: 2",
                         "Numero parole cancellate: 1"],
                 lists={"Parole singole": ["casa", "mare"]},
                 enabled={"Conta ripetizioni": True})
    print('"Elimina doppioni" pressed: counters read 3 / 2 / 1, "Conta ripetizioni" enabled')
    press(member(program.form(), Atspi.Role.PUSH_BUTTON, "Conta ripetizioni"),
          '"Conta ripetizioni"')
    expect_state(program, "the counts in the right list",
                 lists={"Numero / Parola ripetuta": ["[ 001 ] mare", "[ 002 ] casa"]})
    print('"Conta ripetizioni" pressed: "Numero / Parola ripetuta" holds the counts')


def check_selection(program):
    """The selected row is found in one call, without reading every row."""
    box = member(program.form(), LIST_ROLE, "Parole singole")
    if not box.get_state_set().contains(Atspi.StateType.MANAGES_DESCENDANTS):
        raise Failure('"Parole singole" does not say that it manages its rows')
    if "Table" not in box.get_interfaces():
        raise Failure('"Parole singole" offers no table interface')
    # Counting left the last word selected.
    selected = list(Atspi.Table.get_selected_rows(box))
    if selected != [1]:
        raise Failure(f'"Parole singole" reports the selected rows {selected}, not [1]')
    row = box.get_child_at_index(1)
    if row.get_name() != "mare" or not row.get_state_set().contains(Atspi.StateType.SELECTED):
        raise Failure('row 1 of "Parole singole" is not the selected "mare"')
    print('"Parole singole": the selected row, "mare", read through the table interface')


def big_word_file():
    """BIG_WORDS distinct words, all sorting before "casa" and "mare"."""
    letters = "abcdefghijklmnopqrstuvwxyz"
    words = ["bosco" + letters[i // 26] + letters[i % 26] for i in range(BIG_WORDS)]
    return "".join(word + "\n" for word in words).encode()


def alive(row, what):
    """The row's name and states, read afresh; a defunct row fails."""
    try:
        row.clear_cache()
        return row.get_name(), row.get_state_set()
    except GLib.Error as error:
        raise Failure(f"{what} is defunct ({error.message})") from error


def check_held_row(program, path):
    """A reader holds the selected row: it stays valid and follows its item
    while other words come in and while it reads many other rows."""
    box = member(program.form(), LIST_ROLE, "Parole singole")
    held = box.get_child_at_index(1)
    name, states = alive(held, 'the selected row of "Parole singole"')
    if name != "mare" or not states.contains(Atspi.StateType.SELECTED):
        raise Failure(f'row 1 of "Parole singole" is {name!r}, not the selected "mare"')
    open_file(program, path)
    expect_state(program, "the second file's words",
                 labels=[f"Numero parole iniziali:{3 + BIG_WORDS}"])
    name, states = alive(held, 'the held row "mare" after a load')
    if name != "mare" or not states.contains(Atspi.StateType.SELECTED):
        raise Failure(f'the held row reads {name!r} after a load, not the selected "mare"')
    if held.get_index_in_parent() != BIG_WORDS + 1:
        raise Failure(f'the held row stands at {held.get_index_in_parent()}, not {BIG_WORDS + 1}')
    for i in range(READ_ROWS):
        box.get_child_at_index(i).get_name()
    name, states = alive(held, f'the held row "mare" after reading {READ_ROWS} rows')
    if name != "mare" or not states.contains(Atspi.StateType.SELECTED):
        raise Failure(f"the held row reads {name!r} after {READ_ROWS} rows were read")
    print(f'"Parole singole": the held selected row followed "mare" through a load of '
          f'{BIG_WORDS} words and the reading of {READ_ROWS} rows')


def check_extents(program):
    """A row in sight lies where a click finds it; a row out of sight lies
    outside the list and does not show."""
    box = member(program.form(), LIST_ROLE, "Parole singole")
    screen = Atspi.CoordType.SCREEN
    area = Atspi.Component.get_extents(box, screen)
    first = box.get_child_at_index(0)
    shown = Atspi.Component.get_extents(first, screen)
    if not first.get_state_set().contains(Atspi.StateType.SHOWING):
        raise Failure("the first row, in sight, does not show")
    centre = (shown.x + shown.width // 2, shown.y + shown.height // 2)
    hit = Atspi.Component.get_accessible_at_point(box, centre[0], centre[1], screen)
    if hit is None or hit.get_name() != first.get_name():
        raise Failure(f"a click at the first row's centre {centre} finds "
                      f"{None if hit is None else hit.get_name()!r}")
    far = box.get_child_at_index(READ_ROWS)
    extents = Atspi.Component.get_extents(far, screen)
    states = far.get_state_set()
    if states.contains(Atspi.StateType.SHOWING) or states.contains(Atspi.StateType.VISIBLE):
        raise Failure(f"row {READ_ROWS}, out of sight, says it shows")
    if extents.height != shown.height or extents.y < area.y + area.height:
        raise Failure(f"row {READ_ROWS}, out of sight, reports the extents "
                      f"{extents.x},{extents.y} {extents.width}x{extents.height} "
                      f"(the list: {area.x},{area.y} {area.width}x{area.height})")
    centre = (extents.x + extents.width // 2, extents.y + extents.height // 2)
    hit = Atspi.Component.get_accessible_at_point(box, centre[0], centre[1], screen)
    if hit is not None and hit.get_role() == Atspi.Role.LIST_ITEM:
        raise Failure(f"a click at row {READ_ROWS}'s centre lands on the row {hit.get_name()!r}")
    print(f'"Parole singole": row 0 lies where a click finds it; row {READ_ROWS} lies below the '
          f"list and does not show")


class Events:
    """AT-SPI events of some kinds as a reader receives them."""

    def __init__(self, *kinds):
        self.seen = []
        self._listener = Atspi.EventListener.new(self._record)
        for kind in kinds:
            self._listener.register(kind)

    def _record(self, event):
        try:
            name = event.source.get_name()
        except GLib.Error:
            name = ""  # the object is gone already
        self.seen.append((event.type, event.detail1, name, event.source.path))

    def pump(self, seconds):
        """Lets the events that are on their way come in."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.iteration(False):
                pass
            time.sleep(0.02)


def check_deleted_row_event(program):
    """A click selects the first row of "Parole singole", which a reader
    holds, focused, while it reads other rows; "Cancella elemento" then
    deletes it, and the event that says the selection went names that row
    (or a row already gone), never the row that moved up into its place."""
    box = member(program.form(), LIST_ROLE, "Parole singole")
    first = box.get_child_at_index(0)
    removed, after = first.get_name(), box.get_child_at_index(1).get_name()
    shown = Atspi.Component.get_extents(first, Atspi.CoordType.SCREEN)
    Atspi.generate_mouse_event(shown.x + shown.width // 2, shown.y + shown.height // 2, "b1c")
    wait_for("the click to select the first row", lambda: list(Atspi.Table.get_selected_rows(
        member(program.form(), LIST_ROLE, "Parole singole"))) == [0])
    for i in range(1, READ_ROWS + 1):
        box.get_child_at_index(i).get_name()
    name, states = alive(first, f'the clicked row after reading {READ_ROWS} rows')
    if (name != removed or not states.contains(Atspi.StateType.SELECTED)
            or not states.contains(Atspi.StateType.FOCUSED)):
        raise Failure(f'the clicked row reads {name!r}, not the focused, selected "{removed}"')
    events = Events("object:state-changed:selected")
    events.pump(0.5)
    events.seen.clear()
    press(member(program.form(), Atspi.Role.PUSH_BUTTON, "Cancella elemento"), '"Cancella elemento"')
    wait_for(f'"{removed}" to go', lambda: items_from(program, "Parole singole", 1) == [after])
    events.pump(1.0)
    dropped = [(name, path) for kind, selected, name, path in events.seen if selected == 0]
    if not dropped:
        raise Failure(f'no event told that the selected "{removed}" went: {events.seen}')
    # The row's object itself, whose name may no longer be read.
    if any(name not in ("", removed) or path != first.path for name, path in dropped):
        raise Failure(f'deleting "{removed}" ({first.path}) told that the selection left {dropped}')
    print(f'"Parole singole": the clicked row "{removed}" stayed focused and alive while '
          f'{READ_ROWS} rows were read; "Cancella elemento": the selection-removed event names '
          f'it, not "{after}" that moved up')


def items_from(program, list_name, count):
    """The first `count` items of a list."""
    box = member(program.form(), LIST_ROLE, list_name)
    return [box.get_child_at_index(i).get_name() for i in range(count)]


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} PROGRAM", file=sys.stderr)
        return 2
    start_accessibility_bus()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "parole.txt")
        with open(path, "wb") as file:
            file.write(WORD_FILE)
        program = Program(sys.argv[1])
        try:
            program.connect()
            check_start(program)
            load(program, path)
            thin_and_count(program)
            check_selection(program)
            big = os.path.join(folder, "molte.txt")
            with open(big, "wb") as file:
                file.write(big_word_file())
            check_held_row(program, big)
            check_extents(program)
            check_deleted_row_event(program)
        except Exception as failure:  # noqa: BLE001 - any fault shows the tree
            if not isinstance(failure, Failure):
                traceback.print_exc()
            print(f"FAIL: {failure}", file=sys.stderr)
            if program.app is not None:
                print("The accessible tree:", file=sys.stderr)
                print_tree(program.fresh(), out=sys.stderr)
            return 1
        finally:
            program.stop()
    print("accessibility: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
