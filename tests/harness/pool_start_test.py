#!/usr/bin/env python3
"""The application's start by a user held to so few processes that Qt's
message-bus thread or its image pool's threads may be refused: the
program then ends at once with its reason, or goes on with threads for
both. Qt waits on its pool for the pieces of its own image work; a pool
left with no thread would leave the program waiting for ever.

The limit counts every process of the user, so each run takes a user ID of
its own, which only root can give; run by another user the test is
skipped with that reason.

Usage: pool_start_test.py POOL_START_PROGRAM
"""

import os
import signal
import subprocess
import sys
import unittest

PROGRAM = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
del sys.argv[1:]

USER_ID = 60000 + os.getpid() % 5000
# From no thread beside the main one to threads for the bus and the pool.
PROCESS_LIMITS = range(1, 6)
START_REASON = "the system gives no thread to start with"


def record_skip(reason):
    """Writes the skip where scripts/test lists the skips of a run: CTest
    shows nothing of a test that passes."""
    folder = os.environ.get("QUIRE_SKIP_DIR")
    if folder:
        with open(os.path.join(folder, "pool_start-%d.txt" % os.getpid()), "w") as out:
            out.write("application_start_under_a_process_limit: %s\n" % reason)


class StartUnderAProcessLimit(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            reason = "a process limit counts every process of the user: only root gives the run a user of its own"
            record_skip(reason)
            self.skipTest(reason)

    def test_ends_with_the_work_done_or_with_its_reason(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": "/tmp", "QT_QPA_PLATFORM": "offscreen",
               # The leak check at the end starts a task of its own, which
               # the limit refuses.
               "ASAN_OPTIONS": "detect_leaks=0"}
        for limit in PROCESS_LIMITS:
            with self.subTest(limit=limit):
                command = ["setpriv", "--reuid=%d" % USER_ID, "--regid=%d" % USER_ID, "--clear-groups",
                           "prlimit", "--nproc=%d" % limit, "--", PROGRAM]
                run = subprocess.Popen(command, env=env, cwd="/tmp", stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, text=True, stdin=subprocess.DEVNULL,
                                       start_new_session=True)
                try:
                    output, _ = run.communicate(timeout=120)
                except subprocess.TimeoutExpired:
                    os.killpg(run.pid, signal.SIGKILL)
                    output, _ = run.communicate()
                    self.fail("the program did not end: %s" % output)
                if "done" in output:
                    self.assertEqual(run.returncode, 0, output)
                    self.assertIn("done 127", output)
                else:
                    self.assertEqual(run.returncode, 1, output)
                    self.assertIn(START_REASON, output)


if __name__ == "__main__":
    unittest.main(verbosity=2)
