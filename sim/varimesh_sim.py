#!/usr/bin/python3
"""Simulated Varimesh-device (and workstation FTP server) for tests and the demo.

One process per device, started as root inside the device's own network
namespace by tests/lan/lan.  It offers the three services a device has:

  UDP 8001  search answers and the network configuration command (5)
  TCP 23    the command shell (log-in, echo, queries, reboot)
  TCP 21    the FTP server (sim/sim_ftp.py on pyftpdlib, run in a child
            process so that it can be stopped, restarted or switched off
            without touching the rest)

Behaviour comes from the device's JSON file in the state directory
(devices/<name>.json); it is re-read on every datagram, connection and
command, so a test changes a device by rewriting that file.  Everything the
device receives is appended to logs/<name>.jsonl, one JSON object a line.

See sim/README.md for every configuration key and fault mode.
"""

import argparse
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

from sim_common import in_lan, list_line, next_address, run, safe_listdir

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
    "clone_addresses": 0,
    "garbage_datagrams": [],
    "cmd5_outcome": 1,
    "cmd5_apply": True,
    "cmd5_match": "word9",
    "cmd5_raw": None,
    "cmd5_delay_ms": 0,
    "cmd5_garbage_datagrams": [],
    # Answers (search and command 5) go to the request's source port instead
    # of 8003, as some firmware does.
    "udp_reply_to_source": False,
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
    "shell_password_echo": "stars",
    "shell_no_echo": [],
    "shell_answers": {},
    "shell_prompt": "A:\\>",
    "shell_byte_delay_ms": 0,
    "shell_reset_at": None,
    "tstftp_answer": "A:\\>FTP 1",
    "tstftp_connect": False,
    "tstftp_hold_ms": 300,
    "tstftp_timeout_ms": 2000,
    "ftp_server_ip": "198.18.0.1",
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


def clone_addresses(cfg):
    """The device's own address and the clone_addresses after it."""
    return [cfg["ip"]] + [next_address(cfg["ip"], k)
                          for k in range(1, int(cfg.get("clone_addresses") or 0) + 1)]


def default_chip_ini(cfg):
    drives = "".join(d for d in cfg.get("drives", ["a"]) if d in ("b", "d"))
    return (
        "; CHIP.INI of {name}\r\n"
        "[DEVICE]\r\nNAME={name}\r\n\r\n"
        "[IP]\r\nADDRESS={ip}\r\nNETMASK={netmask}\r\nGATEWAY={gateway}\r\nDHCP={dhcp}\r\n\r\n"
        "[MY_FTP]\r\nFTP_SERVER_IP={ftp_server_ip}\r\nFTP_USER=cnc\r\nFTP_PASSWORD=cnc\r\nFTP_NOOP_TIME=30\r\n\r\n"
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


# The queue of connections a device's listener holds before it accepts them.
DEVICE_BACKLOG = 16


def devices_answered(cfg):
    """How many devices this process answers for: itself and its search
    clones. Its listeners hold a device's queue for each of them, as that many
    devices would, or a hall of clones probed at once overflows one device's
    queue and its connects wait for SYN retries."""
    return 1 + max(0, int(cfg.get("search_clones") or 0))


def listen(port, host="0.0.0.0", devices=1):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((host, port))
    s.listen(DEVICE_BACKLOG * devices)
    return s


def close_listener(s):
    # close() alone leaves the port bound while another thread sits in
    # accept(); shutdown() wakes that thread and frees the port.
    try:
        s.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    s.close()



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
            self.shell_sock = listen(23, devices=devices_answered(self.cfg.get()))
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
        reply_to = (peer[0], peer[1] if c.get("udp_reply_to_source") else 8003)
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
            # clone_addresses: the device also holds the N addresses after its
            # own, and its clones take its addresses in turn (shell and FTP
            # answer on every one of them).
            addresses = clone_addresses(c)
            for k in range(1, int(c["search_clones"] or 0) + 1):
                clone = dict(c, serial="%X" % (int(str(c["serial"]), 16) + k),
                             name="%s-%d" % (c["name"], k), search_raw=None, search_hex=None,
                             ip=addresses[k % len(addresses)])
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

    # --- the device's own FTP client ------------------------------------------

    def chip_ini_ftp_server(self):
        """FTP_SERVER_IP of the CHIP.INI on drive A, as the device reads it."""
        try:
            with open(os.path.join(self.state.fs, "a:", "CHIP.INI"), "rb") as f:
                text = f.read().decode("latin-1")
        except OSError:
            return None
        for line in text.splitlines():
            key, _, value = line.partition("=")
            if key.strip().upper() == "FTP_SERVER_IP":
                return value.strip()
        return None

    def test_ftp_server(self, c):
        """tstftp_connect: "msg tstftp" connects to the FTP server CHIP.INI
        names and is a success only when that server greets with 220; the
        device stays logged in for tstftp_hold_ms, as a real log-in and NOOP
        take their time on the server. A server that is switched off costs
        the device's client up to tstftp_timeout_ms."""
        server = self.chip_ini_ftp_server()
        if not server or not in_lan(server):
            self.log("tstftp", server=server or "", ok=False, reason="no server in the LAN")
            return False
        ok = False
        try:
            timeout = max(1, int(c["tstftp_timeout_ms"])) / 1000.0
            with socket.create_connection((server, 21), timeout=timeout) as conn:
                conn.settimeout(timeout)
                greeting = conn.recv(512)
                ok = greeting.startswith(b"220")
                if ok:
                    conn.sendall(b"USER cnc\r\n")
                    time.sleep(max(0, int(c["tstftp_hold_ms"])) / 1000.0)
                    conn.sendall(b"QUIT\r\n")
                    conn.recv(512)
        except OSError as e:
            self.log("tstftp", server=server, ok=False, reason=repr(e))
            return False
        self.log("tstftp", server=server, ok=ok, greeting=esc(greeting[:80]))
        return ok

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
                self.log("warning", msg="new address outside the LAN kept off the interface", ip=p["ip"])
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
        # "clear": a shell that echoes the password as it came.
        echo = password if c["shell_password_echo"] == "clear" else b"*" * max(1, len(password))
        self.send(echo + b"\r\n")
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
            if c["tstftp_connect"]:
                return "A:\\>FTP %d\r\n" % (1 if self.dev.test_ftp_server(c) else 0)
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


def ftp_child(state):
    from sim_ftp import make_ftp_server  # pyftpdlib: only the FTP processes need it
    cfg = Config(state.config, DEFAULTS)
    log = Log(state.log, state.name)
    server = make_ftp_server(
        cfg.get, state.fs, log, "0.0.0.0", 55,
        drives_of=lambda c: c["drives"],
        users_of=lambda c: None if c["ftp_login"] == "refuse" else {c["ftp_user"]: c["ftp_password"]},
        generation_of=lambda: read_text(state.runfile(".gen")),
        devices=devices_answered(cfg.get()))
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
    from sim_ftp import make_ftp_server
    server = make_ftp_server(cfg.get, root, log, addr, 49,
                             users_of=lambda c: dict(c["users"]))
    atomic_write(state.runfile(".ready"), json.dumps({"pid": os.getpid(), "ip": addr}))
    log("ready", ip=addr)
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    server.serve_forever(timeout=0.5)


def shared_ftp(state_root, name, addr, clients):
    """An FTP server the devices of a hall share (their CHIP.INI names it),
    taking `clients` clients at a time: one more is greeted with 421 and
    closed, as a small server does. Only the greeting and the end of the
    session matter to the devices' own test."""
    state = State(state_root, name)
    log = Log(state.log, name)
    lock = threading.Lock()
    active = [0]

    def session(conn, peer):
        try:
            conn.settimeout(30)
            conn.sendall(b"220 Hall FTP server ready\r\n")
            buf = b""
            while True:
                data = conn.recv(1024)
                if not data:
                    break
                buf += data
                while b"\n" in buf:
                    line, _, buf = buf.partition(b"\n")
                    word = line.strip().split(b" ")[0].upper()
                    if word == b"QUIT":
                        conn.sendall(b"221 Bye\r\n")
                        return
                    conn.sendall(b"331 Password required\r\n" if word == b"USER"
                                 else b"500 Not here\r\n")
        except OSError:
            pass
        finally:
            with lock:
                active[0] -= 1
            log("shared_close", peer=peer)
            conn.close()

    lsock = listen(21, addr)
    atomic_write(state.runfile(".ready"), json.dumps({"pid": os.getpid(), "ip": addr}))
    log("ready", ip=addr, clients=clients)
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    while True:
        conn, peer = lsock.accept()
        peer = "%s:%d" % peer
        with lock:
            admitted = active[0] < clients
            if admitted:
                active[0] += 1
            at_once = active[0]
        if not admitted:
            log("shared_refused", peer=peer)
            try:
                conn.sendall(b"421 Too many users, try later\r\n")
            except OSError:
                pass
            conn.close()
            continue
        log("shared_accept", peer=peer, at_once=at_once)
        threading.Thread(target=session, args=(conn, peer), daemon=True).start()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--state", required=True, help="state directory of the LAN")
    ap.add_argument("--name", help="device name (devices/<name>.json)")
    ap.add_argument("--iface", default="eth0", help="the device's interface (taken down on reboot)")
    ap.add_argument("--workstation", action="store_true", help="run the workstation FTP server")
    ap.add_argument("--addr", default="198.18.0.1", help="workstation address (with --workstation)")
    ap.add_argument("--ftp-child", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--shared-ftp", metavar="ADDR",
                    help="run a shared FTP server at ADDR (with --name and --clients)")
    ap.add_argument("--clients", type=int, default=1, help="clients at a time (with --shared-ftp)")
    a = ap.parse_args()
    if a.workstation:
        return workstation(a.state, a.addr)
    if a.shared_ftp:
        return shared_ftp(a.state, a.name or "shared-ftp", a.shared_ftp, max(1, a.clients))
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
