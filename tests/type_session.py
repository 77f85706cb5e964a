"""Drives velktype in a pseudo-terminal as a person types, from a script of
keystrokes, and writes what the screen showed and the file it left.

    type_session.py VELKTYPE SCRIPT WORK_DIR

The script's lines, run in turn in WORK_DIR (where FILE is typed.txt):
    run [ARGUMENT...]   starts velktype typed.txt ARGUMENT... (after the last
                        run has ended)
    type TEXT           types TEXT and Enter
    keys TEXT           types TEXT, with \\x01 style escapes (Ctrl-A is \\x01)
    lines FILE FIRST LAST
                        types the lines FIRST to LAST of a listing FILE
                        (in the script's folder), each with Enter
    wait                waits for the session to end
Lines starting with # are comments. After each keystroke the driver waits
until the screen shows a prompt, or is quiet. The screen goes to
WORK_DIR/screen as the terminal would show it, line by line, each
session's exit code behind it.
"""

import os
import pty
import re
import select
import shlex
import sys
import termios
import time

QUIET_SECONDS = 0.3
PROMPT_WAIT_SECONDS = 10
PROMPT = re.compile(rb"(^|\n)(\d+ |[^\n]*\[y/n\] )$")


def render(raw):
    """The screen as a terminal without cursor keys shows it: a carriage
    return goes back to the start of the line, text overwrites."""
    shown = []
    for line in raw.decode("utf-8", "replace").split("\n"):
        cells = []
        column = 0
        for character in line:
            if character == "\r":
                column = 0
            elif character == "\b":
                column = max(0, column - 1)
            elif character == "\x07":
                continue
            else:
                if column < len(cells):
                    cells[column] = character
                else:
                    cells.append(character)
                column += 1
        shown.append("".join(cells).rstrip())
    return shown


class session:
    def __init__(self, program, arguments, work):
        self.output = b""
        self.pid, self.terminal = pty.fork()
        if self.pid == 0:
            os.chdir(work)
            os.environ["TERM"] = "dumb"
            os.environ["LC_ALL"] = "C"
            os.environ.pop("EDITRC", None)
            os.environ["HOME"] = work
            os.execv(program, [program, "typed.txt"] + arguments)
        self.sent_at = 0

    def read(self, seconds):
        ready, _, _ = select.select([self.terminal], [], [], seconds)
        if not ready:
            return None
        try:
            data = os.read(self.terminal, 4096)
        except OSError:
            return b""
        self.output += data
        return data

    def settle(self):
        """Reads until a prompt stands at the end, or nothing more comes."""
        start = len(self.output)
        deadline = time.time() + PROMPT_WAIT_SECONDS
        while time.time() < deadline:
            data = self.read(QUIET_SECONDS)
            if data == b"":
                return False
            if data is None:
                return True
            tail = self.output[start:].replace(b"\r\n", b"\n")
            if PROMPT.search(tail):
                self.wait_for_line_editing(deadline)
                # What libedit writes after the prompt follows at once.
                while self.read(0.02):
                    pass
                return True
        return True

    def wait_for_line_editing(self, deadline):
        """Waits until libedit has the terminal in its own mode: a key sent
        before that, on a loaded machine, is taken by the terminal's line
        discipline (a Ctrl-U there clears nothing libedit shows)."""
        while time.time() < deadline:
            try:
                if not termios.tcgetattr(self.terminal)[3] & termios.ICANON:
                    return
            except termios.error:
                return
            self.read(0.005)

    def send(self, keys):
        os.write(self.terminal, keys)
        self.settle()

    def finish(self):
        """Waits for the session to end; one that does not is ended, and
        the screen says so."""
        while self.read(PROMPT_WAIT_SECONDS) not in (None, b""):
            pass
        deadline = time.time() + PROMPT_WAIT_SECONDS
        ended, status = os.waitpid(self.pid, os.WNOHANG)
        while ended == 0 and time.time() < deadline:
            time.sleep(0.01)
            ended, status = os.waitpid(self.pid, os.WNOHANG)
        if ended == 0:
            os.kill(self.pid, 9)
            _, status = os.waitpid(self.pid, 0)
            self.output += b"\n[still running: killed]"
        os.close(self.terminal)
        return os.waitstatus_to_exitcode(status)


def main():
    program, script, work = sys.argv[1:4]
    program = os.path.abspath(program)
    folder = os.path.dirname(os.path.abspath(script))
    screen = []
    current = None
    for number, text in enumerate(open(script, encoding="utf-8"), start=1):
        text = text.rstrip("\n")
        if not text or text.startswith("#"):
            continue
        word, _, rest = text.partition(" ")
        if word == "run":
            current = session(program, shlex.split(rest), work)
            current.settle()
        elif word == "type":
            current.send(rest.encode() + b"\r")
        elif word == "keys":
            current.send(rest.encode().decode("unicode_escape").encode("latin-1"))
        elif word == "lines":
            name, first, last = rest.split()
            listing = open(os.path.join(folder, name), encoding="utf-8").read().split("\n")
            for index in range(int(first), int(last) + 1):
                current.send(listing[index - 1000].encode() + b"\r")
        elif word == "wait":
            code = current.finish()
            screen += render(current.output)
            screen.append("[exit %d]" % code)
            current = None
        else:
            sys.exit("%s:%d: no such step: %s" % (script, number, word))
    if current is not None:
        sys.exit("%s: the last session was not waited for" % script)
    with open(os.path.join(work, "screen"), "w", encoding="utf-8") as out:
        out.write("\n".join(screen) + "\n")


main()
