#!/usr/bin/env python3
"""The end of scripts/test run alone: the skips listed (or "none"), CTest's
summary line, and CTest's status as the exit status, over a skip folder and
a CTest log made here. Where this runs as root it runs again as the user
nobody over a copy of the script, as a user without root runs it.

Usage: test_summary_test.py SOURCE_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(sys.argv.pop(1) if len(sys.argv) > 1 else ".", "scripts", "test-summary")

PASSED = "100% tests passed, 0 tests failed out of 12\n"
FAILED = "92% tests passed, 1 tests failed out of 12\n"


class TestSummary(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quire-summary-")
        self.addCleanup(shutil.rmtree, self.folder)
        # Readable by another user for the run as nobody.
        os.chmod(self.folder, 0o755)
        self.script = os.path.join(self.folder, "test-summary")
        shutil.copy(SCRIPT, self.script)

    def run_summary(self, skips, log, status, as_user=None):
        skip_dir = os.path.join(self.folder, "skips")
        shutil.rmtree(skip_dir, ignore_errors=True)
        os.makedirs(skip_dir)
        for name, text in skips.items():
            with open(os.path.join(skip_dir, name), "w") as f:
                f.write(text)
        log_file = os.path.join(self.folder, "ctest.log")
        with open(log_file, "w") as f:
            f.write("Test project /somewhere\n" + log + "\nTotal Test time (real) = 3.00 sec\n")
        command = ["bash", self.script, skip_dir, log_file, str(status)]
        if as_user:
            command = ["setpriv", "--reuid=" + as_user, "--regid=nogroup", "--clear-groups"] + command
        return subprocess.run(command, capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)

    def test_ending(self):
        cases = [
            # name, skip files, log, CTest status, wanted status, wanted lines in order
            ("nothing skipped", {}, PASSED, 0, 0, ["Skipped tests: none", PASSED.strip()]),
            ("skips of two processes, one line in both",
             {"test_io-11.txt": "B.Two: no tool\nA.One: why\n", "test_io-12.txt": "A.One: why\n"},
             PASSED, 0, 0, ["Skipped tests (2):", "  A.One: why", "  B.Two: no tool", PASSED.strip()]),
            ("a failed test", {}, FAILED, 8, 8, ["Skipped tests: none", FAILED.strip()]),
            ("a failed test and a skip", {"test_core-5.txt": "C.Three: no profile\n"}, FAILED, 8, 8,
             ["Skipped tests (1):", "  C.Three: no profile", FAILED.strip()]),
            ("other files only", {"notes.log": "not a skip\n"}, PASSED, 0, 0, ["Skipped tests: none", PASSED.strip()]),
            ("a log without CTest's summary", {}, "CMake Error: no tests\n", 0, 0, ["Skipped tests: none"]),
        ]
        for name, skips, log, status, want_status, want_lines in cases:
            with self.subTest(name):
                result = self.run_summary(skips, log, status)
                self.assertEqual(result.returncode, want_status, result.stdout + result.stderr)
                self.assertEqual(result.stderr, "")
                lines = [line for line in result.stdout.splitlines() if line]
                self.assertEqual(lines, want_lines)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "runs as a user without root already")
    def test_as_a_user_without_root(self):
        for name, skips, want in [("nothing skipped", {}, "Skipped tests: none"),
                                  ("a skip", {"test_app-3.txt": "D.Four: why\n"}, "  D.Four: why")]:
            with self.subTest(name):
                result = self.run_summary(skips, PASSED, 0, as_user="nobody")
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(want, result.stdout.splitlines())


if __name__ == "__main__":
    unittest.main(verbosity=2)
