#!/usr/bin/env python3
"""scripts/setup as root, as a user who may sudo, and as one who may not, on
a PATH of stand-ins that record their calls: none of them installs or builds
anything.

Usage: setup_test.py"""

import shutil
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # no cache beside the sources
from harness import Failure, run_checks  # noqa: E402

SETUP = Path(__file__).resolve().parents[2] / "scripts" / "setup"

# Each stand-in appends its name and arguments to the file CALLS names.
RECORD = 'echo "${0##*/} $*" >>"$CALLS"\n'
STUBS = {
    "id": 'echo "$FAKE_UID"\n',
    "nproc": "echo 4\n",
    # Installed is every package but those in FAKE_MISSING.
    "dpkg-query": 'for package; do :; done\ncase " $FAKE_MISSING " in *" $package "*) exit 1 ;; esac\n'
                  'printf "install ok installed"\n',
    "sudo": RECORD + 'exec "$@"\n',
    "apt-get": RECORD,
    "cmake": RECORD,
}
REAL = ["dirname", "grep", "env"]

INSTALL = "apt-get install -y --no-install-recommends liballegro4-dev freepats"
CONFIGURE = "cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo"
BUILD = "cmake --build build -j 4"
REFUSAL = [
    "scripts/setup: these packages are missing: liballegro4-dev freepats",
    "Run this again as root or as a user who may sudo, or install them as root with:",
    "    apt-get update && apt-get install --no-install-recommends liballegro4-dev freepats",
]

# Who runs it, whether sudo is there, its arguments, the packages missing;
# then the status, the calls recorded and what it says on stderr.
CASES = [
    ("root", 0, False, ["freepats"], "liballegro4-dev freepats",
     0, ["apt-get update", INSTALL, CONFIGURE, BUILD], []),
    ("a user with sudo, tests asked for", 1000, True, ["--tests", "libgtest-dev", "freepats"], "libgtest-dev",
     0, ["sudo apt-get update", "apt-get update",
         "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libgtest-dev",
         "apt-get install -y --no-install-recommends libgtest-dev", CONFIGURE + " -DBUILD_TESTING=ON", BUILD], []),
    ("a user without sudo", 1000, False, ["freepats"], "liballegro4-dev freepats", 1, [], REFUSAL),
    ("a user without sudo, nothing missing", 1000, False, ["freepats"], "", 0, [CONFIGURE, BUILD], []),
]


def run_case(scratch, uid, sudo, args, missing):
    """scripts/setup's status, calls and stderr lines."""
    bin_dir, calls = scratch / "bin", scratch / "calls"
    bin_dir.mkdir()
    for name, body in STUBS.items():
        if name != "sudo" or sudo:
            stub = bin_dir / name
            stub.write_text("#!/bin/sh\n" + body)
            stub.chmod(0o755)
    for name in REAL:
        (bin_dir / name).symlink_to(shutil.which(name))
    calls.touch()
    env = {"PATH": str(bin_dir), "CALLS": str(calls), "FAKE_UID": str(uid), "FAKE_MISSING": missing}
    result = subprocess.run([str(SETUP), *args], env=env, cwd=scratch, capture_output=True, timeout=30)
    return result.returncode, calls.read_text().splitlines(), result.stderr.decode().splitlines()


def expect(uid, sudo, args, missing, *expected):
    def check(scratch):
        seen = run_case(scratch, uid, sudo, args, missing)
        if seen != expected:
            raise Failure(f"status, calls and stderr\n  {seen}\nexpected\n  {expected}")
        return f"status {expected[0]}"
    return check


def main():
    return run_checks("setup", [(case, expect(*how)) for case, *how in CASES], "setup-test-")

if __name__ == "__main__":
    sys.exit(main())
