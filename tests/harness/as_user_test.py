#!/usr/bin/env python3
"""The tests whose road depends on who runs them, run again as the user
nobody where the suite runs as root (as CI does). Root mounts small disks
and writes into folders that refuse everyone else; a user without root
meets a refused folder and a limit on file sizes instead, and only a run as
such a user takes those roads.

Each program runs in CTest's environment under that user, in a folder of
its own. It may read and search every folder (the build and source trees
may lie in root's home), and writes where any user may, into the
temporary folder, as every test must.

Usage: as_user_test.py PROGRAM=GTEST_FILTER...
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CASES = [argument.split("=", 1) for argument in sys.argv[1:]]
del sys.argv[1:]


class AsAUserWithoutRoot(unittest.TestCase):
    @unittest.skipUnless(os.geteuid() == 0, "the suite runs as a user without root already")
    def test_programs(self):
        setpriv = shutil.which("setpriv")
        self.assertIsNotNone(setpriv, "setpriv (util-linux) is needed to run tests as another user")
        folder = tempfile.mkdtemp(prefix="quire-as-user-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.chown(folder, 65534, 65534)
        env = {k: v for k, v in os.environ.items() if not k.startswith("GTEST_") and k != "QUIRE_SKIP_DIR"}
        env.update(HOME=folder, QT_QPA_PLATFORM="offscreen")
        for program, pattern in CASES:
            with self.subTest(os.path.basename(program) + " " + pattern):
                command = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
                           "--inh-caps=+dac_read_search", "--ambient-caps=+dac_read_search",
                           program, "--gtest_filter=" + pattern]
                result = subprocess.run(command, cwd=folder, env=env, capture_output=True, text=True,
                                        timeout=600, stdin=subprocess.DEVNULL)
                output = result.stdout + result.stderr
                self.assertEqual(result.returncode, 0, output[-20000:])
                # A filter that matches nothing would pass without a word.
                self.assertRegex(output, re.compile(r"^\[  PASSED  \] [1-9]", re.M), output[-2000:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
