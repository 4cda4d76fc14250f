#!/usr/bin/env python3
"""Drives the real program as a person does, under a real X server.

Run inside xvfb-run (the CTest registration does that); it starts the
openbox window manager itself and talks to the windows through xdotool,
xprop and ImageMagick's import. What it checks, in the order a person meets
it: the window's fixed size as the window manager is told it, no opaque
shadow frame without a compositing manager, the open dialog opened and
cancelled, the window taking clicks and keys after every dialog (open,
folder, properties, append-or-replace question, save), the properties
dialog on screen, Enter after a conversion, moving the window by its title
area (with and without a window manager), a metafile shown and converted
like the other pictures, the PDF written, and the window manager's close
and the window's own close button each ending the program cleanly, no
decoding program left behind.

Usage: program_e2e.py /path/to/quirebind
"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

PROGRAM = sys.argv[1]
FORM_W, FORM_H = 782, 516
# Points of the main window, in its client coordinates.
OPEN_FILES = (318, 68)
OPEN_FOLDER = (424, 68)
CONVERT = (719, 392)
CLOSE = (750, 10)
TITLE_BAND = (560, 40)
FIRST_CELL = (58, 174)
SECOND_CELL = (144, 174)
THIRD_CELL = (230, 174)
FOURTH_CELL = (316, 174)
FIFTH_CELL = (402, 174)
GRID = (12, 138, 547, 340)  # x, y, width, height inside the frame

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


def xdotool(*args):
    return run("xdotool", *[str(a) for a in args])


def wait_for(what, probe, timeout=20.0):
    """Polls probe until it answers something true; fails after timeout."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError("waited %.0f s for %s" % (timeout, what))
        time.sleep(0.05)


def window_title(window):
    out = run("xprop", "-id", str(window), "_NET_WM_NAME").stdout
    return out.split("=", 1)[1].strip().strip('"') if "=" in out else ""


def visible_windows(name):
    """The program's mapped top-level windows whose title matches name."""
    out = xdotool("search", "--onlyvisible", "--classname", "quirebind").stdout.split()
    return [int(w) for w in out if re.search(name, window_title(int(w)))]


def geometry(window):
    info = run("xwininfo", "-id", str(window)).stdout
    values = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                values[key] = int(line.split(":")[1])
    return (values.get("Absolute upper-left X"), values.get("Absolute upper-left Y"),
            values.get("Width"), values.get("Height"))


def map_state(window):
    for line in run("xwininfo", "-id", str(window)).stdout.splitlines():
        if "Map State:" in line:
            return line.split(":")[1].strip()
    return ""


def main_window():
    """The program's main window: the visible 782 x 516 window."""
    for w in visible_windows("^Quirebind$"):
        if geometry(w)[2:] == (FORM_W, FORM_H):
            return w
    return None


def click(window, point, button=1, repeat=1):
    x, y, _, _ = geometry(window)
    xdotool("mousemove", "--sync", x + point[0], y + point[1])
    xdotool("click", "--repeat", repeat, "--delay", 80, button)


def other_windows(window, min_width):
    """The program's mapped windows but window, wider than min_width (a
    window that goes while it is looked at is left out)."""
    found = []
    for w in visible_windows("."):
        width = geometry(w)[2]
        if w != window and width is not None and width > min_width:
            found.append(w)
    return found


def dialog_appears(name):
    return wait_for("a window named %r" % name, lambda: visible_windows(name))[0]


def dialog_goes(name):
    wait_for("%r to close" % name, lambda: not visible_windows(name))


def grab(window, rect):
    """The pixels of rect (x, y, w, h) of the window, as PPM bytes."""
    x, y, w, h = rect
    out = subprocess.run(["import", "-silent", "-window", str(window), "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                          "-depth", "8", "ppm:-"], capture_output=True)
    return out.stdout


def pixel(window, point):
    data = grab(window, (point[0], point[1], 1, 1))
    return tuple(data[-3:]) if len(data) >= 3 else None


def reacts(window, before, timeout=10.0):
    """Waits until the grid's picture differs from before."""
    return wait_for("the grid to change", lambda: grab(window, GRID) != before, timeout)


started = []


def moved_along(window, start, drag):
    """True when the window moved by most of drag (at least two thirds of
    each coordinate, in its direction, and no more than all of it)."""
    x, y, _, _ = geometry(window)
    moved = (x - start[0], y - start[1])
    return all(abs(m) >= abs(d) * 2 // 3 and abs(m) <= abs(d) and m * d > 0 for m, d in zip(moved, drag))


def drag_title(window, step):
    """Drags the title area by five steps of step; returns where it began."""
    x0, y0, _, _ = geometry(window)
    xdotool("mousemove", "--sync", x0 + TITLE_BAND[0], y0 + TITLE_BAND[1])
    xdotool("mousedown", 1)
    # The window manager takes the pointer once it has heard of the move.
    time.sleep(0.3)
    for i in range(1, 6):
        xdotool("mousemove", "--sync", x0 + TITLE_BAND[0] + step[0] * i, y0 + TITLE_BAND[1] + step[1] * i)
        time.sleep(0.03)
    xdotool("mouseup", 1)
    return x0, y0


def end_started():
    """Ends a program that a failed step left running."""
    for process in started:
        if process.poll() is None:
            process.kill()
            process.communicate()


def start_program(env):
    process = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    started.append(process)
    try:
        window = wait_for("the main window", main_window, 30.0)
    except TimeoutError:
        if process.poll() is not None:
            print("the program ended with status %d:" % process.returncode, process.stderr.read()[:6000])
        print("windows of the program:", [(w, window_title(w), geometry(w)) for w in visible_windows("")])
        raise
    return process, window


def close_program(process, window, by_window_manager=False):
    """Closes the main window by its own close button, or as the window
    manager closes a window (Alt+F4: WM_DELETE_WINDOW, through the window
    procedure the shadow holds), and checks that the program ends cleanly."""
    if by_window_manager:
        xdotool("windowactivate", "--sync", window)
        xdotool("key", "alt+F4")
    else:
        click(window, CLOSE)
    try:
        out, err = process.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        check(False, "the %s did not end the program" % ("window manager's close" if by_window_manager
                                                          else "close button"))
        return
    check(process.returncode == 0, "the program ended with status %d: %s" % (process.returncode, err[-3000:]))
    # The decoding programs kept waiting between decodes end with it.
    left = decoders_of(process.pid)
    for attempt in range(50):
        if not left:
            break
        time.sleep(0.1)
        left = decoders_of(process.pid)
    check(not left, "decoding programs outlived the program: %s" % left)


def decoders_of(pid):
    """The running decoding programs started by the process pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                words = f.read().split(b"\0")
            with open("/proc/%s/stat" % entry) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if (len(words) > 2 and words[0].endswith(b"quirebind-decode") and words[2] == str(pid).encode()
                and state != "Z"):
            found.append(int(entry))
    return found


def write_wmf(path, width, height, rgb):
    """A placeable WMF of one filled rectangle, width x height at 96 per inch."""
    def words(*values):
        return b"".join(struct.pack("<H", v & 0xFFFF) for v in values)

    def record(function, *values):
        return struct.pack("<IH", 3 + len(values), function) + words(*values)

    r, g, b = rgb
    records = (record(0x020B, 0, 0) + record(0x020C, height, width) +
               record(0x02FC, 0, r | g << 8, b, 0) + record(0x012D, 0) +
               record(0x02FA, 5, 0, 0, 0, 0) + record(0x012D, 1) +
               record(0x041B, height, width, 0, 0) + struct.pack("<IH", 3, 0))
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable):
        checksum ^= word
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(records) // 2, 2, 16, 0)
    with open(path, "wb") as f:
        f.write(placeable + struct.pack("<H", checksum) + header + records)


def window_manager_runs():
    out = run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout
    return "window id" in out


def session_with_window_manager(env, work):
    pictures = os.path.join(work, "pictures")
    more = os.path.join(work, "more")
    for folder, names, colour in ((pictures, ("scan_1", "scan_2", "scan_10"), "rgb(200,40,60)"),
                                  (more, ("extra",), "rgb(40,160,60)")):
        os.makedirs(folder)
        for name in names:
            run("convert", "-size", "160x120", "xc:" + colour, os.path.join(folder, name + ".png"), check=True)
    # A metafile among them: the grid draws it as its page does, no
    # placeholder.
    write_wmf(os.path.join(more, "extra.wmf"), 160, 120, (40, 160, 60))
    target = os.path.join(work, "book.pdf")

    process, window = start_program(env)

    # A fixed-size window says so to the window manager, which then keeps
    # its size whatever it is asked.
    hints = run("xprop", "-id", str(window), "WM_NORMAL_HINTS").stdout
    check("minimum size: %d by %d" % (FORM_W, FORM_H) in hints and
          "maximum size: %d by %d" % (FORM_W, FORM_H) in hints, "no fixed size hints: " + hints)
    xdotool("windowsize", window, 1000, 700)
    time.sleep(0.3)
    check(geometry(window)[2:] == (FORM_W, FORM_H), "the window was resized to %s" % (geometry(window)[2:],))
    # openbox composes nothing: no shadow window (it would be a black frame).
    shadows = [w for w in visible_windows("^Quirebind$") if geometry(w)[2:] == (FORM_W + 32, FORM_H + 32)]
    check(not shadows, "a shadow window shows without a compositing manager")
    # The title area must not be covered: the close button is reached below.

    # The open dialog, cancelled with Escape; then the folder dialog must
    # open on the next click (the window takes input again).
    click(window, OPEN_FILES)
    dialog_appears("选择图片文件")
    xdotool("key", "Escape")
    dialog_goes("选择图片文件")
    empty = grab(window, GRID)
    click(window, OPEN_FOLDER)
    folder_dialog = wait_for("the folder chooser", lambda: other_windows(window, 200))[0]
    xdotool("type", "--delay", 10, pictures)
    xdotool("key", "Return")
    wait_for("the folder chooser to close", lambda: map_state(folder_dialog) != "IsViewable")
    reacts(window, empty)
    # Added when the last of the three shows (the buttons are back then).
    wait_for("the three pictures", lambda: pixel(window, THIRD_CELL) == (200, 40, 60), 30.0)

    # The properties dialog, twice: closed by its default button (Enter),
    # then by the window manager's close (the title bar's button).
    for close_keys in ("Return", "alt+F4"):
        click(window, FIRST_CELL, repeat=2)
        props = dialog_appears("属性")
        x, y, w, h = geometry(props)
        check(x >= 0 and y >= 0 and x + w <= 1280 and y + h <= 1024,
              "the properties dialog is off screen at %s" % ((x, y, w, h),))
        xdotool("key", close_keys)
        dialog_goes("属性")

    # After the dialogs: a click selects another thumbnail, a key moves the
    # selection back; each shows in the grid.
    before = grab(window, GRID)
    click(window, SECOND_CELL)
    reacts(window, before)
    before = grab(window, GRID)
    xdotool("key", "Left")
    reacts(window, before)

    # Another folder: the append-or-replace question, answered by Enter.
    before = grab(window, GRID)
    click(window, OPEN_FOLDER)
    folder_dialog = wait_for("the folder chooser", lambda: other_windows(window, 200))[0]
    xdotool("type", "--delay", 10, more)
    xdotool("key", "Return")
    wait_for("the folder chooser to close", lambda: map_state(folder_dialog) != "IsViewable")
    question = wait_for("the append-or-replace question", lambda: other_windows(window, 100))[0]
    # The key goes to the question once it has the focus (Enter: append).
    xdotool("windowactivate", "--sync", question)
    xdotool("key", "Return")
    wait_for("the question to close", lambda: map_state(question) != "IsViewable")
    reacts(window, before)
    for name, cell in (("fourth", FOURTH_CELL), ("fifth", FIFTH_CELL)):
        try:
            wait_for("the appended pictures", lambda: pixel(window, cell) == (40, 160, 60), 30.0)
        except TimeoutError as e:
            check(False, "%s (the %s cell shows %s)" % (e, name, pixel(window, cell)))

    # Convert: the save dialog, then the file; Enter afterwards (twice)
    # leaves the window as it is.
    click(window, CONVERT)
    save = wait_for("the save dialog", lambda: other_windows(window, 200))[0]
    xdotool("type", "--delay", 10, target)
    xdotool("key", "Return")
    wait_for("the save dialog to close", lambda: map_state(save) != "IsViewable")
    wait_for("the PDF", lambda: os.path.exists(target) and os.path.getsize(target) > 0, 30.0)
    time.sleep(0.3)
    for _ in range(2):
        xdotool("key", "Return")
        time.sleep(0.3)
        check(map_state(window) == "IsViewable", "Enter after the conversion minimised the window")
        if map_state(window) != "IsViewable":
            xdotool("windowactivate", "--sync", window)

    # The title area moves the window (the window manager's move).
    x0, y0 = drag_title(window, (8, 6))
    # The window manager starts its move after the first step: most of the
    # drag, in its direction.
    try:
        wait_for("the window to move", lambda: moved_along(window, (x0, y0), (40, 30)), 5.0)
    except TimeoutError as e:
        check(False, "%s (from %s to %s)" % (e, (x0, y0), geometry(window)[:2]))

    # Closed as the window manager closes it; the session without one below
    # takes the window's own close button.
    close_program(process, window, by_window_manager=True)
    pages = run("pdfinfo", target).stdout
    check(re.search(r"^Pages:\s+5$", pages, re.M), "the PDF has not five pages: " + pages)


def session_without_window_manager(env):
    process, window = start_program(env)
    x0, y0 = drag_title(window, (-6, 4))
    try:
        wait_for("the window to move without a window manager",
                 lambda: moved_along(window, (x0, y0), (-30, 20)), 5.0)
    except TimeoutError as e:
        check(False, "%s (at %s)" % (e, geometry(window)[:2]))
    close_program(process, window)


def main():
    work = tempfile.mkdtemp(prefix="quire-e2e-")
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "xcb"
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env.pop("QT_SCALE_FACTOR", None)
    # Under a sanitizer build: the caches of the libraries below Qt are no
    # leaks of the program.
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS", ""), "suppressions=" + suppressions]))
    # libxkbcommon-x11 gives strndup key names that end at the length, not at
    # a NUL, which strict string checks read past; the unit tests keep the
    # strict checks for the program's own code.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "strict_string_checks=0"]))
    os.makedirs(env["XDG_CONFIG_HOME"])
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for("openbox", window_manager_runs, 20.0)
        session_with_window_manager(env, work)
    except (TimeoutError, subprocess.SubprocessError, OSError) as e:
        check(False, str(e))
    finally:
        end_started()
        wm.send_signal(signal.SIGTERM)
        wm.wait(timeout=10)
    try:
        session_without_window_manager(env)
    except (TimeoutError, subprocess.SubprocessError, OSError) as e:
        check(False, str(e))
    end_started()
    shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("the program behaved")
    return 0


if __name__ == "__main__":
    sys.exit(main())
