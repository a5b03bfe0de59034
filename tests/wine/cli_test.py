#!/usr/bin/python3
"""The command line of the Windows build under Wine, inside the virtual LAN of
tests/lan/scenarios/demo.json:

  tests/lan/lan run tests/lan/scenarios/demo.json -- /usr/bin/python3 tests/wine/cli_test.py BUILD_DIR

varimesh-cli.exe must be a 64-bit console program (cmd.exe waits for it and
shows its output) that links no window code; its JSON must parse and list the
demo devices; its CSV (and varimesh.exe's) must end every row in exactly one
CR LF: Windows' text-mode standard output would turn the rows' CR LF into
CR CR LF, which Wine's does not show but a file written on Windows would.
Ends with "N passed, M failed".
"""

import json
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
RUNNER = os.path.join(HERE, "run_under_wine.sh")
SCENARIO = os.path.join(HERE, "..", "lan", "scenarios", "demo.json")
# A search with the connection test of three devices, plus Wine's start.
RUN_LIMIT_S = 300

IMAGE_FILE_MACHINE_AMD64 = 0x8664
PE32_PLUS_MAGIC = 0x20B
SUBSYSTEM_WINDOWS_GUI = 2
SUBSYSTEM_WINDOWS_CUI = 3
# DLLs only the window code (wxMSW's core library) brings in.
WINDOW_DLLS = {"comctl32.dll", "comdlg32.dll", "uxtheme.dll", "oleacc.dll", "winspool.drv"}

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from checks import check, run_group, summary  # noqa: E402  (tests/checks.py)


def run(program, *args):
    return subprocess.run([RUNNER, os.path.join(BUILD, program)] + list(args),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_LIMIT_S)


def pe_header(path):
    """(machine, optional-header magic, subsystem) of a PE file."""
    with open(path, "rb") as f:
        data = f.read(4096)
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("%s is no PE file" % path)
    (machine,) = struct.unpack_from("<H", data, pe + 4)
    optional = pe + 24
    (magic,) = struct.unpack_from("<H", data, optional)
    (subsystem,) = struct.unpack_from("<H", data, optional + 68)
    return machine, magic, subsystem


def imported_dlls(path):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], stdout=subprocess.PIPE,
                         check=True).stdout.decode("latin-1")
    return {line.split(":", 1)[1].strip().lower() for line in out.splitlines()
            if line.strip().startswith("DLL Name:")}


def demo_devices():
    with open(SCENARIO) as f:
        return {d["name"]: d for d in json.load(f)["devices"]}


def check_csv_rows(what, r, devices):
    check(what + ": exit code 0", r.returncode == 0, "%d %s" % (r.returncode, r.stderr[-400:]))
    out = r.stdout
    check(what + ": no CR CR LF", b"\r\r\n" not in out, repr(out[:200]))
    rows = out.split(b"\r\n")
    check(what + ": ends with CR LF", out.endswith(b"\r\n") and rows[-1] == b"", repr(out[-40:]))
    rows = rows[:-1]
    check(what + ": no LF or CR inside a row",
          all(b"\n" not in row and b"\r" not in row for row in rows), repr(rows[:3]))
    check(what + ": header and one row per device", len(rows) == 1 + len(devices),
          "%d rows" % len(rows))
    text = out.decode("utf-8-sig")
    for name in devices:
        check(what + ": lists " + name, name in text)


def main():
    devices = demo_devices()
    cli = os.path.join(BUILD, "varimesh-cli.exe")
    gui = os.path.join(BUILD, "varimesh.exe")

    print("-- the programs", flush=True)
    machine, magic, subsystem = pe_header(cli)
    check("varimesh-cli.exe is for x64", machine == IMAGE_FILE_MACHINE_AMD64, hex(machine))
    check("varimesh-cli.exe is PE32+", magic == PE32_PLUS_MAGIC, hex(magic))
    check("varimesh-cli.exe is a console program", subsystem == SUBSYSTEM_WINDOWS_CUI,
          str(subsystem))
    check("varimesh.exe is a window program", pe_header(gui)[2] == SUBSYSTEM_WINDOWS_GUI)
    window_dlls = imported_dlls(cli) & WINDOW_DLLS
    check("varimesh-cli.exe links no window code", not window_dlls, str(window_dlls))
    check("varimesh.exe does (the check above would see it)", imported_dlls(gui) & WINDOW_DLLS)

    print("-- varimesh-cli.exe --list --json", flush=True)
    r = run("varimesh-cli.exe", "--list", "--json")
    check("exit code 0 with devices", r.returncode == 0, "%d %s" % (r.returncode, r.stderr[-400:]))
    try:
        report = json.loads(r.stdout.decode("utf-8"))
    except ValueError as e:
        check("the output parses as JSON", False, "%s: %r" % (e, r.stdout[:300]))
        report = {"devices": []}
    listed = {d.get("name"): d for d in report.get("devices", [])}
    check("the demo devices and no others", set(listed) == set(devices),
          "%s != %s" % (sorted(listed), sorted(devices)))
    for name, device in devices.items():
        got = listed.get(name, {})
        check(name + " address", got.get("ip") == device["ip"], repr(got.get("ip")))
        check(name + " serial", got.get("serial", "").upper() == device["serial"].upper(),
              repr(got.get("serial")))
        check(name + " tested", got.get("ftp_client_test") not in (None, ""),
              repr(got.get("ftp_client_test")))
    check("progress on stderr, not in the data", b"Testing connections" in r.stderr)

    print("-- --csv", flush=True)
    check_csv_rows("varimesh-cli.exe --csv",
                   run("varimesh-cli.exe", "--list", "--csv", "--no-test"), devices)
    # The window program's command line writes through the same binary
    # standard output.
    check_csv_rows("varimesh.exe --csv", run("varimesh.exe", "--list", "--csv", "--no-test"),
                   devices)

    print("-- options and exit codes", flush=True)
    r = run("varimesh-cli.exe", "--version")
    check("--version", r.returncode == 0 and r.stdout.startswith(b"Varimesh "),
          "%d %r" % (r.returncode, r.stdout))
    r = run("varimesh-cli.exe")
    check("no options: exit code 1 and a hint", r.returncode == 1 and b"--list" in r.stderr,
          "%d %r" % (r.returncode, r.stderr))
    r = run("varimesh-cli.exe", "--list", "--json", "--csv")
    check("--json with --csv: exit code 1", r.returncode == 1, str(r.returncode))
    r = run("varimesh-cli.exe", "--help")
    check("--help: exit code 0, no window to open", r.returncode == 0 and
          b"opens the window" not in r.stdout + r.stderr, "%d" % r.returncode)


if __name__ == "__main__":
    run_group(main)
    sys.exit(summary())
