#!/usr/bin/python3
"""contaparole as a blind user meets it: Debian's Orca, headless, speaking
into its debug log, with keys and clicks from xdotool.

    run-under-xvfb /usr/bin/python3 orca_test.py [--load] PROGRAM

Starts its own D-Bus session with a window manager, the accessibility bus
and Orca (tests/desktop/orca_session.py), then PROGRAM once per case, and
checks what Orca speaks: the menu by F10 as by Alt, the window after a long
load through "Apri", a list of ten million rows focused, a click on a row,
a word of 150 million letters, the Tab round of the window and a message
box.  --load runs the progress box's case instead (a slow load from a FIFO).
Every utterance heard is printed, step by step; the run ends by itself and
stops whatever it started.  CONTAPAROLE_ORCA_LOG=FILE keeps Orca's debug log.
"""
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orca_session  # noqa: E402
from accessibility_test import LIST_ROLE, Failure, member  # noqa: E402

import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

WORDS = ["casa", "mare", "sole", "vento"]  # sorted as the lists sort them
BIG_ROWS = 1_000_000
HUGE_ROWS = 10_000_000
HUGE_WORD = 150_000_000  # letters: past the bus's largest message when sent whole
TIMEOUT_SECONDS = 600


class Session:
    """The desktop, one program at a time, and the checks made so far."""

    def __init__(self, program, folder):
        self.program = program
        self.folder = folder
        self.desktop = orca_session.Desktop(folder)
        self.failures = []
        self.case = ""

    def start_program(self, *args, until, rows=None, timeout=60):
        """Starts the program on `args` and returns what Orca speaks until
        `until`; with `rows`, once its first list holds that many and has the
        focus too.  Orca speaks the window as it comes up, which may be
        before or after a load from the command line has ended."""
        if self.desktop.program is not None:
            self.stop_program()
        self.desktop.mark()
        started = time.monotonic()
        self.desktop.start_program([self.program] + list(args))
        heard = self.desktop.listen(until=until, timeout=timeout)
        if rows is not None:
            wait_for_rows(self.desktop.program.pid, "Parole singole", rows, timeout)
        self.report("start " + " ".join(os.path.basename(a) for a in args), heard, started)
        return heard

    def stop_program(self):
        process = self.desktop.program
        self.desktop.processes.remove(process)
        process.terminate()
        process.wait(timeout=10)
        self.desktop.program = None

    def step(self, *keys, until=None, timeout=15):
        """Presses the keys and returns what Orca speaks after them."""
        self.desktop.mark()
        started = time.monotonic()
        self.desktop.keys(*keys)
        heard = self.desktop.listen(until=until, timeout=timeout)
        self.report(" ".join(keys), heard, started)
        return heard

    def click_row(self, list_name, row, until=None):
        x, y = row_centre(self.desktop.program.pid, list_name, row)
        self.desktop.mark()
        started = time.monotonic()
        self.desktop.click_at(x, y)
        heard = self.desktop.listen(until=until, timeout=10)
        self.report(f"click on row {row} of {list_name!r}", heard, started)
        return heard

    def report(self, what, heard, started):
        shown = [said if len(said) < 120 else said[:60] + f"...({len(said)} characters)" for said in heard]
        print(f"  [{self.case}] {what} ({time.monotonic() - started:.1f} s): {shown}", flush=True)

    def expect(self, heard, pattern, what):
        if not any(re.search(pattern, said) for said in heard):
            self.failures.append(f"{self.case}: {what}: expected /{pattern}/, heard {heard}")

    def expect_not(self, heard, pattern, what):
        if any(re.search(pattern, said) for said in heard):
            self.failures.append(f"{self.case}: {what}: /{pattern}/ was spoken: {heard}")


def list_of(pid, list_name):
    """The named list of the program, as its accessible object, or None."""
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            app.clear_cache()
            return member(app, LIST_ROLE, list_name)
    return None


def wait_for_rows(pid, list_name, rows, timeout):
    """Until the list holds `rows` rows and has the focus (a load's box, if
    one came up, is gone)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        box = list_of(pid, list_name)
        if (box is not None and box.get_child_count() == rows
                and box.get_state_set().contains(Atspi.StateType.FOCUSED)):
            return
        time.sleep(0.2)
    raise Failure(f"list {list_name!r} never held {rows} rows with the focus")


def row_centre(pid, list_name, row):
    """The screen point at the centre of a row, as the program reports it."""
    box = list_of(pid, list_name)
    if box is None:
        raise Failure(f"no list {list_name!r} in process {pid}")
    extents = Atspi.Component.get_extents(box.get_child_at_index(row), Atspi.CoordType.SCREEN)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def letter_word(n):
    """A word of letters alone for each n: "paaaaa", "paaaab", ..."""
    letters = ""
    for _ in range(5):
        n, digit = divmod(n, 26)
        letters = chr(ord("a") + digit) + letters
    return "p" + letters


def write_lines(path, lines):
    with open(path, "w", encoding="utf-8") as file:
        file.writelines(line + "\n" for line in lines)
    return path


# The cases ------------------------------------------------------------------


def menu_by_f10(s, words):
    s.case = "menu by F10"
    s.start_program(words, until=r"table with", rows=len(WORDS))
    s.step("Tab", "Tab", until=r"Elimina doppioni push button")
    for opener in ("F10", "alt"):
        heard = s.step(opener, until=r"^File\.?$")
        s.expect(heard, r"^File\.?$", f"{opener} highlights File")
        heard = s.step("Down", until=r"^Apri")
        s.expect(heard, r"^Apri\.?$", "Down opens File at Apri")
        heard = s.step("Right", until=r"Cancella ListBox|push button")
        s.expect(heard, r"^Cancella ListBox\.?$", "Right moves to Modifica at Cancella ListBox")
        s.expect_not(heard, r"push button", "Right stays in the menus")
        heard = s.step("Left", until=r"^Apri|push button")
        s.expect(heard, r"^Apri\.?$", "Left comes back to Apri")
        s.expect_not(heard, r"push button", "Left stays in the menus")
        heard = s.step("Escape", "Escape", until=r"Elimina doppioni push button")
        s.expect(heard, r"Elimina doppioni push button", "Esc twice gives the focus back")


def back_after_open(s, big):
    s.case = "back after Apri"
    s.start_program(until=r"table with 0 rows")
    s.step("F10", "Down", until=r"^Apri")
    heard = s.step("Return", until=r"File name")
    s.expect(heard, r"Open existing file", "the dialog is spoken")
    s.desktop.type_text(big)
    heard = s.step("Return", until=r"table with \d+ rows", timeout=60)
    s.expect(heard, r"^Form1", "Form1 is active again")
    # A load too quick for its box may still end after Orca has looked at
    # the list (on two busy cores it does): its size is then told when the
    # focus comes back to the list.
    wait_for_rows(s.desktop.program.pid, "Parole singole", BIG_ROWS, 60)
    if not any(re.search(rf"table with {BIG_ROWS} rows", said) for said in heard):
        s.step("Tab", until=r"push button")
        heard = s.step("shift+Tab", until=rf"table with {BIG_ROWS} rows", timeout=10)
    s.expect(heard, rf"table with {BIG_ROWS} rows 1 column", "the list has the focus again")
    heard = s.step("Down", until=r"^paaaaa\.?$")
    s.expect(heard, r"^paaaaa\.?$", "Down speaks the first row")
    heard = s.step("KP_Enter", until=rf"of {BIG_ROWS}")
    s.expect(heard, rf"^1 of {BIG_ROWS}", "where-am-I says the row's place")
    heard = s.step("Tab", until=r"push button")
    s.expect(heard, r"Cancella elemento push button", "Tab goes on to the button")


def huge_list_focused(s, huge):
    s.case = "ten million rows"
    # Spoken as the window comes up, the list may still be empty: the load
    # is told by the focus coming back to the list.
    s.start_program(huge, until=r"table with", rows=HUGE_ROWS, timeout=90)
    s.step("Tab", until=r"push button")
    # The walk through every row took minutes; the table's size is one call.
    heard = s.step("shift+Tab", until=rf"table with {HUGE_ROWS} rows", timeout=10)
    s.expect(heard, rf"table with {HUGE_ROWS} rows 1 column", "focus back on the list is spoken at once")
    heard = s.step("End", until=r"^mare\.?$")
    s.expect(heard, r"^mare\.?$", "End speaks the last row")
    heard = s.step("KP_Enter", until=rf"of {HUGE_ROWS}")
    s.expect(heard, rf"^{HUGE_ROWS} of {HUGE_ROWS}", "where-am-I says the row's place")


def click_on_rows(s, words):
    s.case = "click"
    s.start_program(words, until=r"table with", rows=len(WORDS))
    s.step("Down", until=r"^casa\.?$")
    for row in (2, 1, 3):
        heard = s.click_row("Parole singole", row, until=rf"^{WORDS[row]}\.?$")
        s.expect(heard, rf"^{WORDS[row]}\.?$", f"a click on row {row} speaks it")


def huge_word(s, path):
    s.case = "a word of 150 million letters"
    s.start_program(path, until=r"table with", rows=2, timeout=90)
    heard = s.step("Down", until=r"lettere")
    s.expect(heard, rf"^a+…\(\+{HUGE_WORD - 2000} lettere\)$", "the row's name is cut and says the rest")
    heard = s.step("KP_Enter", until=r"of 2")
    s.expect(heard, r"^1 of 2", "where-am-I still answers")
    heard = s.step("Down", until=r"^casa\.?$")
    s.expect(heard, r"^casa\.?$", "the program is still on the bus")


def controls(s, words):
    s.case = "Tab round and message box"
    s.start_program(words, until=r"table with", rows=len(WORDS))
    round_trip = [r"Cancella elemento push button", r"Elimina doppioni push button",
                  r"^File originale", r"^Numero / Parola ripetuta", r"^Parole singole"]
    for expected in round_trip:
        heard = s.step("Tab", until=expected)
        s.expect(heard, expected, "Tab reaches the next member")
    s.step("Tab", until=r"Cancella elemento push button")
    heard = s.step("space", until=r"OK push button")
    s.expect(heard, r"Non hai selezionato alcun elemento!", "the message box's text is spoken")
    s.expect(heard, r"OK push button", "its button is spoken")
    heard = s.step("Return", until=r"Cancella elemento push button")
    s.expect(heard, r"Cancella elemento push button", "the focus comes back to the button")


def progress_box(s, fifo):
    """A slow load from a FIFO: the box spoken as it opens, "Annulla"
    focused and kept by Tab, Orca's own where-am-I answered by Orca without
    stopping the load and telling the box's text as it stands, the list
    focused again after it."""
    s.case = "progress box"
    stop = threading.Event()

    def feed():
        try:
            with open(fifo, "w", encoding="utf-8") as pipe:
                n = 0
                while not stop.is_set():
                    pipe.write(f"parola{n}\n")
                    pipe.flush()
                    n += 1
                    time.sleep(0.01)
        except BrokenPipeError:
            pass  # the load was stopped: reported by the checks

    feeder = threading.Thread(target=feed, daemon=True)
    s.start_program(until=r"table with 0 rows")
    feeder.start()
    s.step("F10", "Down", until=r"^Apri")
    s.step("Return", until=r"File name")
    s.desktop.type_text(fifo)
    # The box shows half a second into the load.
    heard = s.step("Return", until=r"Annulla push button", timeout=5)
    s.expect(heard, r"dialog parole\.fifo Parole lette: \d+", "the box's text is spoken as it opens")
    s.expect(heard, r"Annulla push button", "Annulla has the focus")
    opened = [int(n) for said in heard for n in re.findall(r"Parole lette: (\d+)", said)]
    # Qt 6.4's bridge sends a changed description or name as an object, not
    # as its text, and Orca 43 then speaks nothing; where-am-I reads the box
    # as it stands.
    time.sleep(2)
    heard = s.step("Tab", "KP_Enter", until=r"Annulla push button|annullata", timeout=5)
    s.expect(heard, r"Annulla push button", "after Tab, where-am-I is Orca's and finds Annulla")
    s.expect_not(heard, r"annullata", "Orca's where-am-I does not stop the load")
    now = [int(n) for said in heard for n in re.findall(r"Parole lette: (\d+)", said)]
    if not opened or not now or max(now) <= max(opened):
        s.failures.append(f"{s.case}: where-am-I speaks the box's text as it stands: heard {heard}")
    stop.set()
    s.desktop.mark()
    started = time.monotonic()
    heard = s.desktop.listen(until=r"table with [1-9]\d* rows|annullata", timeout=20)
    s.report("the load ends", heard, started)
    s.expect(heard, r"table with [1-9]\d* rows 1 column", "the list has the focus again after the load")
    feeder.join(timeout=10)


def main():
    args = sys.argv[1:]
    if args and args[0] == "--inside":
        return inside(args[1:])
    if not args or args[-1].startswith("-"):
        print(f"usage: {sys.argv[0]} [--load] PROGRAM", file=sys.stderr)
        return 2
    return orca_session.run_isolated(["/usr/bin/python3", os.path.abspath(__file__), "--inside"] + args,
                                     TIMEOUT_SECONDS)


def inside(args):
    load_case = args[0] == "--load"
    program = args[-1]
    with tempfile.TemporaryDirectory(prefix="contaparole-orca-") as folder:
        s = Session(program, folder)
        try:
            s.desktop.start()
            if load_case:
                fifo = os.path.join(folder, "parole.fifo")
                os.mkfifo(fifo)
                progress_box(s, fifo)
            else:
                words = write_lines(os.path.join(folder, "parole.txt"), ["mare", "casa", "vento", "sole"])
                big = write_lines(os.path.join(folder, "grande.txt"), map(letter_word, range(BIG_ROWS)))
                menu_by_f10(s, words)
                controls(s, words)
                click_on_rows(s, words)
                back_after_open(s, big)
                huge = write_lines(os.path.join(folder, "dieci-milioni.txt"),
                                   ["casa", "mare"] * (HUGE_ROWS // 2))
                huge_list_focused(s, huge)
                os.remove(huge)
                with open(os.path.join(folder, "lunga.txt"), "w", encoding="ascii") as file:
                    file.write("a" * HUGE_WORD + "\ncasa\n")
                huge_word(s, os.path.join(folder, "lunga.txt"))
        except Exception as failure:  # noqa: BLE001 - any fault ends the run
            if not isinstance(failure, Failure):
                traceback.print_exc()
            s.failures.append(f"{s.case}: {failure}")
        finally:
            s.desktop.stop()
            kept = os.environ.get("CONTAPAROLE_ORCA_LOG")
            if kept:
                shutil.copyfile(s.desktop.log_path, kept)
        if s.failures:
            print("FAIL:\n  " + "\n  ".join(s.failures), file=sys.stderr)
            return 1
    print("orca: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
