#!/usr/bin/env python3
"""A conversion of [JPEG, JPEG 2000, JPEG] through the window, on the X11
platform (Xvfb), by a user held to a few processes: it ends, with its document or
with the program's own reason, and no good file is named unreadable for
it. Every thread the program or Qt starts late
may be refused there; one that a window waits on would leave the program
waiting for ever. A list with a camera raw file (a DNG under a camera's
raw extension) ends the same way: the raw decoder's threads, which the
limit refuses, must not end the program.

The limit counts every process of the user, so the run takes a user ID of
its own, which only root can give; run by another user the test is
skipped with that reason.

Usage: limits_conversion_test.py CONVERT_DRIVER
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

DRIVER = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
del sys.argv[1:]

TOOLS = ["xvfb-run", "Xvfb", "setpriv", "prlimit", "opj_compress", "convert"]
# A user ID no account has, one of many, so that two runs at once meet
# neither each other nor anything else.
USER_ID = 60000 + os.getpid() % 5000
# The program, Qt's threads and the decoding programs need more: the
# limit bites while the window is made, at a thread that depends on the
# limit and on the order the threads start in.
PROCESS_LIMITS = range(4, 9)
# What the program says of its own failure to read a picture: memory or
# the system's resources short, its decoding program not startable.
PROGRAM_REASONS = ("内存不足，请关闭其他程序后重试", "系统资源不足，解码程序 quirebind-decode 无法启动",
                   "解码程序 quirebind-decode 缺失或无法启动")
# The list with a camera raw file, under limits on both sides of the
# threads its decode would ask for.
RAW_LIMITS = range(6, 13)


def photo_ppm(path, width, height):
    """A picture with some texture, written as binary PPM."""
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            rows += bytes(((x * 7 + y * 3) % 256, (x * y // 5) % 256, (x ^ y) % 256))
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height) + rows)


def dng(path, width, height):
    """A little-endian colour-filter DNG: an RGGB mosaic of 16-bit samples,
    uncompressed, as camera raw readers take it."""
    mosaic = bytearray()
    for y in range(height):
        for x in range(width):
            colour = (y % 2) * 2 + x % 2
            mosaic += struct.pack("<H", min(65535, (9000, 14000, 14000, 6000)[colour] + x * 90 + y * 45))
    make = b"Quirecam\0"
    entries = [  # tag, type, count, value (bytes, or an offset patched below)
        (254, 4, 1, struct.pack("<I", 0)),
        (256, 4, 1, struct.pack("<I", width)),
        (257, 4, 1, struct.pack("<I", height)),
        (258, 3, 1, struct.pack("<HH", 16, 0)),
        (259, 3, 1, struct.pack("<HH", 1, 0)),
        (262, 3, 1, struct.pack("<HH", 32803, 0)),
        (271, 2, len(make), make),
        (273, 4, 1, None),
        (277, 3, 1, struct.pack("<HH", 1, 0)),
        (278, 4, 1, struct.pack("<I", height)),
        (279, 4, 1, struct.pack("<I", len(mosaic))),
        (33421, 3, 2, struct.pack("<HH", 2, 2)),
        (33422, 1, 4, bytes((0, 1, 1, 2))),
        (50706, 1, 4, bytes((1, 4, 0, 0))),
        (50717, 4, 1, struct.pack("<I", 65535)),
    ]
    directory_end = 8 + 2 + 12 * len(entries) + 4
    extra = bytearray()
    data_at = directory_end + len(make) + (len(make) % 2)
    directory = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if value is None:
            value = struct.pack("<I", data_at)
        if len(value) > 4:
            directory += struct.pack("<HHII", tag, kind, count, directory_end + len(extra))
            extra += value + b"\0" * (len(value) % 2)
        else:
            directory += struct.pack("<HHI", tag, kind, count) + value.ljust(4, b"\0")
    directory += struct.pack("<I", 0)
    with open(path, "wb") as out:
        out.write(b"II*\0" + struct.pack("<I", 8) + directory + extra + mosaic)


def record_skip(reason):
    """Writes the skip where scripts/test lists the skips of a run: CTest
    shows nothing of a test that passes."""
    folder = os.environ.get("QUIRE_SKIP_DIR")
    if folder:
        name = os.path.join(folder, "conversion_under_a_process_limit-%d.txt" % os.getpid())
        with open(name, "w") as out:
            out.write("conversion_under_a_process_limit: %s\n" % reason)


class ConversionUnderAProcessLimit(unittest.TestCase):
    def setUp(self):
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        if missing:
            message = "missing peer tools: " + ", ".join(missing)
            if os.environ.get("CI") == "true":
                self.fail(message)
            self.skipTest(message)
        if os.geteuid() != 0:
            reason = "a process limit counts every process of the user: only root gives the run a user of its own"
            record_skip(reason)
            self.skipTest(reason)

    def test_ends_and_names_no_good_file_unreadable(self):
        folder, env = self.prepare()
        files = [os.path.join(folder, name) for name in ("a.jpg", "b.jp2", "c.jpg")]
        for limit in PROCESS_LIMITS:
            with self.subTest(limit=limit):
                self.assert_made(self.convert(folder, env, files, limit))

    def test_a_camera_raw_file_ends_with_pages_or_a_reason(self):
        folder, env = self.prepare()
        lists = ([os.path.join(folder, name) for name in ("a.jpg", "d.nef", "c.jpg")],
                 [os.path.join(folder, name) for name in ("a.jpg", "d.nef", "b.jp2", "c.jpg")])
        for files in lists:
            for limit in RAW_LIMITS:
                with self.subTest(files=len(files), limit=limit):
                    self.assert_made(self.convert(folder, env, files, limit))

    def prepare(self):
        """The folder of pictures, owned by the run's user, and the
        environment of the run."""
        folder = tempfile.mkdtemp(prefix="quire-limits-")
        self.addCleanup(shutil.rmtree, folder, True)
        photo_ppm(os.path.join(folder, "p.ppm"), 240, 160)
        for command in (["convert", "p.ppm", "a.jpg"], ["convert", "p.ppm", "-rotate", "90", "c.jpg"],
                        ["opj_compress", "-i", "p.ppm", "-o", "b.jp2", "-r", "20"]):
            subprocess.run(command, cwd=folder, check=True, capture_output=True)
        dng(os.path.join(folder, "d.nef"), 320, 240)
        os.chown(folder, USER_ID, USER_ID)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder,
               "XDG_CONFIG_HOME": os.path.join(folder, "config"), "QT_QPA_PLATFORM": "xcb",
               # The leak check at the end starts a task of its own, which
               # the limit refuses.
               "ASAN_OPTIONS": "detect_leaks=0"}
        return folder, env

    def assert_made(self, result):
        returncode, output = result
        self.assertIn(returncode, (0, 1), output)
        # A file left out is named with the program's own reason, never as
        # a picture that cannot be read or is damaged.
        self.assertNotIn("不是图片", output)
        for box in output.split("box: ")[1:]:
            if "无法读取" in box.splitlines()[0]:
                self.assertIn("原因：", box)
        # The run ends with its document or, where the program itself could
        # not read a listed picture (no process left for its decoding
        # program), with the program's reason for it and no document.
        if "document: made" not in output:
            self.assertIn("document: none", output)
            self.assertTrue(any(reason in output for reason in PROGRAM_REASONS), output)

    def convert(self, folder, env, files, limit):
        """The driver's exit status and output; a run that does not end
        fails the test."""
        target = os.path.join(folder, "out-%d-%d.pdf" % (len(files), limit))
        # Xvfb without access control: the user of the run reads no
        # authority file of root's. The authority file lies in the run's
        # own folder, so that xvfb-run has no folder of its own to remove
        # afterwards (on a loaded machine that removal was seen to fail,
        # failing a run that had made its document).
        command = ["xvfb-run", "-a", "-f", os.path.join(folder, "Xauthority"), "-s", "-ac", "setpriv", "--reuid=%d" % USER_ID, "--regid=%d" % USER_ID,
                   "--clear-groups", "--inh-caps=+dac_read_search", "--ambient-caps=+dac_read_search",
                   "prlimit", "--nproc=%d" % limit, "--", DRIVER, target] + files
        # A group of its own, so that a run that does not end goes with
        # its X server.
        run = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            output, _ = run.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            output, _ = run.communicate()
            self.fail("the conversion did not end: %s" % output)
        return run.returncode, output


if __name__ == "__main__":
    unittest.main(verbosity=2)
