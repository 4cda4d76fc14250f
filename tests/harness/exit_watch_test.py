#!/usr/bin/env python3
"""The test programs' exit watcher, over a small program with their main.

A program that ends is not reported, also when its parent reads all its
output before it reaps it (as subprocess.run does: the program stays a
zombie until the watcher, which holds its output open, has ended); one that
does not end after its tests is reported and killed.

Usage: exit_watch_test.py PROGRAM
"""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else "exit_watch_program"
REPORT = "has not ended"


def run(wait_seconds, hang):
    # The program is killed before it could remove a configuration folder of
    # its own: it is given this test's, as a test program gives its helpers.
    with tempfile.TemporaryDirectory(prefix="quire-exit-watch-") as config:
        env = dict(os.environ, QUIRE_EXIT_WATCH_SECONDS=str(wait_seconds),
                   QUIRE_TEST_HELPER="1", XDG_CONFIG_HOME=config)
        env.pop("QUIRE_HANG_AT_EXIT", None)
        if hang:
            env["QUIRE_HANG_AT_EXIT"] = "1"
        # Reads standard output and error to their end, then reaps.
        return subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=240,
                              stdin=subprocess.DEVNULL)


class ExitWatch(unittest.TestCase):
    def test_reports_only_a_program_that_does_not_end(self):
        cases = [
            # name, the watcher's wait, hangs at exit, wanted status, report wanted
            # A wait longer than a loaded machine takes from the tests' end to
            # the process's, however short this program.
            ("ends, read to the end before it is reaped", 20, False, 0, False),
            ("does not end after its tests", 2, True, -signal.SIGKILL, True),
        ]
        for name, wait, hang, want_status, want_report in cases:
            with self.subTest(name):
                result = run(wait, hang)
                said = result.stdout + result.stderr
                self.assertEqual(result.returncode, want_status, said)
                self.assertIn("[  PASSED  ] 1 test.", result.stdout)
                self.assertEqual(REPORT in result.stderr, want_report, said)
                if want_report:
                    self.assertIn(f"{REPORT} {wait} seconds after its tests", result.stderr)
                    self.assertIn(" thread ", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
