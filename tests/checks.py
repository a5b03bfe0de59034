"""Counted checks for the Python tests that ctest runs (tests/lan/selftest.py,
tests/cli/cli_test.py, tests/wine/cli_test.py, tests/wine/installer_test.py).

check() records one outcome and prints a failure with its detail; run_group()
runs one group of checks, and an exception in it counts as one failure
instead of ending the run; summary() prints the closing "N passed, M failed"
line that ctest reads and returns the exit code.
"""

import traceback

passed = failed = 0


def check(what, cond, detail=""):
    """Counts one outcome; returns it, so a check can guard the ones after it."""
    global passed, failed
    if cond:
        passed += 1
    else:
        failed += 1
        print("FAIL: %s %s" % (what, detail))
    return cond


def run_group(fn):
    print("--", fn.__name__, flush=True)
    try:
        fn()
    except Exception:
        check(fn.__name__ + " raised", False, traceback.format_exc())


def summary():
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0
