#!/usr/bin/env python3
"""The program's open dialog previews the picture a person selects in it.

Run inside xvfb-run (the CTest registration does that); it starts the
openbox window manager, the program in a folder holding a photo and a
multi-page TIFF, opens the open dialog with a click, clicks the photo in
the dialog's list as a person does, and checks that the preview panel
beside the list shows the photo (its colours, not a blank panel), then
clicks the TIFF and checks that its first page (plain teal) replaces it.
A screenshot of the dialog showing the photo goes to the folder given as
the second argument, when one is given.

Usage: open_preview_e2e.py /path/to/quirebind [SCREENSHOT_DIR]
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import program_e2e as e2e

# The program starts in the pictures' folder: its path must not depend on ours.
e2e.PROGRAM = os.path.abspath(e2e.PROGRAM)

SHOTS = sys.argv[2] if len(sys.argv) > 2 else None


def start_in(folder, env):
    process = subprocess.Popen([e2e.PROGRAM], env=env, cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    e2e.started.append(process)
    window = e2e.wait_for("the main window", e2e.main_window, 30.0)
    return process, window


def dialog_picture(dialog, path):
    subprocess.run(["import", "-silent", "-window", str(dialog), path], check=True)


def spread(path, crop):
    """The standard deviation of the grey levels inside crop (w, h, x, y)."""
    out = e2e.run("convert", path, "-crop", "%dx%d+%d+%d" % crop, "-colorspace", "Gray",
                  "-format", "%[fx:standard_deviation]", "info:").stdout
    return float(out or 0)


# Rows of the dialog's file list (client coordinates of the dialog): the
# folder holds two files, sorted by name.
PAGES_ROW = (130, 70)
PHOTO_ROW = (130, 88)
TEAL = (0, 128, 128)


def near(colour, wanted):
    return colour is not None and all(abs(a - b) <= 2 for a, b in zip(colour, wanted))


def main():
    work = tempfile.mkdtemp(prefix="quire-e2e-preview-")
    pictures = os.path.join(work, "pictures")
    os.makedirs(pictures)
    e2e.run("convert", "-size", "640x480", "plasma:fractal", "-seed", "5", os.path.join(pictures, "photo.jpg"),
            check=True)
    # Pages of one colour each: the preview of the TIFF's first page is
    # plain teal, the photo's is anything but plain.
    for i, colour in enumerate(("xc:teal", "xc:navy", "xc:gold")):
        e2e.run("convert", "-size", "200x150", colour, os.path.join(work, "p%d.tif" % i), check=True)
    e2e.run("tiffcp", *[os.path.join(work, "p%d.tif" % i) for i in range(3)], os.path.join(pictures, "pages.tif"),
            check=True)
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "xcb"
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env["HOME"] = work
    env.pop("QT_SCALE_FACTOR", None)
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS", ""), "suppressions=" + suppressions]))
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "strict_string_checks=0"]))
    os.makedirs(env["XDG_CONFIG_HOME"])
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        e2e.wait_for("openbox", e2e.window_manager_runs, 20.0)
        process, window = start_in(pictures, env)
        e2e.click(window, e2e.OPEN_FILES)
        dialog = e2e.dialog_appears("选择图片文件")
        # The dialog opens on the program's folder, the pictures' one; its
        # list is read in the background.
        time.sleep(2.0)
        # A click on the photo in the list, as a person selects it.
        e2e.click(dialog, PHOTO_ROW)
        shot = os.path.join(work, "dialog.png")
        x, y, w, h = e2e.geometry(dialog)
        # The preview view right of the file list.
        panel = (220, 200, w - 240, 60)
        centre = (w - 130, 200)

        def photo_shows():
            dialog_picture(dialog, shot)
            return spread(shot, panel) > 0.08

        e2e.wait_for("the photo in the preview panel", photo_shows, 60.0)
        photo_shot = os.path.join(work, "photo-shown.png")
        shutil.copy(shot, photo_shot)
        # Then the TIFF: its first page, plain teal, replaces the photo.
        e2e.click(dialog, PAGES_ROW)
        e2e.wait_for("the TIFF's first page in the preview panel",
                     lambda: near(e2e.pixel(dialog, centre), TEAL), 60.0)
        shot = photo_shot
        if SHOTS:
            shutil.copy(shot, os.path.join(SHOTS, "program-open-photo.png"))
        e2e.xdotool("key", "Escape")
        e2e.dialog_goes("选择图片文件")
        e2e.close_program(process, window)
    except (TimeoutError, subprocess.SubprocessError, OSError) as error:
        e2e.check(False, str(error))
    finally:
        e2e.end_started()
        wm.send_signal(signal.SIGTERM)
        wm.wait(timeout=10)
    shutil.rmtree(work, ignore_errors=True)
    if e2e.failures:
        print("%d failure(s)" % len(e2e.failures))
        return 1
    print("the open dialog previewed the photo")
    return 0


if __name__ == "__main__":
    sys.exit(main())
