#!/usr/bin/python3
"""`varimesh --list` inside the virtual LAN of tests/lan/scenarios/cli.json:

  tests/lan/lan run tests/lan/scenarios/cli.json -- /usr/bin/python3 tests/cli/cli_test.py build/varimesh

The JSON output is validated against report/report.schema.json and checked
field by field (values and their types) against the simulators' configuration
and CHIP.INI; the CSV output with Python's csv reader, including a device whose
name would be a spreadsheet formula and one whose name holds the separator, with
the separator the language, the settings or --csv-separator choose; the exit
codes for none found, a bad separator and port 8003 held by another program;
--verbose puts the session log on stderr (passwords masked) and leaves stdout
as it was. Every run has a HOME of its own, so the settings file is the test's. Ends with
"N passed, M failed".
"""

import csv
import datetime
import io
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import zoneinfo

import jsonschema

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from checks import check, run_group, summary  # noqa: E402  (tests/checks.py)

STATE = os.environ.get("VARIMESH_LAN")
LANCTL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lan", "lanctl")
PROGRAM = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
HOSTILE_NAME = "=cmd|'/Ccalc'!A0"
# The name of noftp (one word, as a search answer carries it): a field with
# the separators and a quote in it stays one field.
SEPARATOR_NAME = 'Mill;hall2,bay"3"'
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "report",
                      "report.schema.json")
# A run with the silent shell is bounded by the session timeouts of its queries.
RUN_LIMIT_S = 240
# The program's data folder (its session log) is the test's own.
DATA_HOME = tempfile.mkdtemp(prefix="varimesh-cli-data-")

GROUPS = []


def group(fn):
    """Registers a group of checks; main runs them in order."""
    GROUPS.append(fn)
    return fn


def lanctl(*args):
    r = subprocess.run([LANCTL] + list(args), stdout=subprocess.PIPE, timeout=30)
    if r.returncode != 0:
        raise RuntimeError("lanctl %s: exit %d" % (" ".join(args), r.returncode))
    return r.stdout.decode()


def varimesh(*args, lang="C", settings="", tz=None):
    """Runs the program with LANG=lang, a fresh HOME whose settings file holds
    `settings`, and TZ=tz when given."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # the command line must not need a display
    env.pop("WAYLAND_DISPLAY", None)
    for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE", "TZ"):
        env.pop(name, None)
    env["LANG"] = lang
    if tz:
        env["TZ"] = tz
    home = tempfile.mkdtemp(prefix="varimesh-cli-home-")
    try:
        if settings:
            with open(os.path.join(home, ".Varimesh"), "w") as f:
                f.write(settings)
        env["HOME"] = home
        env["XDG_DATA_HOME"] = DATA_HOME
        return subprocess.run([PROGRAM] + list(args), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=RUN_LIMIT_S, env=env)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def schema_problems(report):
    with open(SCHEMA, encoding="utf-8") as f:
        validator = jsonschema.Draft202012Validator(json.load(f))
    return ["%s: %s" % ("/".join(str(p) for p in e.absolute_path) or "(top)", e.message)
            for e in validator.iter_errors(report)]


def csv_rows(stdout, separator):
    return list(csv.reader(io.StringIO(stdout.decode("utf-8-sig"), newline=""),
                           delimiter=separator))


def chip_ini(device):
    """The device's CHIP.INI keys as its drive A holds them."""
    path = os.path.join(STATE, "fs", device, "a:", "CHIP.INI")
    keys, section = {}, ""
    with open(path, "rb") as f:
        for raw in f.read().decode("latin-1").splitlines():
            line = raw.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
            elif "=" in line and not line.startswith(";"):
                k, v = line.split("=", 1)
                keys["%s/%s" % (section, k.strip())] = v.strip()
    return keys


def by_serial(devices):
    return {d["serial"]: d for d in devices}


@group
def json_report_matches_the_devices():
    r = varimesh("--list", "--json", tz="Europe/Berlin")
    check("exit code 0 with devices", r.returncode == 0, "%d %s" % (r.returncode, r.stderr[-400:]))
    report = json.loads(r.stdout.decode("utf-8"))
    problems = schema_problems(report)
    check("the report matches report/report.schema.json", not problems, "; ".join(problems[:5]))
    check("format, program and version",
          report["format"] == 1 and report["program"] == "Varimesh" and report["version"] == "1.06",
          str({k: report.get(k) for k in ("format", "program", "version")}))
    check("tested", report["tested"] is True)
    check("the workstation's address", "198.18.0.1" in report["addresses"], str(report["addresses"]))
    # The time carries Berlin's offset for that moment (+01:00 or +02:00).
    when = datetime.datetime.fromisoformat(report["time"])
    berlin = when.astimezone(zoneinfo.ZoneInfo("Europe/Berlin"))
    check("time with Berlin's offset", re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d",
                                                   report["time"]) is not None
          and when.utcoffset() == berlin.utcoffset(), report["time"])
    now = datetime.datetime.now(datetime.timezone.utc)
    check("time is now", abs((now - when).total_seconds()) < RUN_LIMIT_S, report["time"])
    devs = by_serial(report["devices"])
    check("three devices in serial order", [d["serial"] for d in report["devices"]] == ["2A", "2B", "2C"],
          str(list(devs)))

    def expect(what, device, expected):
        for key, value in expected.items():
            got = device.get(key, "missing")
            # True == 1 in Python: the type must match too.
            check("%s %s" % (what, key), got == value and type(got) is type(value),
                  "%r != %r" % (got, value))

    healthy = devs["2A"]
    expect("healthy", healthy, {
        "name": "healthy", "ip": "198.18.0.10", "netmask": "255.255.255.0",
        "gateway": "198.18.0.254", "dhcp": False, "ftp_server": "working", "sd_card": True,
        "usb_storage": True, "ftp_client_test": True, "version": "1.23",
        "rtos_version": "1.10 SC143 Varimesh", "rx_bytes": 1000, "tx_bytes": 1000,
        "errors": 100, "error_rate": 5.0, "serial_link": "too many errors",
        "chip_ini_read": True,
    })
    ini = chip_ini("healthy")
    for key, ini_key in (("ini_ip", "IP/ADDRESS"), ("ini_netmask", "IP/NETMASK"),
                         ("ini_gateway", "IP/GATEWAY"), ("ini_name", "DEVICE/NAME"),
                         ("ini_ftp_user", "FTP/USER"), ("ini_ftp_server_ip", "FTP/SERVERIP")):
        if ini_key in ini:
            check("healthy " + key, healthy.get(key) == ini[ini_key],
                  "%r != %r" % (healthy.get(key), ini[ini_key]))
    for key, ini_key in (("ini_baudrate", "SERIAL/BAUDRATE"), ("ini_ftp_noop_time", "FTP/NOOPTIME")):
        if ini.get(ini_key, "").isdigit():
            check("healthy %s is a number" % key, healthy.get(key) == int(ini[ini_key]),
                  "%r != %r" % (healthy.get(key), ini[ini_key]))
    check("the FTP password is never reported",
          all("password" not in k for k in healthy) and
          all(ini.get("FTP/PASSWORD", "\0") not in v for v in healthy.values()
              if isinstance(v, str) and v))

    expect("noftp", devs["2B"], {
        "name": SEPARATOR_NAME, "dhcp": True, "ftp_server": "not reachable",
        "sd_card": None, "usb_storage": None, "chip_ini_read": False, "version": "1.23",
        "ftp_client_test": True, "ini_baudrate": None, "boot_file": None})

    expect("silent shell", devs["2C"], {
        "name": HOSTILE_NAME, "ftp_server": "working", "sd_card": True, "usb_storage": False,
        "ftp_client_test": None, "version": None, "rx_bytes": None, "error_rate": None})


@group
def json_after_the_search_only():
    r = varimesh("--list", "--json", "--no-test")
    check("exit code 0", r.returncode == 0, r.stderr[-400:])
    report = json.loads(r.stdout.decode("utf-8"))
    problems = schema_problems(report)
    check("the report matches report/report.schema.json", not problems, "; ".join(problems[:5]))
    check("tested is false", report["tested"] is False)
    test_keys = ("ftp_server", "sd_card", "usb_storage", "ftp_client_test", "version", "rx_bytes",
                 "error_rate", "serial_link", "chip_ini_read", "ini_ip", "ini_dhcp")
    check("nothing of the test is claimed",
          all(d[k] is None for d in report["devices"] for k in test_keys),
          str([{k: d[k] for k in test_keys} for d in report["devices"]]))
    check("the search's values are there",
          [d["dhcp"] for d in report["devices"]] == [False, True, False], str(report["devices"]))


@group
def csv_parses_and_formulas_stay_text():
    r = varimesh("--list", "--csv", "--no-test")
    check("exit code 0", r.returncode == 0, r.stderr[-400:])
    check("UTF-8 with BOM", r.stdout.startswith(b"\xef\xbb\xbf"))
    rows = list(csv.reader(io.StringIO(r.stdout.decode("utf-8-sig"), newline="")))
    check("header and three rows", len(rows) == 4, str(rows))
    header = rows[0]
    check("header names the fields", header[:3] == ["Serial number", "Name", "IP address"], str(header))
    check("every row as wide as the header", all(len(row) == len(header) for row in rows))
    names = {row[0]: row[1] for row in rows[1:]}
    check("formula name prefixed with an apostrophe", names.get("2C") == "'" + HOSTILE_NAME,
          repr(names.get("2C")))
    check("a name with , and ; is one cell", names.get("2B") == SEPARATOR_NAME,
          repr(names.get("2B")))
    check("no cell starts a formula",
          all(not cell.startswith(("=", "+", "@")) for row in rows for cell in row))


# The separator each language, setting and option gives: (what, LANG, settings
# file, options, separator).
SEPARATOR_CASES = [
    ("German system", "de_DE.UTF-8", "", [], ";"),
    ("French system", "fr_FR.UTF-8", "", [], ";"),
    ("English system", "en_US.UTF-8", "", [], ","),
    ("German chosen in the program", "C", "Language=1\n", [], ";"),
    ("English chosen on a German system", "de_DE.UTF-8", "Language=3\n", [], ","),
    ("comma set on a German system", "de_DE.UTF-8", "CsvSeparator=,\n", [], ","),
    ("tab set", "C", "CsvSeparator=tab\n", [], "\t"),
    ("--csv-separator ;", "C", "", ["--csv-separator", ";"], ";"),
    ("--csv-separator tab over the setting", "C", "CsvSeparator=;\n", ["--csv-separator", "tab"],
     "\t"),
    ("--csv-separator , on a German system", "de_DE.UTF-8", "", ["--csv-separator=,"], ","),
]


@group
def csv_separator_follows_language_settings_and_option():
    for what, lang, settings, options, separator in SEPARATOR_CASES:
        r = varimesh("--list", "--csv", "--no-test", *options, lang=lang, settings=settings)
        check(what + ": exit code 0", r.returncode == 0, r.stderr[-400:])
        header_line = r.stdout.decode("utf-8-sig").split("\r\n", 1)[0]
        check(what + ": fields separated by %r" % separator,
              header_line.startswith('"Serial number"%s"Name"' % separator), repr(header_line[:60]))
        rows = csv_rows(r.stdout, separator)
        check(what + ": every row as wide as the header, and wide",
              len(rows) == 4 and len(rows[0]) > 30 and all(len(row) == len(rows[0]) for row in rows),
              str([len(row) for row in rows]))
        names = {row[0]: row[1] for row in rows[1:]}
        check(what + ": the name with separators in it is one field",
              names.get("2B") == SEPARATOR_NAME, repr(names.get("2B")))


@group
def bad_csv_separator_is_refused():
    for what, options in (("a pipe", ["--csv", "--csv-separator", "|"]),
                          ("a word", ["--csv", "--csv-separator", "semicolon"]),
                          ("nothing", ["--csv", "--csv-separator="]),
                          ("without --csv", ["--json", "--csv-separator", ";"])):
        r = varimesh("--list", "--no-test", *options)
        check(what + ": exit code 1", r.returncode == 1, "%d" % r.returncode)
        check(what + ": nothing on stdout", r.stdout == b"", repr(r.stdout[:100]))
        check(what + ": stderr says what to give", b"--csv" in r.stderr,
              r.stderr.decode(errors="replace"))


@group
def plain_table():
    r = varimesh("--list", "--no-test")
    lines = r.stdout.decode("utf-8").splitlines()
    check("exit code 0", r.returncode == 0)
    check("heading and one line per device", len(lines) == 4 and lines[0].startswith("Serial number"),
          str(lines))


@group
def port_8003_held():
    holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    holder.bind(("0.0.0.0", 8003))
    try:
        r = varimesh("--list", "--no-test")
    finally:
        holder.close()
    check("exit code 1", r.returncode == 1, "%d" % r.returncode)
    check("reason names port 8003", b"8003" in r.stderr, r.stderr.decode(errors="replace"))
    check("nothing on stdout", r.stdout == b"", repr(r.stdout[:200]))


@group
def none_found():
    for dev in ("healthy", "noftp", "silent"):
        lanctl("set", dev, "search_reply", "false")
    try:
        r = varimesh("--list")
    finally:
        for dev in ("healthy", "noftp", "silent"):
            lanctl("unset", dev, "search_reply")
    check("exit code 2", r.returncode == 2, "%d" % r.returncode)
    check("stderr says what to check", b"firewall" in r.stderr, r.stderr.decode(errors="replace"))


@group
def verbose_writes_the_session_log_to_stderr():
    # Two devices whose test is quick: the silent shell stays out of it.
    lanctl("set", "silent", "search_reply", "false")
    try:
        r = varimesh("--list", "--json", "--verbose")
        quiet = varimesh("--list", "--no-test")
    finally:
        lanctl("unset", "silent", "search_reply")
    check("exit code 0", r.returncode == 0, "%d %s" % (r.returncode, r.stderr[-400:]))
    report = json.loads(r.stdout.decode("utf-8"))
    check("stdout is the JSON report alone", [d["serial"] for d in report["devices"]] == ["2A", "2B"])
    err = r.stderr.decode("utf-8", errors="replace")
    lines = [line.split("\t") for line in err.splitlines() if line.count("\t") >= 3]
    check("log lines: time, device, kind, text", len(lines) > 20 and all(len(f[0]) == 23 for f in lines),
          err[:400])
    for device, kind, text in (("2A", "ftp>", "USER ftp"), ("2A", "ftp>", "PASS ********"),
                               ("2A", "ftp>", "RETR CHIP.INI"), ("2A", "shell>", "tel"),
                               ("2A", "shell>", "********"), ("2A", "shell>", "msg ver"),
                               ("2B", "shell>", "********"), ("-", "result", "search: Done, 2 devices")):
        check("%s %s %s" % (device, kind, text),
              any(f[1] == device and f[2] == kind and "\t".join(f[3:]) == text for f in lines))
    check("no password on stderr", "qvk" not in err and "wuz" not in err)
    path = os.path.join(DATA_HOME, "Varimesh", "varimesh.log")
    with open(path, "rb") as f:
        logged = f.read().decode("utf-8")
    check("the log file holds the same lines", "\t2A\tftp>\tRETR CHIP.INI" in logged)
    check("no password in the log file", "qvk" not in logged and "wuz" not in logged)
    check("without --verbose no log lines on stderr", b"\tsearch\t" not in quiet.stderr,
          quiet.stderr[-400:])


def main():
    if not STATE or not os.path.isfile(PROGRAM):
        print("run me inside the virtual LAN with the program's path: see the docstring")
        return 2
    lanctl("set", "silent", "name", json.dumps(HOSTILE_NAME))
    lanctl("set", "noftp", "name", json.dumps(SEPARATOR_NAME))
    try:
        for fn in GROUPS:
            run_group(fn)
    finally:
        shutil.rmtree(DATA_HOME, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
