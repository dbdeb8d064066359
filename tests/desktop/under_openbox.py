"""What the desktop tests under a window manager share: openbox on the
display, the program started with the accessibility bus on, and a failure
told with the program's accessible tree.

Debian's own python3 is meant: it is the one with the gi bindings.
"""
import os
import subprocess
import sys
import traceback

from accessibility_test import Failure, Program, print_tree, start_accessibility_bus, wait_for


class StartedProgram(Program):
    """The program started with a command line of its own."""

    def __init__(self, command):  # pylint: disable=super-init-not-called
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen(command, env=env)
        self.app = None


def run_under_openbox(name, command, checks):
    """Starts openbox, the accessibility bus and `command`, then runs
    checks(program) once the program is on the bus; stops them all again.
    Returns the exit status: 0 when every check passed."""
    openbox = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    try:
        wait_for("openbox", lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True).stdout)
        start_accessibility_bus()
        program = StartedProgram(command)
        program.connect()
        checks(program)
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
        openbox.terminate()
        openbox.wait()
    print(f"{name}: every check passed")
    return 0
