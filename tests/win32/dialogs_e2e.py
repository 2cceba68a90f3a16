#!/usr/bin/env python3
"""The Windows program's dialogs, driven under Wine in an X server.

Starts ZazoveVur.exe with a console as its standard input (a pseudo-terminal)
and its transcript going to a file, then, as a user would: chooses the sheet
in the open-file dialog, checks dialog 64 against its template, its icons
(PRO_ICON) and its controls (those of the Common Controls 6), finds that
Enter and Escape leave it open, types "g" over the selected "1" and presses
OK, sees the message box and closes it, finds the field with the focus and
its text selected, so that a key typed at once empties it, presses OK for
the other message and closes that box with Enter, types "3" at once and
presses OK. At the final prompt it types keys that the console must not
show, and presses Enter. A screenshot of each dialog goes to the screenshot
folder.

    dialogs_e2e.py PROGRAM.exe PROBE.exe CONSOLE_PROBE.exe SHEET WORKDIR SHOTDIR

Needs DISPLAY and WINEPREFIX set; exits 0 when every step went as expected.
"""
import os
import pty
import shutil
import subprocess
import sys
import time

from PIL import ImageGrab

program, probe, console_probe, sheet, work, shots = sys.argv[1:7]
display = os.environ["DISPLAY"]
NOT_HEX = "The value you typed is not a hexadecimal value (use only digits from 0 to F)"
EMPTY = "Please type in a sprite seperation distance"


def fail(why):
    print("dialogs_e2e: " + why, file=sys.stderr)
    sys.exit(1)


def run_bounded(command, seconds):
    """Runs command without standard input; a hang fails the test."""
    try:
        return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        fail("%s did not finish within %d s" % (" ".join(command), seconds))


def xdotool(*args):
    return run_bounded(["xdotool", *args], 20).stdout.split()


def wine_probe(*args):
    done = run_bounded(["wine", probe, *args], 60)
    return done.returncode, done.stdout.replace("\r", "")


def window(title, present=True, timeout=30.0):
    """The X window of that exact title once it is shown (or None once it is gone)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = xdotool("search", "--onlyvisible", "--name", "^" + title + "$")
        if present and found:
            time.sleep(0.3)  # let it draw
            return found[0]
        if not present and not found:
            return None
        time.sleep(0.1)
    fail("the window \"%s\" %s" % (title, "did not appear" if present else "stayed open"))


def screenshot(win, name):
    geometry = dict(line.split("=") for line in run_bounded(["xdotool", "getwindowgeometry", "--shell", win], 20).stdout.split())
    x, y, w, h = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    ImageGrab.grab(xdisplay=display).crop((x, y, x + w, y + h)).save(os.path.join(shots, name))


def click(title, control):
    code, out = wine_probe("click", title, str(control))
    if code != 0:
        fail(out.strip())
    x, y = out.split()
    xdotool("mousemove", x, y, "click", "1")


def message_box(expected):
    box = window("Error")
    code, out = wine_probe("texts", "Error")
    if expected not in out.splitlines():
        fail("the message box shows %r, not %r" % (out, expected))
    return box


def field_text():
    return wine_probe("text", "Zuvavo", "65")[1].rstrip("\n")


def close_message_box(how):
    """Closes the message box by a click on its OK or by Enter; then the field
    has the focus again, all its text selected."""
    if how == "click":
        click("Error", 1)
    else:
        xdotool("windowfocus", "--sync", window("Error"))
        xdotool("key", "Return")
    window("Error", present=False)
    length = len(field_text())
    focus = wine_probe("focus", "Zuvavo", "65")[1].strip()
    if focus != "focus yes selection 0 %d of %d" % (length, length):
        fail("after the message box the field is not focused with its text selected: %s" % focus)
    xdotool("windowfocus", "--sync", window("Zuvavo"))


os.makedirs(work, exist_ok=True)
os.makedirs(shots, exist_ok=True)
shutil.rmtree(os.path.join(work, "Frames"), ignore_errors=True)
shutil.copy(sheet, os.path.join(work, "sheet.bmp"))
master, slave = pty.openpty()
with open(os.path.join(work, "transcript.txt"), "wb") as transcript:
    run = subprocess.Popen(["wine", program], cwd=work, stdin=slave, stdout=transcript,
                           stderr=open(os.path.join(work, "stderr.txt"), "wb"))
os.close(slave)
try:
    request = window("Please select a sprite sheet \\(bitmap\\)")
    screenshot(request, "open-file-request.png")
    xdotool("windowfocus", "--sync", request)
    # The whole path: the dialog may open in the folder it was last used in.
    xdotool("type", "--delay", "20", "Z:" + os.path.abspath(work).replace("/", "\\") + "\\sheet.bmp")
    xdotool("key", "Return")

    dialog = window("Zuvavo")
    code, out = wine_probe("layout", program)
    print(out, end="")
    if code != 0:
        fail("dialog 64 does not match its template")
    screenshot(dialog, "dialog-64.png")
    code, out = wine_probe("icons", "Zuvavo")
    print(out, end="")
    if code != 0:
        fail("dialog 64 does not show PRO_ICON")
    controls = wine_probe("controls", "Zuvavo")[1].strip()
    if controls != "controls not user32's":
        fail("dialog 64 is not drawn with the Common Controls 6: %s" % controls)

    # Neither Enter nor Escape closes the dialog or presses OK.
    xdotool("windowfocus", "--sync", dialog)
    xdotool("key", "Return", "Escape")
    time.sleep(1.0)
    if not xdotool("search", "--onlyvisible", "--name", "^Zuvavo$") or xdotool("search", "--name", "^Error$"):
        fail("Enter or Escape closed dialog 64 or pressed OK")

    # The "1" is selected: the first key typed replaces it.
    xdotool("type", "g")
    if field_text() != "g":
        fail("typing g over the field gave %r" % field_text())
    click("Zuvavo", 66)
    box = message_box(NOT_HEX)
    screenshot(box, "message-box.png")
    close_message_box("click")

    # The first key typed after the message goes to the field and replaces
    # its text: an empty field has a message of its own.
    xdotool("key", "BackSpace")
    if field_text() != "":
        fail("a key typed after the message box did not empty the field: %r" % field_text())
    click("Zuvavo", 66)
    message_box(EMPTY)
    close_message_box("Enter")

    xdotool("type", "3")
    if field_text() != "3":
        fail("typing 3 after the message box gave %r" % field_text())
    click("Zuvavo", 66)
    window("Zuvavo", present=False)

    end = time.monotonic() + 60
    path = os.path.join(work, "transcript.txt")
    while b"Press enter key to exit..." not in open(path, "rb").read():
        if time.monotonic() > end or run.poll() is not None:
            fail("the final prompt did not come")
        time.sleep(0.1)
    time.sleep(0.3)
    # What is typed at the final prompt is not shown, and only Enter ends it.
    os.write(master, b"xyz")
    time.sleep(1.0)
    if run.poll() is not None:
        fail("the final prompt ended before Enter")
    done = run_bounded(["wine", console_probe, "screen", os.path.basename(program)], 60)
    screen = done.stdout.replace("\r", "").splitlines()
    if done.returncode != 0 or "codepage 65001" not in screen:
        fail("the console's code page during the run is not UTF-8: %r" % screen[:2])
    if any("xyz" in line for line in screen):
        fail("the console shows what was typed at the final prompt: %r" % screen)
    os.write(master, b"\r")
    status = run.wait(timeout=30)
    if status != 0:
        fail("the program ended with status %d" % status)
finally:
    if run.poll() is None:
        run.kill()
print("dialogs_e2e: every dialog step went as expected")
