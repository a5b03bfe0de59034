#!/usr/bin/python3
"""Simulated Varimesh-device (and workstation FTP server) for tests and the demo.

One process per device, started as root inside the device's own network
namespace by tests/lan/lan.  It offers the three services a device has:

  UDP 8001  search answers and the network configuration command (5)
  TCP 23    the command shell (log-in, echo, queries, reboot)
  TCP 21    the FTP server (pyftpdlib, run in a child process so that it can
            be stopped, restarted or switched off without touching the rest)

Behaviour comes from the device's JSON file in the state directory
(devices/<name>.json); it is re-read on every datagram, connection and
command, so a test changes a device by rewriting that file.  Everything the
device receives is appended to logs/<name>.jsonl, one JSON object a line.

See sim/README.md for every configuration key and fault mode.
"""

import argparse
import errno
import fnmatch
import hashlib
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

# ----------------------------------------------------------------------------
# Configuration

DEFAULTS = {
    "name": "dev",
    "serial": "1A2B",
    "dhcp": 0,
    "ip": "198.18.0.10",
    "netmask": "255.255.255.0",
    "gateway": "198.18.0.254",
    "iface_ip": None,
    "prefix_len": 24,
    "route_via": None,
    "second_text": None,
    "search_reply": True,
    "search_raw": None,
    "search_hex": None,
    "search_copies": 1,
    "search_delay_ms": 0,
    "search_clones": 0,
    "garbage_datagrams": [],
    "cmd5_outcome": 1,
    "cmd5_apply": True,
    "cmd5_match": "word9",
    "cmd5_raw": None,
    "cmd5_delay_ms": 0,
    "cmd5_garbage_datagrams": [],
    "reboot_seconds": 5,
    "link_down_on": [],
    "link_down_seconds": 8,
    "shell": "on",
    "shell_user": "tel",
    "shell_password": "wuz",
    "shell_login": "ok",
    "shell_greeting": None,
    "shell_telnet_negotiation": False,
    "shell_username_eol": True,
    "shell_login_result": "User logged in",
    "shell_echo": "exact",
    "shell_no_echo": [],
    "shell_answers": {},
    "shell_prompt": "A:\\>",
    "shell_byte_delay_ms": 0,
    "shell_reset_at": None,
    "tstftp_answer": "A:\\>FTP 1",
    "stats": {"rx": 12, "tx": 7, "err": 0},
    "version": "1.23",
    "rtos_version": "1.10 SC143 Varimesh",
    "listftp": None,
    "drives": ["a"],
    "chip_ini": None,
    "files": {},
    "ftp": "on",
    "ftp_user": "ftp",
    "ftp_password": "qvk",
    "ftp_login": "ok",
    "ftp_greeting_delay_ms": 0,
    "ftp_active_150_first": False,
    "ftp_break_retr_after": None,
    "ftp_break_stor_after": None,
    "ftp_break_times": None,
    "ftp_stor_corrupt_at": None,
    "ftp_stor_corrupt_times": None,
    "ftp_replies": {},
    "ftp_list_column": 55,
    "ftp_pasv_address": None,
    "ftp_active_never_connect": False,
    "ftp_active_reset": False,
    "ftp_endless_reply": None,
    "ftp_endless_1xx": False,
    "ftp_endless_data": [],
    "ftp_stall_after": None,
    "ftp_trickle_ms": 0,
    "ftp_data_trickle_ms": 0,
    "ftp_intruder_ip": None,
    "ftp_silent": [],
    "ftp_fat": False,
    "ftp_lose_reply": [],
    "ftp_gone_after": None,
    "shell_endless_token": None,
}

# Keys whose change needs the FTP service restarted (listener on/off/silent).
FTP_SERVICE_KEYS = ("ftp",)
SHELL_SERVICE_KEYS = ("shell",)


def b(text):
    """Text of the configuration to wire bytes: the devices speak 8-bit."""
    if text is None:
        return b""
    if isinstance(text, bytes):
        return text
    return str(text).encode("latin-1", "replace")


def esc(data):
    """Wire bytes to a loggable text (one char per byte)."""
    return data.decode("latin-1")


def default_chip_ini(cfg):
    drives = "".join(d for d in cfg.get("drives", ["a"]) if d in ("b", "d"))
    return (
        "; CHIP.INI of {name}\r\n"
        "[DEVICE]\r\nNAME={name}\r\n\r\n"
        "[IP]\r\nADDRESS={ip}\r\nNETMASK={netmask}\r\nGATEWAY={gateway}\r\nDHCP={dhcp}\r\n\r\n"
        "[MY_FTP]\r\nFTP_SERVER_IP=198.18.0.1\r\nFTP_USER=cnc\r\nFTP_PASSWORD=cnc\r\nFTP_NOOP_TIME=30\r\n\r\n"
        "[USER]\r\nBAUDRATE=19200\r\nSYNC=1\r\nDRIVES={drives}\r\n\r\n"
        "[I6_BOOT]\r\nBOOTFILE=A:\\AUTOEXEC.BAT\r\n"
    ).format(**dict(cfg, drives=drives))


class State:
    """Paths of the state directory shared with tests/lan/lan and the tests."""

    def __init__(self, root, name):
        self.root = os.path.abspath(root)
        self.name = name
        self.config = os.path.join(self.root, "devices", name + ".json")
        self.log = os.path.join(self.root, "logs", name + ".jsonl")
        self.fs = os.path.join(self.root, "fs", name)
        self.run = os.path.join(self.root, "run")
        for d in (os.path.dirname(self.config), os.path.dirname(self.log), self.run):
            os.makedirs(d, exist_ok=True)

    def runfile(self, suffix):
        return os.path.join(self.run, self.name + suffix)


class Config:
    """Live configuration: re-read on every use so tests may rewrite it at any
    time; a half-written or broken file keeps the last good values."""

    def __init__(self, path, defaults):
        self.path = path
        self.defaults = defaults
        self.raw = b""
        self.last = dict(defaults)
        self.lock = threading.Lock()

    def get(self):
        with self.lock:
            try:
                with open(self.path, "rb") as f:
                    raw = f.read()
                if raw != self.raw:
                    data = json.loads(raw.decode("utf-8"))
                    merged = dict(self.defaults)
                    merged.update(data)
                    self.raw, self.last = raw, merged
            except (OSError, ValueError):
                pass
            return dict(self.last)


def atomic_write(path, data):
    tmp = "%s.tmp.%d.%d" % (path, os.getpid(), threading.get_ident())
    with open(tmp, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    os.replace(tmp, path)


class Log:
    """Append-only traffic record; one write per record keeps lines whole even
    with the FTP child process writing to the same file."""

    def __init__(self, path, dev):
        self.path = path
        self.dev = dev
        self.lock = threading.Lock()

    def __call__(self, event, **fields):
        rec = {"t": round(time.time(), 6), "dev": self.dev, "event": event}
        rec.update(fields)
        line = (json.dumps(rec) + "\n").encode("utf-8")
        with self.lock:
            fd = os.open(self.path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
            try:
                os.write(fd, line)
            finally:
                os.close(fd)


def file_content(content):
    """A file of the configuration: text, {"hex": ...}, {"size": N} (a
    deterministic pattern, for transfer tests) or None (a directory)."""
    if isinstance(content, dict):
        if "hex" in content:
            return bytes.fromhex(content["hex"])
        if "size" in content:
            n = int(content["size"])
            pattern = bytes(range(256))
            return (pattern * (n // 256 + 1))[:n]
        if "text" in content:
            return b(content["text"])
    return b(content)


def populate_tree(root, files):
    for rel, content in (files or {}).items():
        rel = rel.replace("\\", "/").lstrip("/")
        path = os.path.join(root, rel)
        if content is None or rel.endswith("/"):
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(file_content(content))


def populate_fs(state, cfg):
    """Lay out the device's drives once; later runs (after a reboot) keep
    whatever the program stored there."""
    marker = state.runfile(".fs-done")
    if os.path.exists(marker):
        return
    os.makedirs(state.fs, exist_ok=True)
    for d in cfg["drives"]:
        os.makedirs(os.path.join(state.fs, d + ":"), exist_ok=True)
    chip = cfg["chip_ini"]
    if chip is None:
        chip = default_chip_ini(cfg)
    if chip is not False and "a" in cfg["drives"]:
        with open(os.path.join(state.fs, "a:", "CHIP.INI"), "wb") as f:
            f.write(b(chip))
    populate_tree(state.fs, cfg["files"])
    open(marker, "w").close()


# ----------------------------------------------------------------------------
# Listing lines (shared by FTP LIST and the shell's "msg listftp")

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def list_line(name, is_dir, size, mtime, column):
    """One LIST line with the entry's name starting at `column`; the first
    character is "d" for a directory.  The prefix is 46 characters wide so it
    fits both the device (55) and workstation (49) layouts."""
    tm = time.localtime(mtime)
    perms = "drwxrwxrwx" if is_dir else "-rw-rw-rw-"
    prefix = "%s 1 root root %10d %s %02d %02d:%02d" % (
        perms, 0 if is_dir else size, MONTHS[tm.tm_mon - 1], tm.tm_mday, tm.tm_hour, tm.tm_min)
    return prefix.ljust(column) + name


def msdos_line(name, is_dir, size, mtime):
    """One LIST line as IIS writes it in its MS-DOS style:
    "12-13-26  01:22PM       <DIR>          name" or
    "12-13-26  01:22PM                 1234 name"."""
    tm = time.localtime(mtime)
    hour = tm.tm_hour % 12 or 12
    stamp = "%02d-%02d-%02d  %02d:%02d%s" % (tm.tm_mon, tm.tm_mday, tm.tm_year % 100, hour,
                                             tm.tm_min, "PM" if tm.tm_hour >= 12 else "AM")
    return stamp + ("       <DIR>          " if is_dir else " %20d " % size) + name


def dir_entries(path):
    out = []
    for n in sorted(os.listdir(path)):
        p = os.path.join(path, n)
        try:
            st = os.stat(p)
        except OSError:
            continue
        out.append((n, os.path.isdir(p), st.st_size, st.st_mtime))
    return out


# ----------------------------------------------------------------------------
# Device: UDP, shell, FTP management, reboot


class Device:
    def __init__(self, state, iface):
        self.state = state
        self.iface = iface
        self.cfg = Config(state.config, DEFAULTS)
        c = self.cfg.get()
        self.log = Log(state.log, state.name)
        self.dark = threading.Event()  # set while rebooting
        self.stop = threading.Event()
        self.generation = 0
        self.boots = 0
        self.shell_sock = None
        self.shell_conns = set()
        self.conn_lock = threading.Lock()
        self.ftp_child = None
        self.ftp_silent_sock = None
        self.ftp_mode = None
        self.shell_mode = None
        self.pending = None
        self.service_lock = threading.RLock()
        populate_fs(state, c)

    # --- services on/off --------------------------------------------------

    def start_services(self):
        c = self.cfg.get()
        with self.service_lock:
            self.set_shell(c["shell"])
            self.set_ftp(c["ftp"])

    def stop_services(self):
        with self.service_lock:
            self.set_shell(None)
            self.set_ftp(None)
        with self.conn_lock:
            conns = list(self.shell_conns)
        for s in conns:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()

    def set_shell(self, mode):
        want = None if mode in (None, "off") else "on"
        if want == ("on" if self.shell_sock else None):
            self.shell_mode = mode
            return
        if self.shell_sock:
            close_listener(self.shell_sock)
            self.shell_sock = None
        if want:
            self.shell_sock = listen(23)
            threading.Thread(target=self.shell_accept, args=(self.shell_sock,), daemon=True).start()
        self.shell_mode = mode

    def set_ftp(self, mode):
        if mode == self.ftp_mode:
            return
        if self.ftp_child:
            self.ftp_child.terminate()
            try:
                self.ftp_child.wait(5)
            except subprocess.TimeoutExpired:
                self.ftp_child.kill()
                self.ftp_child.wait()
            self.ftp_child = None
        if self.ftp_silent_sock:
            close_listener(self.ftp_silent_sock)
            self.ftp_silent_sock = None
        self.ftp_mode = mode
        if mode == "on":
            ready = self.state.runfile(".ftp-ready")
            if os.path.exists(ready):
                os.unlink(ready)
            self.ftp_child = subprocess.Popen(
                [sys.executable, os.path.abspath(__file__), "--ftp-child",
                 "--state", self.state.root, "--name", self.state.name])
            deadline = time.time() + 10
            while not os.path.exists(ready):
                if self.ftp_child.poll() is not None or time.time() > deadline:
                    raise RuntimeError("FTP server of %s did not start" % self.state.name)
                time.sleep(0.02)
        elif mode == "silent":
            self.ftp_silent_sock = listen(21)
            threading.Thread(target=self.silent_accept, args=(self.ftp_silent_sock,), daemon=True).start()

    def silent_accept(self, lsock):
        # Accepts and never greets: the program's probe must time out on it.
        held = []
        while True:
            try:
                conn, peer = lsock.accept()
            except OSError:
                break
            self.log("tcp_accept", port=21, peer="%s:%d" % peer, mode="silent")
            held.append(conn)
        for c in held:
            c.close()

    # --- UDP ----------------------------------------------------------------

    def open_udp(self):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        s.bind(("0.0.0.0", 8001))
        s.settimeout(0.5)
        self.udp = s

    def udp_loop(self):
        s = self.udp
        while not self.stop.is_set():
            try:
                data, peer = s.recvfrom(65535)
            except socket.timeout:
                continue
            except OSError:
                if self.stop.is_set():
                    break
                time.sleep(0.05)
                continue
            if self.dark.is_set():
                continue
            try:
                self.on_datagram(s, data, peer)
            except Exception as e:  # a bad config must not kill the device
                self.log("error", where="udp", error=repr(e))

    def send_udp(self, s, data, addr):
        try:
            s.sendto(data, addr)
            self.log("udp_send", to="%s:%d" % addr, len=len(data), text=esc(data), hex=data.hex())
        except OSError as e:
            self.log("error", where="udp_send", error=repr(e))

    def on_datagram(self, s, data, peer):
        c = self.cfg.get()
        text = data.split(b"\0", 1)[0]
        words = text.split()
        kind = "unknown"
        if words[:2] == [b"0", b"1"] and len(words) == 2:
            kind = "search"
        elif text.startswith(b" ") and words[:1] == [b"5"]:
            kind, word9, args = "cmd5", b"", words[1:]
        elif len(words) >= 2 and words[1] == b"5":
            kind, word9, args = "cmd5", words[0], words[2:]
        self.log("udp_recv", peer="%s:%d" % peer, len=len(data), kind=kind, text=esc(data), hex=data.hex())
        reply_to = (peer[0], 8003)
        if kind == "search":
            if not c["search_reply"]:
                return
            if c["search_delay_ms"]:
                time.sleep(c["search_delay_ms"] / 1000.0)
            for g in c["garbage_datagrams"] or []:
                self.send_udp(s, b(g), reply_to)
            answer = self.search_answer(c)
            for _ in range(max(0, int(c["search_copies"]))):
                self.send_udp(s, answer, reply_to)
            # search_clones: as many more devices behind this one, each with
            # the next serial and a numbered name.
            for k in range(1, int(c["search_clones"] or 0) + 1):
                clone = dict(c, serial="%X" % (int(str(c["serial"]), 16) + k),
                             name="%s-%d" % (c["name"], k), search_raw=None, search_hex=None)
                self.send_udp(s, self.search_answer(clone), reply_to)
        elif kind == "cmd5":
            self.on_cmd5(s, c, word9, args, reply_to)

    def search_answer(self, c):
        if c["search_hex"] is not None:
            return bytes.fromhex(c["search_hex"])
        if c["search_raw"] is not None:
            return b(c["search_raw"])
        fields = [c["serial"], c["dhcp"], c["ip"], c["netmask"], c["gateway"], c["name"]]
        first = b" ".join(b(f) for f in fields if f is not None and str(f) != "")
        out = first + b"\0"
        st = c["second_text"]
        if st is not None:
            if isinstance(st, list):
                st = " ".join(str(w) for w in st)
            out += b(st) + b"\0"
        return out

    def second_words(self, c):
        st = c["second_text"]
        if st is None:
            return []
        if isinstance(st, list):
            return [str(w) for w in st]
        return str(st).split()

    def on_cmd5(self, s, c, word9, args, reply_to):
        mine = self.second_words(c)
        expect = b(mine[8]) if len(mine) >= 9 else b""
        if c["cmd5_match"] != "any" and word9 != expect:
            self.log("cmd5_ignored", reason="first word does not match", word=esc(word9), expected=esc(expect))
            return
        if c["cmd5_delay_ms"]:
            time.sleep(c["cmd5_delay_ms"] / 1000.0)
        for g in c["cmd5_garbage_datagrams"] or []:
            self.send_udp(s, b(g), reply_to)
        outcome = c["cmd5_outcome"]
        if outcome == 1:
            vals = [esc(a) for a in args[:4]] + [""] * (4 - min(4, len(args)))
            settings = {"dhcp": vals[0], "ip": vals[1], "netmask": vals[2], "gateway": vals[3]}
            if c.get("cmd5_apply", True) is False:
                # Confirmed and used at once, but lost at the reboot: the
                # device comes back with the settings it had.
                self.log("cmd5_not_kept", **settings)
            else:
                self.pending = settings
                atomic_write(self.state.runfile(".pending.json"), json.dumps(self.pending))
                self.log("cmd5_pending", **self.pending)
            # The device answers at the new address at once: the program sends
            # its reboot there; after the reboot it is the only one.
            if vals[0] != "1" and in_lan(vals[1]):
                run(["ip", "addr", "add", "%s/%d" % (vals[1], int(c["prefix_len"])), "dev", self.iface])
        if c["cmd5_raw"] is not None:
            self.send_udp(s, b(c["cmd5_raw"]), reply_to)
        elif outcome is not None:
            self.send_udp(s, b("%s 5 %d" % (c["serial"], int(outcome))) + b"\0", reply_to)

    # --- shell --------------------------------------------------------------

    def shell_accept(self, lsock):
        while True:
            try:
                conn, peer = lsock.accept()
            except OSError:
                break
            self.log("tcp_accept", port=23, peer="%s:%d" % peer, local="%s:%d" % conn.getsockname())
            with self.conn_lock:
                self.shell_conns.add(conn)
            threading.Thread(target=self.shell_session, args=(conn,), daemon=True).start()

    def shell_session(self, conn):
        try:
            peer = "%s:%d" % conn.getpeername()
        except OSError:
            peer = "?"
        try:
            ShellSession(self, conn).run()
        except (OSError, EOFError):
            pass
        except Exception as e:
            self.log("error", where="shell", error=repr(e))
        finally:
            with self.conn_lock:
                self.shell_conns.discard(conn)
            try:
                conn.close()
            except OSError:
                pass
            # Where the connection ended (the client hung up, or the session
            # ended it): with tcp_accept it shows how long it was open.
            self.log("tcp_close", port=23, peer=peer)

    # --- reboot -------------------------------------------------------------

    def reboot(self):
        if self.dark.is_set():
            return
        self.dark.set()
        threading.Thread(target=self._reboot, daemon=True).start()

    def _reboot(self):
        c = self.cfg.get()
        self.log("reboot_start", seconds=c["reboot_seconds"])
        try:
            os.unlink(self.state.runfile(".ready"))
        except OSError:
            pass
        time.sleep(0.2)  # let the echo of "reboot" leave first
        self.stop_services()
        run(["ip", "link", "set", self.iface, "down"])
        self.log("reboot_dark")
        time.sleep(float(c["reboot_seconds"]))
        self.apply_pending()
        self.bring_up_link()
        self.boots += 1
        try:
            self.start_services()
        except Exception as e:
            self.log("error", where="reboot", error=repr(e))
        self.dark.clear()
        self.write_ready()
        self.log("reboot_done", ip=self.cfg.get()["ip"])

    def link_down(self):
        """The cable pulled: the link goes down at once, nothing is closed or
        answered, and after link_down_seconds the device is back as it was."""
        if self.dark.is_set():
            return
        self.dark.set()
        threading.Thread(target=self._link_down, daemon=True).start()

    def _link_down(self):
        c = self.cfg.get()
        self.log("link_down", seconds=c["link_down_seconds"])
        try:
            os.unlink(self.state.runfile(".ready"))
        except OSError:
            pass
        run(["ip", "link", "set", self.iface, "down"])
        time.sleep(float(c["link_down_seconds"]))
        self.bring_up_link()
        self.dark.clear()
        self.write_ready()
        self.log("link_up")

    def apply_pending(self):
        p, self.pending = self.pending, None
        if not p:
            return
        try:
            os.unlink(self.state.runfile(".pending.json"))
        except OSError:
            pass
        with open(self.state.config, "rb") as f:
            data = json.loads(f.read().decode("utf-8"))
        data["dhcp"] = int(p["dhcp"]) if p["dhcp"] in ("0", "1") else p["dhcp"]
        if p["dhcp"] != "1":
            # With DHCP the device would get its address from a server; there
            # is none here, so it keeps the one it has.
            data["ip"], data["netmask"], data["gateway"] = p["ip"], p["netmask"], p["gateway"]
            if in_lan(p["ip"]):
                data["iface_ip"] = p["ip"]
            else:
                # Never put an address outside the test range on an interface.
                self.log("warning", msg="new address outside 198.18.0.0/24 kept off the interface", ip=p["ip"])
        atomic_write(self.state.config, json.dumps(data, indent=1))
        self.log("cmd5_applied", **p)

    def bring_up_link(self):
        c = self.cfg.get()
        addr = c["iface_ip"] or c["ip"]
        run(["ip", "addr", "flush", "dev", self.iface])
        run(["ip", "addr", "add", "%s/%d" % (addr, int(c["prefix_len"])), "dev", self.iface])
        run(["ip", "link", "set", self.iface, "up"])
        # A device behind a router sends everything off its segment there; a
        # gateway it cannot reach any more (after command 5 moved it) falls
        # back to the device route every device has by default.
        if not c["route_via"] or run(["ip", "route", "replace", "default", "via", c["route_via"],
                                      "dev", self.iface]):
            run(["ip", "route", "replace", "default", "dev", self.iface])

    # --- main ---------------------------------------------------------------

    def write_ready(self):
        c = self.cfg.get()
        atomic_write(self.state.runfile(".ready"), json.dumps(
            {"pid": os.getpid(), "boots": self.boots, "ip": c["ip"], "time": time.time()}))

    def watch_config(self):
        """Acknowledge every change of the config file (tests wait for the
        acknowledgement) and switch services whose mode changed."""
        last = None
        while not self.stop.is_set():
            try:
                with open(self.state.config, "rb") as f:
                    raw = f.read()
            except OSError:
                raw = last
            if raw != last and raw is not None:
                try:
                    data = json.loads(raw.decode("utf-8"))
                    ok = True
                except ValueError:
                    ok = False
                if ok:
                    last = raw
                    if not self.dark.is_set():
                        c = dict(DEFAULTS)
                        c.update(data)
                        with self.service_lock:
                            try:
                                self.set_shell(c["shell"])
                                self.set_ftp(c["ftp"])
                            except Exception as e:
                                self.log("error", where="config", error=repr(e))
                    self.generation += 1
                    atomic_write(self.state.runfile(".loaded.json"), raw)
                    atomic_write(self.state.runfile(".gen"), str(self.generation))
                    self.log("config_loaded", generation=self.generation,
                             sha1=hashlib.sha1(raw).hexdigest())
            time.sleep(0.05)

    def main(self):
        self.open_udp()
        threading.Thread(target=self.udp_loop, daemon=True).start()
        self.start_services()
        threading.Thread(target=self.watch_config, daemon=True).start()
        # wait for the first acknowledgement so "ready" implies "config seen"
        deadline = time.time() + 5
        while self.generation == 0 and time.time() < deadline:
            time.sleep(0.02)
        self.write_ready()
        self.log("ready", ip=self.cfg.get()["ip"])
        try:
            while not self.stop.wait(1):
                pass
        finally:
            self.stop_services()


class ShellSession:
    """One connection to the command shell."""

    def __init__(self, dev, conn):
        self.dev = dev
        self.conn = conn
        self.buf = b""
        self.skip_lf = False
        conn.settimeout(300)
        # Answers go out in several writes (echo, answer, prompt). With Nagle
        # the later ones wait for the program's delayed ACK, 20-40 ms a step,
        # which would show up as the program's own time in every log-in.
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def send(self, data):
        data = b(data)
        if data:
            delay = self.dev.cfg.get()["shell_byte_delay_ms"]
            if delay:
                # A shell that trickles: one byte, then a pause.
                for i in range(len(data)):
                    self.conn.sendall(data[i:i + 1])
                    time.sleep(delay / 1000.0)
            else:
                self.conn.sendall(data)
            self.dev.log("shell_send", text=esc(data))

    def reset_if(self, phase):
        """shell_reset_at: the connection is reset (RST, no FIN) as soon as
        the line of this phase (a log-in line, or any command) has arrived."""
        if self.dev.cfg.get()["shell_reset_at"] != phase:
            return
        self.dev.log("shell_reset", phase=phase)
        self.conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.conn.close()
        raise EOFError

    def readline(self, phase):
        """A line ends with CR; a LF (or NUL) right behind the CR belongs to it.
        A lone LF ends a line too."""
        while True:
            if self.buf and self.skip_lf:
                if self.buf[0] in (10, 0):
                    self.buf = self.buf[1:]
                self.skip_lf = False
                continue
            ends = [i for i in (self.buf.find(b"\r"), self.buf.find(b"\n")) if i >= 0]
            if ends:
                i = min(ends)
                line, self.skip_lf = self.buf[:i], self.buf[i] == 13
                self.buf = self.buf[i + 1:]
                self.dev.log("shell_line", phase=phase, line=esc(line))
                return line
            data = self.conn.recv(4096)
            if not data:
                raise EOFError
            self.buf += data

    def run(self):
        c = self.dev.cfg.get()
        mode = c["shell"]
        if mode == "silent":
            while self.conn.recv(4096):
                pass
            return
        neg = b"\xff\xfb\x01\xff\xfb\x03" if c["shell_telnet_negotiation"] else b""
        if c["shell_login"] == "another":
            self.send(neg + b"\r\n@CHIP-RTOS Telnet: sorry, another user is logged in\r\n")
            return
        if c["shell_endless_token"] == "greeting":
            self.endless_token()
            return
        greeting = c["shell_greeting"]
        if greeting is None:
            greeting = "\r\n@CHIP-RTOS Telnet\r\nUsername:" + ("\r\n" if c["shell_username_eol"] else " ")
        self.send(neg + b(greeting))
        user = self.readline("user")
        self.reset_if("user")
        self.send(user + b"\r\n")
        self.send("Password:" + ("\r\n" if c["shell_username_eol"] else " "))
        password = self.readline("password")
        self.reset_if("password")
        self.send(b"*" * max(1, len(password)) + b"\r\n")
        c = self.dev.cfg.get()
        if (c["shell_login"] == "refuse" or user != b(c["shell_user"])
                or password != b(c["shell_password"])):
            self.dev.log("shell_login", ok=False, user=esc(user))
            self.send("\r\nLogin failed\r\n")
            return
        self.dev.log("shell_login", ok=True, user=esc(user))
        self.send("\r\n" + c["shell_login_result"] + "\r\n")
        if mode == "silent_after_login":
            while self.conn.recv(4096):
                pass
            return
        while True:
            line = self.readline("command")
            if not line.strip():
                continue
            self.reset_if("command")
            if not self.command(line):
                return

    def command(self, line):
        c = self.dev.cfg.get()
        cmd = esc(line)
        if cmd in (c["link_down_on"] or []):
            # No echo, and the connection stays as it is: the program only
            # finds out by its own time-outs.
            self.dev.link_down()
            while self.conn.recv(4096):
                pass
            return False
        if cmd in (c["shell_no_echo"] or []):
            # The device swallows this command: no echo, no effect.
            while self.conn.recv(4096):
                pass
            return False
        echo = {"upper": line.upper(), "lower": line.lower(), "none": b""}.get(c["shell_echo"], line)
        if c["shell_echo"] != "none":
            self.send(echo + b"\r\n")
        key = cmd.strip()
        if c["shell_endless_token"] == "answer":
            self.endless_token()
            return False
        answers = c["shell_answers"] or {}
        if cmd in answers or key in answers:
            self.send(answers.get(cmd, answers.get(key)))
        elif key == "reboot":
            self.dev.reboot()
            return False
        else:
            self.send(self.answer(c, key))
        self.send(c["shell_prompt"])
        return True

    def endless_token(self):
        """shell_endless_token: one word that never ends, as fast as the
        program reads, until it gives up and closes."""
        self.dev.log("shell_endless_token")
        chunk = b"x" * 4096
        sent = 0
        try:
            while True:
                self.conn.sendall(chunk)
                sent += len(chunk)
        except OSError:
            pass
        self.dev.log("shell_endless_token_end", bytes=sent)

    def answer(self, c, cmd):
        words = cmd.split()
        if cmd == "msg tstftp":
            return c["tstftp_answer"] + "\r\n"
        if cmd == "msg stats0":
            st = c["stats"]
            if isinstance(st, str):
                return st
            return "rxCnt %s txCnt %s err %s\r\n" % (st.get("rx", 0), st.get("tx", 0), st.get("err", 0))
        if cmd == "msg ver":
            return "KOVEN electronic GmbH\r\nVarimesh PC-Server %s\r\n" % c["version"]
        if cmd == "ver":
            return ("\r\nVarimesh-device SC143 IPC@CHIP\r\n"
                    "@CHIP-RTOS version %s\r\n"
                    "Serial number %s\r\n" % (c["rtos_version"], c["serial"]))
        if cmd == "msg listftp":
            return self.listftp(c)
        if words and words[0].lower() == "dir":
            return self.dir(c, cmd[3:].strip())
        return "Bad command or file name\r\n"

    def listftp(self, c):
        entries = c["listftp"]
        lines = []
        if entries is None:
            wsroot = os.path.join(self.dev.state.root, "ws-ftp")
            entries = []
            if os.path.isdir(wsroot):
                entries = [{"name": n, "dir": d, "size": s, "mtime": m} for n, d, s, m in dir_entries(wsroot)]
        for e in entries:
            if isinstance(e, str):
                lines.append(e)
            else:
                lines.append(list_line(e["name"], e.get("dir", False), e.get("size", 0),
                                       e.get("mtime", time.time()), 49))
        return "".join(l + "\r\n" for l in lines)

    def dir(self, c, arg):
        """DOS-style "dir": the entry text from column 34 is NAME SIZE DATE TIME."""
        pattern = arg.replace("/", "\\")
        drive = "a"
        if len(pattern) >= 2 and pattern[1] == ":":
            drive, pattern = pattern[0].lower(), pattern[2:]
        pattern = pattern.lstrip("\\")
        parts = [p for p in pattern.split("\\") if p]
        shown = "%s:\\%s" % (drive.upper(), pattern)
        base = os.path.join(self.dev.state.fs, drive + ":")
        found = []
        if drive in c["drives"] and parts:
            d = base
            ok = True
            for p in parts[:-1]:
                match = [n for n in safe_listdir(d) if n.lower() == p.lower() and os.path.isdir(os.path.join(d, n))]
                if not match:
                    ok = False
                    break
                d = os.path.join(d, match[0])
            if ok:
                pat = parts[-1].lower()
                for n in sorted(safe_listdir(d)):
                    p = os.path.join(d, n)
                    if os.path.isfile(p) and fnmatch.fnmatchcase(n.lower(), pat):
                        found.append((n, os.path.getsize(p), os.path.getmtime(p)))
        out = "\r\n Directory of %s\r\n\r\n" % shown
        if not found:
            return out + "File not found\r\n"
        total = 0
        for n, size, mtime in found:
            stem, _, ext = n.partition(".")
            tm = time.localtime(mtime)
            head = "%-8s %-3s %10d" % (stem[:8].upper(), ext[:3].upper(), size)
            out += head.ljust(34) + "%s %d %02d.%02d.%04d %02d:%02d\r\n" % (
                n, size, tm.tm_mday, tm.tm_mon, tm.tm_year, tm.tm_hour, tm.tm_min)
            total += size
        return out + "%d files use %d bytes\r\n" % (len(found), total)


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def safe_listdir(d):
    try:
        return os.listdir(d)
    except OSError:
        return []


def in_lan(ip):
    parts = str(ip).split(".")
    return (len(parts) == 4 and parts[:3] == ["198", "18", "0"]
            and parts[3].isdigit() and 1 <= int(parts[3]) <= 254)


def listen(port, host="0.0.0.0"):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((host, port))
    s.listen(16)
    return s


def close_listener(s):
    # close() alone leaves the port bound while another thread sits in
    # accept(); shutdown() wakes that thread and frees the port.
    try:
        s.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    s.close()


def run(argv):
    r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode:
        sys.stderr.write("%s: %s\n" % (" ".join(argv), r.stdout.decode(errors="replace")))
    return r.returncode


# ----------------------------------------------------------------------------
# FTP (pyftpdlib), for the device and for the workstation


# FAT drives find a name whatever its case; only ASCII letters fold.
FAT_FOLD = {c: c + 32 for c in range(ord("A"), ord("Z") + 1)}


def fat_path(root, path):
    """`path` below `root` with every part that is not there as written
    replaced by the entry of its directory that differs only in case (the
    file keeps the case of its first name)."""
    rel = os.path.relpath(path, root)
    if rel == "." or rel.startswith(".."):
        return path
    real = root
    for part in rel.split(os.sep):
        candidate = os.path.join(real, part)
        if not os.path.lexists(candidate):
            folded = part.translate(FAT_FOLD)
            for name in safe_listdir(real):
                if name.translate(FAT_FOLD) == folded:
                    candidate = os.path.join(real, name)
                    break
        real = candidate
    return real


def make_ftp_server(cfg_get, root, log, host, column, drives_of=None, users_of=None,
                    generation_of=None):
    from pyftpdlib.authorizers import DummyAuthorizer, AuthenticationFailed
    from pyftpdlib.filesystems import AbstractedFS
    from pyftpdlib.handlers import FTPHandler, DTPHandler, ActiveDTP
    from pyftpdlib.servers import FTPServer

    class Authorizer(DummyAuthorizer):
        def validate_authentication(self, username, password, handler):
            users = users_of(cfg_get())
            if users is None or users.get(username) != password:
                raise AuthenticationFailed("Login incorrect.")

        def has_user(self, username):
            return True

        def get_home_dir(self, username):
            return root

        def has_perm(self, username, perm, path=None):
            return True

        def get_perms(self, username):
            return "elradfmwMT"

        def get_msg_login(self, username):
            return "User logged in."

        def get_msg_quit(self, username):
            return "Goodbye."

    class FS(AbstractedFS):
        """The device's drives "/a:", "/b:", "/d:"; a drive the configuration
        does not name is not there, whatever the disk holds."""

        def _absent(self, path):
            if drives_of is None:
                return False
            rel = os.path.relpath(path, root)
            if rel == "." or rel.startswith(".."):
                return False
            top = rel.split(os.sep)[0]
            return not (len(top) == 2 and top[1] == ":" and top[0] in drives_of(cfg_get()))

        def _check(self, path):
            if self._absent(path):
                raise OSError(errno.ENOENT, "No such file or directory")

        def ftp2fs(self, ftppath):
            # ftp_fat: the drives are FAT, as the devices' SD card, USB
            # storage and drive A are.
            path = AbstractedFS.ftp2fs(self, ftppath)
            return fat_path(root, path) if cfg_get().get("ftp_fat") else path

        def chdir(self, path):
            self._check(path)
            return AbstractedFS.chdir(self, path)

        def isdir(self, path):
            return not self._absent(path) and AbstractedFS.isdir(self, path)

        def isfile(self, path):
            return not self._absent(path) and AbstractedFS.isfile(self, path)

        def lstat(self, path):
            self._check(path)
            return AbstractedFS.lstat(self, path)

        def stat(self, path):
            self._check(path)
            return AbstractedFS.stat(self, path)

        def open(self, filename, mode):
            self._check(filename)
            return AbstractedFS.open(self, filename, mode)

        def mkdir(self, path):
            self._check(path)
            return AbstractedFS.mkdir(self, path)

        def listdir(self, path):
            self._check(path)
            names = AbstractedFS.listdir(self, path)
            return [n for n in names if not self._absent(os.path.join(path, n))]

        def format_list(self, basedir, listing, ignore_err=True):
            # Like the devices' own server, "ftp_list_dots" lists "." and ".."
            # first in every directory below the root.
            if cfg_get().get("ftp_list_dots") and os.path.realpath(basedir) != os.path.realpath(root):
                listing = [".", ".."] + list(listing)
            msdos = cfg_get().get("ftp_list_style") == "msdos"
            for n in listing:
                p = os.path.join(basedir, n)
                try:
                    st = os.stat(p)
                except OSError:
                    continue
                if msdos:
                    line = msdos_line(n, os.path.isdir(p), st.st_size, st.st_mtime)
                else:
                    line = list_line(n, os.path.isdir(p), st.st_size, st.st_mtime,
                                     int(cfg_get().get("ftp_list_column", column)))
                yield (line + "\r\n").encode("latin-1", "replace")

    # ftp_break_times: only that many transfers break, counted from the last
    # change of the configuration (its load generation).
    breaks = {"generation": None, "count": 0}
    corruptions = {"generation": None, "count": 0}

    def counted(state, times):
        generation = generation_of() if generation_of else None
        if state["generation"] != generation:
            state.update(generation=generation, count=0)
        if state["count"] >= times:
            return False
        state["count"] += 1
        return True

    def counted_break(limit, times):
        return limit if counted(breaks, times) else None

    # ftp_gone_after: once it happened, the FTP server is gone (the device was
    # switched off or its cable pulled) until the configuration changes.
    gone = {"generation": None}

    def is_gone():
        return gone["generation"] is not None and gone["generation"] == (
            generation_of() if generation_of else None)

    def go_away(handler, why):
        if cfg_get().get("ftp_gone_after") != why:
            return False
        gone["generation"] = generation_of() if generation_of else None
        log("ftp_gone", after=why)
        handler.close()
        return True

    def corrupt_stored(file):
        """ftp_stor_corrupt_at: a stored file gets that byte inverted (a card
        that writes wrongly while the transfer itself went well)."""
        c = cfg_get()
        at = c.get("ftp_stor_corrupt_at")
        if at is None:
            return
        times = c.get("ftp_stor_corrupt_times")
        if times is not None and not counted(corruptions, int(times)):
            return
        at = int(at)
        with open(file, "r+b") as f:
            f.seek(0, os.SEEK_END)
            if f.tell() <= at:
                return
            f.seek(at)
            byte = f.read(1)
            f.seek(at)
            f.write(bytes([byte[0] ^ 0xFF]))
            f.flush()
            os.fsync(f.fileno())
        log("ftp_corrupted", at=at)

    class LateActiveDTP(ActiveDTP):
        """Active data connection opened only after "150" has been sent."""

        def handle_connect(self):
            self.del_channel()
            if self._idler is not None and not self._idler.cancelled:
                self._idler.cancel()
            if not self.cmd_channel.connected:
                return self.close()
            err = self.socket.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
            if err != 0:
                raise socket.error(err)
            handler = self.cmd_channel.dtp_handler(self.socket, self.cmd_channel)
            self.cmd_channel.data_channel = handler
            self.cmd_channel._on_dtp_connection()

    def trickle_send(channel, base_send, data, key):
        """ftp_trickle_ms (control), ftp_data_trickle_ms (data): one byte,
        then nothing until the pause is over."""
        delay = cfg_get().get(key) or 0
        if not delay:
            return base_send(channel, data)
        now = time.time()
        if now < getattr(channel, "_trickle_next", 0):
            time.sleep(0.002)  # the loop polls a writable socket at once
            return 0
        channel._trickle_next = now + delay / 1000.0
        return base_send(channel, data[:1])

    class EndlessProducer(object):
        """ftp_endless_data: a file or a listing that never ends."""

        def __init__(self, listing):
            if listing:
                line = list_line("ENDLESS%d.TXT", False, 1234, time.time(),
                                 int(cfg_get().get("ftp_list_column", column))) + "\r\n"
                self.block = "".join(line.replace("%d", "%06d" % i) for i in range(64)).encode("latin-1")
            else:
                self.block = bytes(range(256)) * 64

        def more(self):
            return self.block

    class DTP(DTPHandler):
        """Data channel that can break a transfer after a set number of bytes."""

        _aborting = False
        _stalled = False
        _limit_of = None  # (receive, limit) fixed at the start of a transfer

        def _stall(self):
            """ftp_stall_after: the data connection stays open and silent (and
            reads nothing), and no reply follows."""
            if not self._stalled:
                self._stalled = True
                log("ftp_stall", cmd=getattr(self, "cmd", None), bytes=self.get_transmitted_bytes())
                stalled_sockets.append(self.socket)
                self.del_channel()

        def _limit(self):
            if self._limit_of is None or self._limit_of[0] != self.receive:
                c = cfg_get()
                if self.receive:
                    limit = c.get("ftp_break_stor_after")
                elif self.file_obj is not None:  # a file is being sent: RETR
                    limit = c.get("ftp_break_retr_after")
                else:
                    limit = None
                if limit is not None and c.get("ftp_break_times") is not None:
                    limit = counted_break(limit, int(c["ftp_break_times"]))
                self._limit_of = (self.receive, limit)
            return self._limit_of[1]

        def use_sendfile(self):
            # sendfile() bypasses send(), where a broken, stalled or
            # trickling transfer is made
            c = cfg_get()
            if c.get("ftp_stall_after") is not None or c.get("ftp_data_trickle_ms"):
                return False
            return self._limit() is None and DTPHandler.use_sendfile(self)

        def _abort(self):
            if self._closed:
                return
            log("ftp_break", cmd=getattr(self, "cmd", None), bytes=self.get_transmitted_bytes())
            self._resp = ("426 Connection closed; transfer aborted.", lambda *a, **k: None)
            self.transfer_finished = False
            self.close()
            go_away(self.cmd_channel, "break")

        def send(self, data):
            stall = cfg_get().get("ftp_stall_after")
            if stall is not None:
                room = int(stall) - self.tot_bytes_sent
                if room <= 0:
                    self._stall()
                    return 0
                data = data[:room]
            limit = self._limit()
            if limit is not None:
                room = int(limit) - self.tot_bytes_sent
                if room <= 0:
                    if not self._aborting:
                        self._aborting = True
                        self.ioloop.call_later(0, self._abort)
                    return 0
                data = data[:room]
            return trickle_send(self, DTPHandler.send, data, "ftp_data_trickle_ms")

        def handle_read(self):
            stall = cfg_get().get("ftp_stall_after")
            if stall is not None and self.receive and self.tot_bytes_received >= int(stall):
                return self._stall()
            limit = self._limit()
            if limit is None:
                return DTPHandler.handle_read(self)
            try:
                chunk = self.recv(self.ac_in_buffer_size)
            except OSError:
                return self.handle_error()
            if not chunk:
                self.transfer_finished = True
                return
            room = int(limit) - self.tot_bytes_received
            self.tot_bytes_received += len(chunk)
            if room > 0:
                self.file_obj.write(chunk[:room])
            if self.tot_bytes_received >= int(limit):
                self._abort()

        handle_read_event = handle_read

    class Handler(FTPHandler):
        banner = "Varimesh FTP server ready."
        dtp_handler = DTP
        permit_foreign_addresses = False
        timeout = 300
        _late_port = None

        def decode(self, data):
            return data.decode("latin-1")

        def push(self, s):
            import asynchat
            asynchat.async_chat.push(self, s.encode("latin-1", "replace"))

        def send(self, data):
            return trickle_send(self, FTPHandler.send, data, "ftp_trickle_ms")

        def endless_reply(self, first, preliminary):
            """ftp_endless_reply / ftp_endless_1xx: a multi-line reply whose
            last line never comes, or 1xx replies without end."""
            log("ftp_endless", kind="1xx" if preliminary else "multiline", cmd=first)
            line = "150 Still working.\r\n" if preliminary else "250-And one more line of this reply.\r\n"
            block = line * 64
            if not preliminary:
                self.push("250-%s\r\n" % first)

            def pump():
                if not self.connected:
                    return
                if len(self.producer_fifo) < 8:
                    self.push(block)
                self.ioloop.call_later(0.002, pump)
            pump()

        def handle(self):
            log("tcp_accept", port=21, peer="%s:%d" % (self.remote_ip, self.remote_port))
            if is_gone():
                return self.close()
            if cfg_get().get("ftp_endless_reply") == "GREETING":
                return self.endless_reply("GREETING", False)
            delay = cfg_get().get("ftp_greeting_delay_ms") or 0
            if delay:
                self.ioloop.call_later(delay / 1000.0, FTPHandler.handle, self)
            else:
                FTPHandler.handle(self)

        def close(self):
            if not self._closed and self.remote_ip:
                log("tcp_close", port=21, peer="%s:%d" % (self.remote_ip, self.remote_port))
            FTPHandler.close(self)

        def pre_process_command(self, line, cmd, arg):
            log("ftp_cmd", cmd=cmd, arg=arg, line=line)
            if is_gone():
                return self.close()
            # ftp_replies: a command answered with a fixed reply instead of
            # being carried out; after a 421 the server closes the connection.
            c = cfg_get()
            if cmd in (c.get("ftp_lose_reply") or []):
                # ftp_lose_reply: the command is carried out, but its reply
                # never arrives: the control connection drops instead.
                self._lose_reply = True
                FTPHandler.pre_process_command(self, line, cmd, arg)
                self._lose_reply = False
                if not go_away(self, cmd):
                    self.close()
                return None
            if cmd in (c.get("ftp_silent") or []):
                # ftp_silent: the command is taken and never answered.
                log("ftp_silent", cmd=cmd)
                return None
            if c.get("ftp_endless_reply") == cmd:
                return self.endless_reply(cmd, False)
            if cmd in (c.get("ftp_endless_data") or []) and cmd in ("RETR", "LIST", "NLST"):
                log("ftp_endless", kind="data", cmd=cmd)
                self.push_dtp_data(EndlessProducer(cmd != "RETR"), isproducer=True, cmd=cmd)
                return None
            reply = (c.get("ftp_replies") or {}).get(cmd)
            if reply:
                self.respond(reply)
                if reply.startswith("421"):
                    self.close_when_done()
                return None
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        def respond(self, resp, logfun=None):
            if getattr(self, "_lose_reply", False):
                log("ftp_reply_lost", reply=resp)
                return None
            if resp.startswith("226") and cfg_get().get("ftp_endless_1xx"):
                # ftp_endless_1xx: the transfer is done, but instead of its
                # 226 come 1xx replies without end.
                return self.endless_reply("226", True)
            log("ftp_reply", reply=resp)
            return FTPHandler.respond(self, resp)

        def _vpath(self, fsname):
            try:
                return self.fs.fs2ftp(fsname)
            except Exception:
                return fsname

        def on_file_received(self, file):
            corrupt_stored(file)
            log("ftp_stored", path=self._vpath(file), size=os.path.getsize(file), complete=True)

        def on_incomplete_file_received(self, file):
            size = os.path.getsize(file) if os.path.exists(file) else 0
            log("ftp_stored", path=self._vpath(file), size=size, complete=False)

        def on_file_sent(self, file):
            log("ftp_sent", path=self._vpath(file), complete=True)

        def on_incomplete_file_sent(self, file):
            log("ftp_sent", path=self._vpath(file), complete=False)

        def intrude(self, line):
            """ftp_intruder_ip: another host of the LAN connects to the port
            the client announced before the server does, offers a forged
            listing or file and takes whatever an upload would send."""
            intruder = cfg_get().get("ftp_intruder_ip")
            if not intruder or not in_lan(intruder):
                return
            try:
                a = [int(x) for x in line.split(",")]
                target = ("%d.%d.%d.%d" % tuple(a[:4]), a[4] * 256 + a[5])
            except (ValueError, TypeError, IndexError):
                return
            run(["ip", "addr", "replace", intruder + "/32", "dev", "eth0"])
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            try:
                s.bind((intruder, 0))
                s.settimeout(3)
                s.connect(target)
            except OSError as err:
                log("ftp_intruder", connected=False, error=str(err))
                s.close()
                return
            log("ftp_intruder", connected=True, port=target[1])
            forged = (list_line("FORGED.TXT", False, 6, time.time(),
                                int(cfg_get().get("ftp_list_column", column))) + "\r\n").encode("latin-1")

            def serve():
                received = 0
                try:
                    s.sendall(forged)
                    s.shutdown(socket.SHUT_WR)
                    while True:
                        data = s.recv(65536)
                        if not data:
                            break
                        received += len(data)
                except OSError:
                    pass
                s.close()
                log("ftp_intruder_done", received=received)
            threading.Thread(target=serve, daemon=True).start()

        def reset_data_connection(self, cmd, ip, port):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            try:
                s.bind((self.socket.getsockname()[0], 0))
                s.settimeout(3)
                s.connect((ip, port))
                # Linger 0: close() sends a reset instead of an orderly end.
                s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                log("ftp_active_reset", cmd=cmd, port=port)
            except OSError as err:
                log("ftp_active_reset", cmd=cmd, port=port, error=str(err))
            s.close()

        def ftp_PORT(self, line):
            self.intrude(line)
            if not cfg_get().get("ftp_active_150_first"):
                self._late_port = None
                return FTPHandler.ftp_PORT(self, line)
            try:
                a = [int(x) for x in line.split(",")]
                if len(a) != 6 or not all(0 <= x <= 255 for x in a):
                    raise ValueError
            except ValueError:
                self.respond("501 Invalid PORT format.")
                return
            ip = "%d.%d.%d.%d" % tuple(a[:4])
            if ip != self.remote_ip:
                self.respond("501 Rejected data connection to foreign address %s." % ip)
                return
            self._shutdown_connecting_dtp()
            if self.data_channel is not None:
                self.data_channel.close()
                self.data_channel = None
            self._late_port = (ip, a[4] * 256 + a[5])
            self.respond("200 PORT command successful.")

        def ftp_PASV(self, line):
            self._late_port = None
            # ftp_pasv_address: the 227 reply names this host instead of ours
            # (a client must open its data connection to the server it talks to).
            self.masquerade_address = cfg_get().get("ftp_pasv_address")
            return FTPHandler.ftp_PASV(self, line)

        def ftp_FEAT(self, line):
            # ftp_mlsd false: a server without MLSD (as vsftpd, or IIS in its
            # MS-DOS style): FEAT does not name MLST, and MLSD is unknown.
            if cfg_get().get("ftp_mlsd", True):
                return FTPHandler.ftp_FEAT(self, line)
            self.push("211-Features supported:\r\n EPRT\r\n EPSV\r\n MDTM\r\n"
                      " REST STREAM\r\n SIZE\r\n UTF8\r\n")
            self.respond("211 End FEAT.")

        def ftp_MLSD(self, path):
            if not cfg_get().get("ftp_mlsd", True):
                self.respond('500 Command "MLSD" not understood.')
                return
            return FTPHandler.ftp_MLSD(self, path)

        def ftp_NLST(self, path):
            try:
                if self.fs.isdir(path):
                    listing = sorted(self.fs.listdir(path))
                else:
                    self.fs.lstat(path)
                    listing = [os.path.basename(path)]
            except OSError as err:
                self.respond("550 %s." % err.strerror)
                return
            data = "".join(n + "\r\n" for n in listing).encode("latin-1", "replace")
            self.push_dtp_data(data, cmd="NLST")
            return path

        def process_command(self, cmd, *args, **kwargs):
            FTPHandler.process_command(self, cmd, *args, **kwargs)
            if (self._late_port and cmd in ("LIST", "NLST", "RETR", "STOR", "APPE", "STOU")
                    and (self._out_dtp_queue is not None or self._in_dtp_queue is not None)):
                ip, port = self._late_port
                self._late_port = None
                # ftp_active_never_connect (with ftp_active_150_first): the
                # 150 goes out but the data connection never comes.
                if cfg_get().get("ftp_active_never_connect"):
                    log("ftp_active_never_connect", cmd=cmd)
                    return
                # ftp_active_reset (with ftp_active_150_first): the data
                # connection comes from the server's own address and is reset
                # at once, before the client can take it.
                if cfg_get().get("ftp_active_reset"):
                    self.reset_data_connection(cmd, ip, port)
                    return
                self._dtp_connector = LateActiveDTP(ip, port, self)

    # Data sockets of stalled transfers, kept open (and silent) until the
    # client gives up.
    stalled_sockets = []

    Handler.authorizer = Authorizer()
    Handler.abstracted_fs = FS
    import logging
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)
    server = FTPServer((host, 21), Handler)
    server.max_cons = 64
    return server


def ftp_child(state):
    cfg = Config(state.config, DEFAULTS)
    log = Log(state.log, state.name)
    server = make_ftp_server(
        cfg.get, state.fs, log, "0.0.0.0", 55,
        drives_of=lambda c: c["drives"],
        users_of=lambda c: None if c["ftp_login"] == "refuse" else {c["ftp_user"]: c["ftp_password"]},
        generation_of=lambda: read_text(state.runfile(".gen")))
    atomic_write(state.runfile(".ftp-ready"), str(os.getpid()))
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    parent = os.getppid()

    def orphaned():
        # PR_SET_PDEATHSIG would fire when the spawning *thread* ends (a
        # reboot thread does), so watch the parent process instead.
        if os.getppid() != parent:
            sys.exit(0)
    server.ioloop.call_every(1.0, orphaned)
    server.serve_forever(timeout=0.5)


WS_DEFAULTS = {"users": {}, "files": {}, "ftp_list_column": 49,
               "ftp_list_style": "unix", "ftp_mlsd": True,
               "ftp_active_150_first": False, "ftp_break_retr_after": None,
               "ftp_break_stor_after": None, "ftp_greeting_delay_ms": 0}


def workstation(state_root, addr):
    """The workstation's own FTP server, on the workstation address."""
    state = State(state_root, "ws-ftp")
    state.config = os.path.join(state.root, "ws-ftp.json")
    cfg = Config(state.config, WS_DEFAULTS)
    root = os.path.join(state.root, "ws-ftp")
    if not os.path.exists(state.runfile(".fs-done")):
        os.makedirs(root, exist_ok=True)
        populate_tree(root, cfg.get()["files"])
        open(state.runfile(".fs-done"), "w").close()
    log = Log(state.log, "ws-ftp")
    server = make_ftp_server(cfg.get, root, log, addr, 49,
                             users_of=lambda c: dict(c["users"]))
    atomic_write(state.runfile(".ready"), json.dumps({"pid": os.getpid(), "ip": addr}))
    log("ready", ip=addr)
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    server.serve_forever(timeout=0.5)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--state", required=True, help="state directory of the LAN")
    ap.add_argument("--name", help="device name (devices/<name>.json)")
    ap.add_argument("--iface", default="eth0", help="the device's interface (taken down on reboot)")
    ap.add_argument("--workstation", action="store_true", help="run the workstation FTP server")
    ap.add_argument("--addr", default="198.18.0.1", help="workstation address (with --workstation)")
    ap.add_argument("--ftp-child", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.workstation:
        return workstation(a.state, a.addr)
    if not a.name:
        ap.error("--name is required")
    state = State(a.state, a.name)
    if a.ftp_child:
        return ftp_child(state)
    dev = Device(state, a.iface)
    signal.signal(signal.SIGTERM, lambda *x: dev.stop.set())
    signal.signal(signal.SIGINT, lambda *x: dev.stop.set())
    dev.main()


if __name__ == "__main__":
    main()
