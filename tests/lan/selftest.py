#!/usr/bin/python3
"""Checks the simulated devices with ordinary clients, inside the virtual LAN:

  tests/lan/lan run tests/lan/scenarios/selftest.json -- /usr/bin/python3 tests/lan/selftest.py

Search and command 5 over a broadcast UDP socket on port 8003, the shell over
a plain TCP socket, FTP with ftplib in active and passive mode, the
workstation FTP server, a reboot with changed settings, fault modes, and the
traffic log of each of them.  Ends with "N passed, M failed".
"""

import contextlib
import ftplib
import io
import json
import os
import select
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from checks import check, run_group, summary  # noqa: E402  (tests/checks.py)

STATE = os.environ.get("VARIMESH_LAN")
WS = os.environ.get("VARIMESH_WS_ADDR", "198.18.0.1")
LANCTL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lanctl")
DEV1, DEV2 = "198.18.0.10", "198.18.0.11"

def group(fn):
    """Runs one group of checks where it is defined."""
    run_group(fn)
    return fn


# --- helpers -----------------------------------------------------------------

def lanctl(*args):
    r = subprocess.run([LANCTL] + list(args), stdout=subprocess.PIPE, timeout=30)
    return r.returncode, r.stdout.decode()


def log_count(dev):
    return int(lanctl("log-count", dev)[1])


def log_since(dev, start):
    return [json.loads(l) for l in lanctl("log", dev, "--from", str(start))[1].splitlines() if l]


def wait_log(dev, start, event, seconds):
    """Waits until the device logs `event` after record `start`."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if any(r["event"] == event for r in log_since(dev, start)):
            return True
        time.sleep(0.05)
    return False


@contextlib.contextmanager
def override(dev, **keys):
    """Set config keys for the block, then put the old values back."""
    _, cur = lanctl("get", dev)
    cur = json.loads(cur)
    args = []
    for k, v in keys.items():
        args += [k, json.dumps(v)]
    rc, _ = lanctl("set", dev, *args)
    assert rc == 0, "simulator did not acknowledge %s" % keys
    try:
        yield
    finally:
        back, gone = [], []
        for k in keys:
            if k in cur:
                back += [k, json.dumps(cur[k])]
            else:
                gone.append(k)
        if back:
            lanctl("set", dev, *back)
        if gone:
            lanctl("unset", dev, *gone)


def udp_exchange(payload, wait=1.0):
    """Broadcast one request from port 8003 and collect the answers."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("0.0.0.0", 8003))
    s.sendto(payload, ("255.255.255.255", 8001))
    out = []
    deadline = time.time() + wait
    while time.time() < deadline:
        r, _, _ = select.select([s], [], [], max(0, deadline - time.time()))
        if r:
            out.append(s.recvfrom(2000))
    s.close()
    return out


def search(wait=1.0):
    return {addr[0]: data for data, addr in udp_exchange(b"0 1\0", wait)}


def recv_until(sock, pred, timeout=3.0):
    buf = b""
    deadline = time.time() + timeout
    while not pred(buf):
        left = deadline - time.time()
        if left <= 0:
            break
        r, _, _ = select.select([sock], [], [], left)
        if not r:
            break
        d = sock.recv(4096)
        if not d:
            break
        buf += d
    return buf


class Shell:
    def __init__(self, host, user="tel", password="wuz"):
        self.s = socket.create_connection((host, 23), timeout=5)
        self.greeting = recv_until(self.s, lambda b: b"Username:" in b or b"another" in b)
        self.login = b""
        if b"Username:" in self.greeting:
            self.s.sendall(user.encode() + b"\r")
            self.login = recv_until(self.s, lambda b: b"Password:" in b)
            self.s.sendall(password.encode() + b"\r")
            self.login += recv_until(self.s, lambda b: b"logged in\r\n" in b or b"failed\r\n" in b)

    def cmd(self, line, until=b"A:\\>", timeout=3.0, follow=None):
        self.s.sendall(line.encode("latin-1") + b"\r" + (follow.encode() + b"\r" if follow else b""))
        return recv_until(self.s, lambda b: b.endswith(until), timeout)

    def close(self):
        self.s.close()


def ftp(host, user="ftp", password="qvk", passive=True):
    f = ftplib.FTP(timeout=5, encoding="latin-1")  # the devices speak 8-bit
    f.connect(host)
    f.login(user, password)
    f.set_pasv(passive)
    return f


def ftp_lines(f, cmd="LIST"):
    lines = []
    f.retrlines(cmd, lines.append)
    return lines


# --- groups ------------------------------------------------------------------

@group
def search_answers():
    n1, n2 = log_count("dev1"), log_count("dev2")
    got = search()
    check("two answers", set(got) == {DEV1, DEV2}, got)
    a1 = got.get(DEV1, b"")
    first, _, rest = a1.partition(b"\0")
    check("dev1 first text", first == b"1A2B 0 198.18.0.10 255.255.255.0 198.18.0.254 dev1", a1)
    check("dev1 second text", rest == b"w1 w2 w3 w4 w5 w6 w7 w8 00:30:56:A1:B2:C3 w10\0", a1)
    check("dev2 without second text", got.get(DEV2) == b"2F 1 198.18.0.11 255.255.255.0 198.18.0.254 dev2\0", got.get(DEV2))
    recs = [r for r in log_since("dev1", n1) if r["event"] == "udp_recv"]
    check("search logged", recs and recs[0]["kind"] == "search" and recs[0]["hex"] == "30203100", recs)
    check("answer logged", any(r["event"] == "udp_send" for r in log_since("dev2", n2)))


@group
def search_faults():
    cases = [  # (config keys, expected datagram from dev2)
        ({"serial": "xyz"}, b"xyz 1 198.18.0.11 255.255.255.0 198.18.0.254 dev2\0"),
        ({"serial": "123456789"}, b"123456789 1 198.18.0.11 255.255.255.0 198.18.0.254 dev2\0"),
        ({"dhcp": 2}, b"2F 2 198.18.0.11 255.255.255.0 198.18.0.254 dev2\0"),
        ({"name": ""}, b"2F 1 198.18.0.11 255.255.255.0 198.18.0.254\0"),
        ({"search_raw": "1A2B\t1 10.0.0.1"}, b"1A2B\t1 10.0.0.1"),
        ({"search_hex": "00ff10"}, b"\x00\xff\x10"),
        ({"search_reply": False}, None),
    ]
    for keys, want in cases:
        with override("dev2", **keys):
            got = search(0.6).get(DEV2)
        check("search fault %s" % keys, got == want, got)
    with override("dev2", garbage_datagrams=["junk", "\u00ff\u00fe"], search_copies=2):
        got = [d for d, a in udp_exchange(b"0 1\0", 0.6) if a[0] == DEV2]
    check("garbage then two copies", got[:2] == [b"junk", b"\xff\xfe"] and len(got) == 4, got)
    # a second device with the same serial answers like any other
    with override("dev2", serial="1A2B"):
        got = search(0.6)
    check("duplicate serial", got.get(DEV2, b"").startswith(b"1A2B ") and got.get(DEV1, b"").startswith(b"1A2B "), got)
    # an unknown request is logged and not answered
    n = log_count("dev1")
    got = [a for d, a in udp_exchange(b"hello\0", 0.5)]
    check("unknown datagram unanswered", got == [], got)
    check("unknown datagram logged", any(r.get("kind") == "unknown" for r in log_since("dev1", n)))


@group
def shell_queries():
    n = log_count("dev1")
    sh = Shell(DEV1)
    check("greeting has Username:", b"Username:" in sh.greeting, sh.greeting)
    check("user echo and Password:", sh.login.startswith(b"tel\r\nPassword:"), sh.login)
    check("logged in", b"\r\nUser logged in\r\n" in sh.login, sh.login)
    out = sh.cmd("msg tstftp")
    check("tstftp", out == b"msg tstftp\r\nA:\\>FTP 1\r\nA:\\>", out)
    out = sh.cmd("msg stats0")
    check("stats", out == b"msg stats0\r\nrxCnt 12 txCnt 7 err 0\r\nA:\\>", out)
    out = sh.cmd("msg ver")
    lines = out.split(b"\r\n")
    check("ver banner", lines[1] == b"KOVEN electronic GmbH" and lines[2].split()[2] == b"1.23", out)
    out = sh.cmd("ver")
    rtos = [l for l in out.split(b"\r\n") if l[:18] == b"@CHIP-RTOS version"]
    check("rtos version", rtos and rtos[0][19:] == b"1.10 SC143 Varimesh", out)
    sh.close()
    recs = [r["line"] for r in log_since("dev1", n) if r["event"] == "shell_line"]
    check("shell lines logged", recs == ["tel", "wuz", "msg tstftp", "msg stats0", "msg ver", "ver"], recs)

    # listing with the follow-up "ver": long lines, name at column 49, then the prompt line
    sh = Shell(DEV1)
    out = sh.cmd("msg listftp", follow="ver", until=b"version 1.10 SC143 Varimesh\r\n")
    sh.close()
    lines = [l for l in out.split(b"\r\n") if l]
    prompt = [i for i, l in enumerate(lines) if l.startswith(b"A:\\>")]
    entries = lines[1:prompt[0]] if prompt else []
    names = sorted((l[49:], l[:1]) for l in entries)
    check("listftp entries", names == [(b"PROGS", b"d"), (b"README.TXT", b"-")], lines)
    check("listftp prompt line", prompt and lines[prompt[0]] == b"A:\\>ver", lines)

    cases = [  # dir argument, expected text from column 34 of the entry line, or None
        ("A:\\AUTOEXEC.BAT", b"AUTOEXEC.BAT 9 "),
        ("autoexec.bat", b"AUTOEXEC.BAT 9 "),
        ("D:\\DATA\\LOG1.TXT", b"LOG1.TXT 5 "),
        ("A:\\MISSING.EXE", None),
        ("B:\\AUTOEXEC.BAT", None),
    ]
    for arg, want in cases:
        sh = Shell(DEV1)
        out = sh.cmd("dir " + arg)
        sh.close()
        lines = [l for l in out.split(b"\r\n") if l]
        ok = lines[1].startswith(b" Directory of")
        if want is None:
            ok = ok and lines[2][34:] == b""
        else:
            ok = ok and lines[2][34:].startswith(want) and lines[3].startswith(b"1 files use")
        check("dir %s" % arg, ok, lines)
    sh = Shell(DEV1)
    out = sh.cmd("dir D:\\DATA\\*.TXT")
    sh.close()
    lines = [l for l in out.split(b"\r\n") if l]
    check("dir wildcard", len(lines) >= 5 and lines[4].startswith(b"2 files use"), lines)

    sh = Shell(DEV1, password="bad")
    check("wrong password refused", b"User logged in" not in sh.login and b"Login failed" in sh.login, sh.login)
    sh.close()


@group
def shell_faults():
    cases = [  # (keys, what the raw exchange must show)
        ({"shell_telnet_negotiation": True}, lambda sh: sh.greeting.startswith(b"\xff\xfb\x01\xff\xfb\x03")),
        ({"shell_login": "another"}, lambda sh: b"another" in sh.greeting and b"Username:" not in sh.greeting),
        ({"shell_login": "refuse"}, lambda sh: b"User logged in" not in sh.login),
        ({"shell_greeting": "a b c d e f g h i j k Username:\r\n"}, lambda sh: sh.greeting.split().index(b"Username:") == 11),
        ({"shell_username_eol": False}, lambda sh: sh.greeting.endswith(b"Username: ")),
        ({"shell_login_result": "User logged in "}, lambda sh: b"User logged in \r\n" in sh.login),
        ({"shell_login_result": "user logged in"}, lambda sh: b"user logged in\r\n" in sh.login),
        ({"shell_echo": "upper"}, lambda sh: sh.cmd("msg ver").startswith(b"MSG VER\r\n")),
        ({"shell_answers": {"msg ver": "KOVEN electronic GmbH \r\nx y 9.9\r\n"}},
         lambda sh: sh.cmd("msg ver") == b"msg ver\r\nKOVEN electronic GmbH \r\nx y 9.9\r\nA:\\>"),
        ({"shell_no_echo": ["reboot"]}, lambda sh: sh.cmd("reboot", timeout=1) == b""),
        ({"stats": {"rx": "12x", "tx": 1, "err": 0}}, lambda sh: b"rxCnt 12x txCnt" in sh.cmd("msg stats0")),
    ]
    for keys, pred in cases:
        with override("dev2", **keys):
            sh = Shell(DEV2)
            ok = pred(sh)
            sh.close()
        check("shell fault %s" % keys, ok, (sh.greeting, sh.login))
    with override("dev2", shell="silent_after_login"):
        sh = Shell(DEV2)
        out = sh.cmd("msg ver", timeout=1)
        sh.close()
    check("silent after log-in", b"User logged in" in sh.login and out == b"", out)
    with override("dev2", shell="silent"):
        s = socket.create_connection((DEV2, 23), timeout=3)
        got = recv_until(s, lambda b: len(b) > 0, 1.0)
        s.close()
    check("silent shell", got == b"", got)
    with override("dev2", shell="off"):
        try:
            socket.create_connection((DEV2, 23), timeout=3).close()
            refused = False
        except ConnectionRefusedError:
            refused = True
    check("shell off refuses", refused)


@group
def ftp_services():
    for passive in (False, True):
        mode = "passive" if passive else "active"
        n = log_count("dev1")
        f = ftp(DEV1, passive=passive)
        root = ftp_lines(f)
        check("%s root drives" % mode, sorted(l[55:] for l in root) == ["a:", "b:", "d:"] and all(l[0] == "d" for l in root), root)
        f.cwd("/a:")
        data = io.BytesIO()
        f.retrbinary("RETR CHIP.INI", data.write)
        check("%s RETR CHIP.INI" % mode, data.getvalue().startswith(b"; CHIP.INI of dev1\r\n[DEVICE]\r\nNAME=dev1"), data.getvalue()[:40])
        f.cwd("/d:")
        f.mkd("NEWDIR")
        payload = bytes(range(256)) * 40 + "Ä".encode("latin-1")
        f.storbinary("STOR NEWDIR/T\xe4st.BIN", io.BytesIO(payload))
        lst = ftp_lines(f, "LIST NEWDIR")
        check("%s LIST column 55" % mode, [l[55:] for l in lst] == ["T\xe4st.BIN"] and lst[0][0] == "-", lst)
        check("%s NLST" % mode, f.nlst("NEWDIR") == ["T\xe4st.BIN"], f.nlst("NEWDIR"))
        back = io.BytesIO()
        f.retrbinary("RETR NEWDIR/T\xe4st.BIN", back.write)
        check("%s binary round trip" % mode, back.getvalue() == payload)
        dl = ftp_lines(f)
        check("%s directory entry" % mode, any(l[55:] == "NEWDIR" and l[0] == "d" for l in dl), dl)
        f.delete("NEWDIR/T\xe4st.BIN")
        f.rmd("NEWDIR")
        check("%s cleaned" % mode, not any(l[55:] == "NEWDIR" for l in ftp_lines(f)))
        f.cwd("/b:")
        big = io.BytesIO()
        f.retrbinary("RETR BIG.BIN", big.write)
        check("%s big file" % mode, big.getvalue() == (bytes(range(256)) * 1200)[:300000], len(big.getvalue()))
        f.quit()
        recs = log_since("dev1", n)
        cmds = [r["cmd"] for r in recs if r["event"] == "ftp_cmd"]
        for c in ("USER", "PASS", "CWD", "LIST", "NLST", "RETR", "STOR", "DELE", "MKD", "RMD", "QUIT", "PASV" if passive else "PORT"):
            check("%s %s logged" % (mode, c), c in cmds, cmds)
        stored = [r for r in recs if r["event"] == "ftp_stored"]
        check("%s store logged" % mode, stored and stored[0]["path"] == "/d:/NEWDIR/T\xe4st.BIN" and stored[0]["size"] == len(payload), stored)
    f = ftp(DEV2)
    try:
        f.cwd("/d:")
        check("dev2 has no /d:", False)
    except ftplib.error_perm as e:
        check("dev2 has no /d:", str(e).startswith("550"), e)
    check("dev2 root", [l[55:] for l in ftp_lines(f)] == ["a:"])
    f.quit()


def port_order(host, late):
    """Raw active-mode exchange: does the server connect before it says 150?"""
    c = socket.create_connection((host, 21), timeout=5)
    rf = c.makefile("rb")

    def reply():
        line = rf.readline()
        while line[3:4] == b"-":
            line = rf.readline()
        return line
    reply()
    for cmd in (b"USER ftp", b"PASS qvk", b"CWD /a:"):
        c.sendall(cmd + b"\r\n")
        reply()
    ls = socket.socket()
    ls.bind((WS, 0))
    ls.listen(1)
    p = ls.getsockname()[1]
    c.sendall(b"PORT %s,%d,%d\r\n" % (WS.replace(".", ",").encode(), p >> 8, p & 255))
    r_port = reply()
    early = bool(select.select([ls], [], [], 0.5)[0])
    c.sendall(b"RETR CHIP.INI\r\n")
    r_retr = reply()
    d, _ = ls.accept()
    data = recv_until(d, lambda b: False, 2)
    d.close()
    final = reply()
    c.close()
    return early, r_port, r_retr, final, data


@group
def ftp_active_order():
    early, r_port, r_retr, final, data = port_order(DEV1, False)
    check("default: connect before reply", early and r_retr.startswith(b"125"), (early, r_port, r_retr))
    with override("dev1", ftp_active_150_first=True):
        early, r_port, r_retr, final, data = port_order(DEV1, True)
        f = ftp(DEV1, passive=False)
        f.cwd("/a:")
        lst = ftp_lines(f)
        f.quit()
    check("150 first: no connect before RETR", not early and r_retr.startswith(b"150"), (early, r_port, r_retr))
    check("150 first: transfer completes", final.startswith(b"226") and data.startswith(b"; CHIP.INI"), (final, data[:20]))
    check("150 first: ftplib LIST", any(l[55:] == "CHIP.INI" for l in lst), lst)


@group
def ftp_faults():
    with override("dev2", ftp_break_retr_after=1000, files={}):
        f = ftp(DEV2)
        f.cwd("/a:")
        f.storbinary("STOR BIG.BIN", io.BytesIO(b"x" * 50000))
        got = io.BytesIO()
        try:
            f.retrbinary("RETR BIG.BIN", got.write)
            err = None
        except ftplib.Error as e:
            err = str(e)
        check("RETR breaks with 426", err and err.startswith("426") and len(got.getvalue()) == 1000, (err, len(got.getvalue())))
        f.quit()
    n = log_count("dev2")
    with override("dev2", ftp_break_stor_after=2000):
        f = ftp(DEV2, passive=False)
        f.cwd("/a:")
        try:
            f.storbinary("STOR PART.BIN", io.BytesIO(b"y" * 200000))
            err = None
        except ftplib.Error as e:
            err = str(e)
        except OSError:  # the data connection was dropped; the reply follows
            try:
                f.getresp()
                err = None
            except ftplib.Error as e:
                err = str(e)
        check("STOR breaks with 426", err and err.startswith("426"), err)
        f.close()
    st = [r for r in log_since("dev2", n) if r["event"] == "ftp_stored"]
    check("broken store logged", st and st[-1]["complete"] is False and st[-1]["size"] == 2000, st)
    with override("dev2", ftp_login="refuse"):
        try:
            ftp(DEV2)
            err = ""
        except ftplib.error_perm as e:
            err = str(e)
    check("FTP log-in refused", err.startswith("530"), err)
    try:
        ftp(DEV2, password="wrong")
        err = ""
    except ftplib.error_perm as e:
        err = str(e)
    check("FTP wrong password", err.startswith("530"), err)
    with override("dev2", ftp="off"):
        try:
            socket.create_connection((DEV2, 21), timeout=3).close()
            refused = False
        except ConnectionRefusedError:
            refused = True
    check("FTP off refuses", refused)
    with override("dev2", ftp="silent"):
        s = socket.create_connection((DEV2, 21), timeout=3)
        got = recv_until(s, lambda b: len(b) > 0, 2.2)
        s.close()
    check("FTP silent", got == b"", got)
    with override("dev2", ftp_greeting_delay_ms=800):
        s = socket.create_connection((DEV2, 21), timeout=3)
        t = time.time()
        got = recv_until(s, lambda b: b"\r\n" in b, 3)
        s.close()
    check("FTP slow greeting", got.startswith(b"220") and time.time() - t >= 0.7, got)
    f = ftp(DEV2)  # back on after the fault modes
    f.quit()
    check("FTP back on", True)


@group
def workstation_ftp():
    n = log_count("ws-ftp")
    f = ftp(WS, "cnc", "cnc", passive=False)
    lst = ftp_lines(f)
    check("ws LIST column 49", sorted((l[49:], l[0]) for l in lst) == [("PROGS", "d"), ("README.TXT", "-")], lst)
    f.storbinary("STOR UP.TXT", io.BytesIO(b"hello"))
    f.delete("UP.TXT")
    f.quit()
    recs = log_since("ws-ftp", n)
    check("ws store logged", any(r["event"] == "ftp_stored" and r["path"] == "/UP.TXT" for r in recs), recs)
    try:
        ftp(WS, "ftp", "qvk")
        err = ""
    except ftplib.error_perm as e:
        err = str(e)
    check("ws unknown user refused", err.startswith("530"), err)


@group
def command5_and_reboot():
    cases = [(-1, b"2F 5 -1\0"), (0, b"2F 5 0\0"), (None, None)]
    for outcome, want in cases:
        with override("dev2", cmd5_outcome=outcome):
            got = {a[0]: d for d, a in udp_exchange(b" 5 0 198.18.0.21 255.255.255.0 198.18.0.254\0", 0.6)}
        check("cmd5 outcome %s" % outcome, got.get(DEV2) == want and DEV1 not in got, got)
    n1 = log_count("dev1")
    got = {a[0]: d for d, a in udp_exchange(b" 5 0 198.18.0.21 255.255.255.0 198.18.0.254\0", 0.6)}
    check("cmd5 taken", got.get(DEV2) == b"2F 5 1\0" and DEV1 not in got, got)
    check("cmd5 ignored by a device with another word 9",
          any(r["event"] == "cmd5_ignored" for r in log_since("dev1", n1)))
    n2 = log_count("dev2")
    sh = Shell(DEV2)
    out = sh.cmd("reboot", until=b"reboot\r\n")
    sh.close()
    check("reboot echo", out == b"reboot\r\n", out)
    check("services and link down", wait_log("dev2", n2, "reboot_dark", 5))
    check("gone from search", DEV2 not in search(0.5) and "198.18.0.21" not in search(0.5))
    try:
        socket.create_connection((DEV2, 23), timeout=1).close()
        gone = False
    except OSError:
        gone = True
    check("gone from TCP", gone)
    deadline = time.time() + 15
    got = {}
    while time.time() < deadline and "198.18.0.21" not in got:
        got = search(0.5)
    check("back with new address", got.get("198.18.0.21", b"").startswith(b"2F 0 198.18.0.21 255.255.255.0 198.18.0.254 dev2"), got)
    check("lanctl shows new address", "dev2 198.18.0.21" in lanctl("devices")[1])
    check("ready again", lanctl("wait-ready", "dev2")[0] == 0)
    f = ftp("198.18.0.21")
    check("FTP at new address", [l[55:] for l in ftp_lines(f)] == ["a:"])
    f.quit()
    sh = Shell("198.18.0.21")
    check("shell at new address", b"User logged in" in sh.login)
    sh.close()
    # the word 9 of a device's second text selects it
    got = {a[0]: d for d, a in udp_exchange(b"00:30:56:A1:B2:C3 5 1 198.18.0.10 255.255.255.0 198.18.0.254\0", 0.6)}
    check("cmd5 with word 9", got == {DEV1: b"1A2B 5 1\0"}, got)


@group
def config_ack():
    rc, _ = lanctl("set", "dev1", "version", '"4.56"')
    check("set acknowledged", rc == 0)
    sh = Shell(DEV1)
    out = sh.cmd("msg ver")
    sh.close()
    check("new answer used", b"Varimesh PC-Server 4.56" in out, out)
    lanctl("set", "dev1", "version", '"1.23"')


sys.exit(summary())
