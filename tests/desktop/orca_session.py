"""A desktop with a screen reader: a window manager, the accessibility bus,
Debian's Orca (headless, its speech read from its debug log) and the program,
with keys sent by xdotool.

Meant to run on an X display of its own (tests/xvfb/run-under-xvfb) and in a
D-Bus session of its own; `run_isolated` provides the session and stops
whatever was started in it, also what D-Bus started on its own.
"""
import json
import os
import re
import signal
import subprocess
import sys
import time
import uuid

from accessibility_test import Failure, start_accessibility_bus

ORCA = "/usr/bin/orca"
# Orca refuses to start beside another process named "orca" and looks for
# them by that name; a copy of its start script under a name of its own
# neither sees nor disturbs a screen reader that runs on the same machine.
PROCESS_NAME = "orca-ctest"
MARKER = "CONTAPAROLE_ORCA_SESSION"
# An utterance and the voice it is spoken with; the text may span lines.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{'", re.S)
# Orca logs this once it has answered for a key let go.
KEY_RELEASE_DONE = "^^^^^ PROCESS ATSPI_KEY_RELEASED_EVENT"


def run_isolated(argv, timeout):
    """Runs `argv` in a D-Bus session of its own, at most `timeout` seconds;
    then ends every process that carries the session's marker (services that
    D-Bus started are re-parented to process 1 and would outlive the bus)."""
    marker = uuid.uuid4().hex
    env = dict(os.environ, **{MARKER: marker})
    inner = subprocess.Popen(["dbus-run-session", "--"] + argv, env=env, start_new_session=True)
    try:
        status = inner.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        print(f"orca session: still running after {timeout} s, stopped", file=sys.stderr)
        os.killpg(inner.pid, signal.SIGTERM)
        try:
            inner.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(inner.pid, signal.SIGKILL)
            inner.wait()
        status = 1
    end_marked(marker)
    return status


def end_marked(marker):
    """Ends the processes whose environment carries `marker`, but this one."""
    wanted = f"{MARKER}={marker}".encode()
    for attempt in range(2):
        left = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as environ:
                    if wanted not in environ.read().split(b"\0"):
                        continue
                os.kill(int(entry), signal.SIGKILL if attempt else signal.SIGTERM)
                left.append(int(entry))
            except (OSError, ProcessLookupError):
                pass
        if not left:
            return
        time.sleep(0.5)


def orca_copy(folder):
    """Orca's start script, renamed, opening its debug log line-buffered (the
    lines come as Orca writes them) and ignoring other screen readers."""
    with open(ORCA, encoding="utf-8") as script:
        text = script.read()
    changes = [
        ("setProcessName('orca')", f"setProcessName('{PROCESS_NAME}')"),
        ("open(args.debug_file, 'w')", "open(args.debug_file, 'w', buffering=1)"),
        ("def otherOrcas():", "def otherOrcas():\n    return []\n\ndef _otherOrcas():"),
    ]
    for old, new in changes:
        if old not in text:
            raise Failure(f"{ORCA} has changed: no {old!r} in it")
        text = text.replace(old, new, 1)
    path = os.path.join(folder, PROCESS_NAME)
    with open(path, "w", encoding="utf-8") as copy:
        copy.write(text)
    return path


class Desktop:
    """Openbox, the accessibility bus, Orca and the program; the speech that
    Orca logs; keys for the focused window."""

    def __init__(self, folder):
        self.folder = folder
        self.log_path = os.path.join(folder, "orca-debug.log")
        self.processes = []
        self.program = None
        self._read = 0  # how far the log has been read
        self._pending = ""
        self._speech = ""
        self.heard = []
        self.log_lines = []

    # Starting and stopping ------------------------------------------------

    def start(self):
        self._start(["openbox", "--sm-disable"], "openbox.log")
        # The accessibility bus, switched on as a desktop does when a screen
        # reader is set up; a program started before it never joins it.
        start_accessibility_bus()
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                        "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                       check=True, stdout=subprocess.DEVNULL)
        prefs = os.path.join(self.folder, "orca-prefs")
        os.makedirs(prefs)
        # No speech server: Orca logs what it would say all the same.
        with open(os.path.join(prefs, "user-settings.conf"), "w", encoding="utf-8") as conf:
            json.dump({"general": {"speechServerFactory": "none", "speechFactoryModules": []},
                       "profiles": {"default": {"profile": ["Default", "default"]}},
                       "pronunciations": {}, "keybindings": {}}, conf)
        env = dict(os.environ, LANG="C.UTF-8", LANGUAGE="", LC_ALL="C.UTF-8")
        self.orca = self._start(["/usr/bin/python3", orca_copy(self.folder), "--debug",
                     f"--debug-file={self.log_path}", "-u", prefs], "orca.out", env=env)
        self.wait_for_log("Orca to start", r"ORCA: Starting registry",
                          timeout=60)

    def _start(self, argv, output, env=None):
        out = open(os.path.join(self.folder, output), "wb")
        process = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, env=env)
        self.processes.append(process)
        return process

    def start_program(self, argv):
        self.program = self._start(argv, "program.out")
        return self.program

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    # What Orca says ----------------------------------------------------------

    def _new_lines(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, "rb") as log:
            log.seek(self._read)
            data = log.read()
        self._read += len(data)
        text = self._pending + data.decode("utf-8", "replace")
        lines = text.split("\n")
        self._pending = lines.pop()
        return lines

    def mark(self):
        """From now on: what Orca logs after this point."""
        self._new_lines()
        self._pending = ""
        self._speech = ""
        self.heard = []
        self.log_lines = []

    def _take(self):
        lines = self._new_lines()
        self.log_lines.extend(lines)
        self._speech += "".join(line + "\n" for line in lines)
        while True:
            found = SPEECH.search(self._speech)
            if not found:
                break
            # A text of several lines comes indented in the log.
            self.heard.append(re.sub(r"\s+", " ", found.group(1)))
            self._speech = self._speech[found.end():]
        start = self._speech.rfind("SPEECH OUTPUT: '")
        self._speech = self._speech[start:] if start >= 0 else ""

    def wait_for_log(self, what, pattern, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self._take()
            if any(re.search(pattern, line) for line in self.log_lines):
                return
            if self.orca.poll() is not None:
                raise Failure(f"Orca ended with status {self.orca.returncode} (see {self.folder}/orca.out)")
            time.sleep(0.1)
        raise Failure(f"timed out waiting for {what}")

    def listen(self, until=None, quiet=1.5, timeout=20):
        """The utterances since mark(): once `until` (a regular expression)
        was spoken, or Orca has said nothing for `quiet` seconds after at
        least one utterance, or at `timeout`."""
        deadline = time.monotonic() + timeout
        last_count, last_change = -1, time.monotonic()
        while time.monotonic() < deadline:
            self._take()
            if until is not None and any(re.search(until, said) for said in self.heard):
                return self.heard
            if len(self.heard) != last_count:
                last_count, last_change = len(self.heard), time.monotonic()
            elif until is None and self.heard and time.monotonic() - last_change >= quiet:
                return self.heard
            time.sleep(0.05)
        return self.heard

    # Keys --------------------------------------------------------------------

    def keys(self, *names, pause=0.3):
        """Presses each key (or chord, "shift+Tab") in turn, the next only
        once Orca has let the last one go on to the program: Qt hands a key
        to the program only when the screen reader has answered for it, so
        under load a key pressed sooner can overtake the one before (an
        Escape's release that comes after the next Alt stops the Alt from
        entering the menu bar).  A release the program never passes on (the
        Return that opens a dialog from a menu) is waited for a few seconds."""
        for name in names:
            self._take()
            answered = self._key_releases() + len(name.split("+"))
            subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)
            deadline = time.monotonic() + 5
            while self._key_releases() < answered and time.monotonic() < deadline:
                time.sleep(0.05)
                self._take()
            time.sleep(pause)

    def _key_releases(self):
        return sum(1 for line in self.log_lines if line.startswith(KEY_RELEASE_DONE))

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)

    def click_at(self, x, y):
        """A left click at the screen point (x, y), as a hand makes it: the
        pointer comes to rest first, the button stays down a moment."""
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "mousedown", "1"], check=True)
        time.sleep(0.1)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)

