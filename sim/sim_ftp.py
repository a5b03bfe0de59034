"""The FTP server of a simulated device and of the workstation (pyftpdlib).

One class per concern, each reading the live configuration on every use:

  Site            what one server serves: its root, configuration, log, users
  Authorizer      the log-in against the configured users
  ListingStyles   LIST lines: the name at a column (device 55, workstation
                  49), the MS-DOS style of IIS, "." and ".." first
  DriveFS         the device's drives "/a:", "/b:", "/d:" (only those
                  configured) and, with ftp_fat, FAT's case-blind names
  DeviceCommands  the commands as the devices' server answers them: 8-bit
                  text, "150" before the active connection, PASV, FEAT/MLSD,
                  NLST, and the traffic log
  FaultModes      the faults that outlive one connection: counted breaks and
                  corruptions, a server gone, stalled sockets, trickling
  FaultyDTP       a data connection that breaks, stalls or trickles
  FaultyHandler   the control connection's faults: fixed, lost, silent and
                  endless replies, an intruder, a connection that never comes

sim/README.md lists every configuration key.
"""

import asynchat
import errno
import logging
import os
import socket
import struct
import threading
import time

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import ActiveDTP, DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

from sim_common import in_lan, list_line, msdos_line, run, safe_listdir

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


class Site:
    """What one server serves. drives_of(cfg): the drive letters present (None:
    the workstation, no drives); users_of(cfg): user -> password, None refuses
    every log-in; generation_of(): the configuration's load count, which
    restarts the counted faults."""

    def __init__(self, cfg_get, root, log, column, drives_of=None, users_of=None,
                 generation_of=None):
        self.cfg = cfg_get
        self.root = root
        self.log = log
        self.default_column = column
        self.drives_of = drives_of
        self.users_of = users_of
        self.generation_of = generation_of

    def column(self):
        return int(self.cfg().get("ftp_list_column", self.default_column))

    def generation(self):
        return self.generation_of() if self.generation_of else None


class Authorizer(DummyAuthorizer):
    def __init__(self, site):
        DummyAuthorizer.__init__(self)
        self.site = site

    def validate_authentication(self, username, password, handler):
        users = self.site.users_of(self.site.cfg())
        if users is None or users.get(username) != password:
            raise AuthenticationFailed("Login incorrect.")

    def has_user(self, username):
        return True

    def get_home_dir(self, username):
        return self.site.root

    def has_perm(self, username, perm, path=None):
        return True

    def get_perms(self, username):
        return "elradfmwMT"

    def get_msg_login(self, username):
        return "User logged in."

    def get_msg_quit(self, username):
        return "Goodbye."


class ListingStyles(AbstractedFS):
    """LIST lines: the name at the configured column, or (ftp_list_style
    "msdos") as IIS writes them; ftp_list_dots lists "." and ".." first in
    every directory below the root, as the devices' own server does."""

    @property
    def site(self):
        return self.cmd_channel.site

    def format_list(self, basedir, listing, ignore_err=True):
        c = self.site.cfg()
        if c.get("ftp_list_dots") and os.path.realpath(basedir) != os.path.realpath(self.site.root):
            listing = [".", ".."] + list(listing)
        msdos = c.get("ftp_list_style") == "msdos"
        for n in listing:
            p = os.path.join(basedir, n)
            try:
                st = os.stat(p)
            except OSError:
                continue
            if msdos:
                line = msdos_line(n, os.path.isdir(p), st.st_size, st.st_mtime)
            else:
                line = list_line(n, os.path.isdir(p), st.st_size, st.st_mtime, self.site.column())
            yield (line + "\r\n").encode("latin-1", "replace")


class DriveFS(ListingStyles):
    """The device's drives "/a:", "/b:", "/d:"; a drive the configuration
    does not name is not there, whatever the disk holds. With ftp_fat the
    drives are FAT, as the devices' SD card, USB storage and drive A are."""

    def _absent(self, path):
        if self.site.drives_of is None:
            return False
        rel = os.path.relpath(path, self.site.root)
        if rel == "." or rel.startswith(".."):
            return False
        top = rel.split(os.sep)[0]
        return not (len(top) == 2 and top[1] == ":"
                    and top[0] in self.site.drives_of(self.site.cfg()))

    def _check(self, path):
        if self._absent(path):
            raise OSError(errno.ENOENT, "No such file or directory")

    def ftp2fs(self, ftppath):
        path = AbstractedFS.ftp2fs(self, ftppath)
        c = self.site.cfg()
        # A Windows server (ftp_windows) finds names whatever their case too.
        return fat_path(self.site.root, path) if c.get("ftp_fat") or c.get("ftp_windows") else path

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


class DeviceCommands(FTPHandler):
    """The commands as the devices' server (and the workstation's) answers
    them, each command and reply in the traffic log."""

    banner = "Varimesh FTP server ready."
    permit_foreign_addresses = False
    timeout = 300
    _late_port = None

    # The devices speak 8-bit: every byte is one character.
    def decode(self, data):
        return data.decode("latin-1")

    def push(self, s):
        asynchat.async_chat.push(self, s.encode("latin-1", "replace"))

    def handle(self):
        self.site.log("tcp_accept", port=21, peer="%s:%d" % (self.remote_ip, self.remote_port))
        self.greet()

    def greet(self):
        delay = self.site.cfg().get("ftp_greeting_delay_ms") or 0
        if delay:
            self.ioloop.call_later(delay / 1000.0, FTPHandler.handle, self)
        else:
            FTPHandler.handle(self)

    def close(self):
        if not self._closed and self.remote_ip:
            self.site.log("tcp_close", port=21, peer="%s:%d" % (self.remote_ip, self.remote_port))
        FTPHandler.close(self)

    def pre_process_command(self, line, cmd, arg):
        self.site.log("ftp_cmd", cmd=cmd, arg=arg, line=line)
        return self.carry_out(line, cmd, arg)

    def carry_out(self, line, cmd, arg):
        return FTPHandler.pre_process_command(self, line, cmd, arg)

    def respond(self, resp, logfun=None):
        self.site.log("ftp_reply", reply=resp)
        return FTPHandler.respond(self, resp)

    def _vpath(self, fsname):
        try:
            return self.fs.fs2ftp(fsname)
        except Exception:
            return fsname

    def on_file_received(self, file):
        self.site.log("ftp_stored", path=self._vpath(file), size=os.path.getsize(file), complete=True)

    def on_incomplete_file_received(self, file):
        size = os.path.getsize(file) if os.path.exists(file) else 0
        self.site.log("ftp_stored", path=self._vpath(file), size=size, complete=False)

    def on_file_sent(self, file):
        self.site.log("ftp_sent", path=self._vpath(file), complete=True)

    def on_incomplete_file_sent(self, file):
        self.site.log("ftp_sent", path=self._vpath(file), complete=False)

    def ftp_PORT(self, line):
        # ftp_active_150_first: the reply 150 goes out before the server
        # connects to the client's port (pyftpdlib connects first).
        if not self.site.cfg().get("ftp_active_150_first"):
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
        # ftp_pasv_refused: the 227 names a port where nothing listens, so
        # the client's data connection is refused (a firewall in between).
        if self.site.cfg().get("ftp_pasv_refused"):
            closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            closed.bind((self.socket.getsockname()[0], 0))
            ip, port = closed.getsockname()
            closed.close()
            self.respond("227 Entering passive mode (%s,%d,%d)." % (ip.replace(".", ","),
                                                                     port >> 8, port & 0xFF))
            return
        # ftp_pasv_address: the 227 reply names this host instead of ours
        # (a client must open its data connection to the server it talks to).
        self.masquerade_address = self.site.cfg().get("ftp_pasv_address")
        return FTPHandler.ftp_PASV(self, line)

    def ftp_SYST(self, line):
        # ftp_windows: a server on Windows (IIS, and others there) names it.
        if self.site.cfg().get("ftp_windows"):
            self.respond("215 Windows_NT")
            return
        return FTPHandler.ftp_SYST(self, line)

    def ftp_FEAT(self, line):
        # ftp_mlsd false: a server without MLSD (as vsftpd, or IIS in its
        # MS-DOS style): FEAT does not name MLST, and MLSD is unknown.
        if self.site.cfg().get("ftp_mlsd", True):
            return FTPHandler.ftp_FEAT(self, line)
        self.push("211-Features supported:\r\n EPRT\r\n EPSV\r\n MDTM\r\n"
                  " REST STREAM\r\n SIZE\r\n UTF8\r\n")
        self.respond("211 End FEAT.")

    def ftp_MLSD(self, path):
        if not self.site.cfg().get("ftp_mlsd", True):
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
            self.connect_late(cmd, ip, port)

    def connect_late(self, cmd, ip, port):
        """The active data connection of ftp_active_150_first, after the 150."""
        self._dtp_connector = LateActiveDTP(ip, port, self)


class FaultModes:
    """The faults that outlive one connection or transfer, one instance per
    server."""

    def __init__(self, site):
        self.site = site
        # ftp_break_times, ftp_stor_corrupt_times: only that many transfers
        # break, counted from the last change of the configuration.
        self.breaks = {"generation": None, "count": 0}
        self.corruptions = {"generation": None, "count": 0}
        # ftp_gone_after: the generation in which the server went away.
        self.gone = {"generation": None}
        # Data sockets of stalled transfers, kept open (and silent) until the
        # client gives up.
        self.stalled_sockets = []

    def counted(self, state, times):
        generation = self.site.generation()
        if state["generation"] != generation:
            state.update(generation=generation, count=0)
        if state["count"] >= times:
            return False
        state["count"] += 1
        return True

    def counted_break(self, limit, times):
        return limit if self.counted(self.breaks, times) else None

    def is_gone(self):
        """ftp_gone_after: once it happened, the FTP server is gone (the
        device was switched off or its cable pulled) until the configuration
        changes."""
        return (self.gone["generation"] is not None
                and self.gone["generation"] == self.site.generation())

    def go_away(self, handler, why):
        if self.site.cfg().get("ftp_gone_after") != why:
            return False
        self.gone["generation"] = self.site.generation()
        self.site.log("ftp_gone", after=why)
        handler.close()
        return True

    def corrupt_stored(self, file):
        """ftp_stor_corrupt_at: a stored file gets that byte inverted (a card
        that writes wrongly while the transfer itself went well)."""
        c = self.site.cfg()
        at = c.get("ftp_stor_corrupt_at")
        if at is None:
            return
        times = c.get("ftp_stor_corrupt_times")
        if times is not None and not self.counted(self.corruptions, int(times)):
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
        self.site.log("ftp_corrupted", at=at)

    def rate_room(self, channel, moved):
        """ftp_data_rate: how many more bytes the data connection may move
        now to keep to N bytes a second (None: no limit); 0 after a short
        pause, so the loop comes back without spinning."""
        rate = self.site.cfg().get("ftp_data_rate")
        if not rate:
            return None
        now = time.time()
        start = getattr(channel, "_rate_start", None)
        if start is None:
            start = channel._rate_start = now
        room = int(int(rate) * (now - start)) - moved
        if room <= 0:
            time.sleep(0.005)
            return 0
        return room

    def trickle_send(self, channel, base_send, data, key):
        """ftp_trickle_ms (control), ftp_data_trickle_ms (data): one byte,
        then nothing until the pause is over."""
        delay = self.site.cfg().get(key) or 0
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

    def __init__(self, listing, column):
        if listing:
            line = list_line("ENDLESS%d.TXT", False, 1234, time.time(), column) + "\r\n"
            self.block = "".join(line.replace("%d", "%06d" % i) for i in range(64)).encode("latin-1")
        else:
            self.block = bytes(range(256)) * 64

    def more(self):
        return self.block


class FaultyDTP(DTPHandler):
    """Data channel that can break a transfer after a set number of bytes
    (ftp_break_retr_after, ftp_break_stor_after), stall (ftp_stall_after) or
    trickle (ftp_data_trickle_ms)."""

    _aborting = False
    _stalled = False
    _limit_of = None  # (receive, limit) fixed at the start of a transfer

    @property
    def site(self):
        return self.cmd_channel.site

    @property
    def faults(self):
        return self.cmd_channel.faults

    def _stall(self):
        """ftp_stall_after: the data connection stays open and silent (and
        reads nothing), and no reply follows."""
        if not self._stalled:
            self._stalled = True
            self.site.log("ftp_stall", cmd=getattr(self, "cmd", None),
                          bytes=self.get_transmitted_bytes())
            self.faults.stalled_sockets.append(self.socket)
            self.del_channel()

    def _limit(self):
        if self._limit_of is None or self._limit_of[0] != self.receive:
            c = self.site.cfg()
            if self.receive:
                limit = c.get("ftp_break_stor_after")
            elif self.file_obj is not None:  # a file is being sent: RETR
                limit = c.get("ftp_break_retr_after")
            else:
                limit = None
            if limit is not None and c.get("ftp_break_times") is not None:
                limit = self.faults.counted_break(limit, int(c["ftp_break_times"]))
            self._limit_of = (self.receive, limit)
        return self._limit_of[1]

    def use_sendfile(self):
        # sendfile() bypasses send(), where a broken, stalled or
        # trickling transfer is made
        c = self.site.cfg()
        if (c.get("ftp_stall_after") is not None or c.get("ftp_data_trickle_ms")
                or c.get("ftp_data_rate")):
            return False
        return self._limit() is None and DTPHandler.use_sendfile(self)

    def _abort(self):
        if self._closed:
            return
        self.site.log("ftp_break", cmd=getattr(self, "cmd", None),
                      bytes=self.get_transmitted_bytes())
        self._resp = ("426 Connection closed; transfer aborted.", lambda *a, **k: None)
        self.transfer_finished = False
        self.close()
        self.faults.go_away(self.cmd_channel, "break")

    def send(self, data):
        stall = self.site.cfg().get("ftp_stall_after")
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
        room = self.faults.rate_room(self, self.tot_bytes_sent)
        if room is not None:
            if room == 0:
                return 0
            data = data[:room]
        return self.faults.trickle_send(self, DTPHandler.send, data, "ftp_data_trickle_ms")

    def handle_read(self):
        stall = self.site.cfg().get("ftp_stall_after")
        if stall is not None and self.receive and self.tot_bytes_received >= int(stall):
            return self._stall()
        if self.receive and self.faults.rate_room(self, self.tot_bytes_received) == 0:
            return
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


class FaultyHandler(DeviceCommands):
    """The control connection's fault modes on top of the device's commands."""

    dtp_handler = FaultyDTP

    def send(self, data):
        return self.faults.trickle_send(self, FTPHandler.send, data, "ftp_trickle_ms")

    def endless_reply(self, first, preliminary):
        """ftp_endless_reply / ftp_endless_1xx: a multi-line reply whose
        last line never comes, or 1xx replies without end."""
        self.site.log("ftp_endless", kind="1xx" if preliminary else "multiline", cmd=first)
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

    def greet(self):
        if self.faults.is_gone():
            return self.close()
        if self.site.cfg().get("ftp_endless_reply") == "GREETING":
            return self.endless_reply("GREETING", False)
        return DeviceCommands.greet(self)

    def carry_out(self, line, cmd, arg):
        if self.faults.is_gone():
            return self.close()
        c = self.site.cfg()
        if cmd in (c.get("ftp_lose_reply") or []):
            # ftp_lose_reply: the command is carried out, but its reply
            # never arrives: the control connection drops instead.
            self._lose_reply = True
            DeviceCommands.carry_out(self, line, cmd, arg)
            self._lose_reply = False
            if not self.faults.go_away(self, cmd):
                self.close()
            return None
        if cmd in (c.get("ftp_silent") or []):
            # ftp_silent: the command is taken and never answered.
            self.site.log("ftp_silent", cmd=cmd)
            return None
        if c.get("ftp_endless_reply") == cmd:
            return self.endless_reply(cmd, False)
        if cmd in (c.get("ftp_endless_data") or []) and cmd in ("RETR", "LIST", "NLST"):
            self.site.log("ftp_endless", kind="data", cmd=cmd)
            self.push_dtp_data(EndlessProducer(cmd != "RETR", self.site.column()),
                               isproducer=True, cmd=cmd)
            return None
        # ftp_replies: a command answered with a fixed reply instead of
        # being carried out; after a 421 the server closes the connection.
        reply = (c.get("ftp_replies") or {}).get(cmd)
        if reply:
            self.respond(reply)
            if reply.startswith("421"):
                self.close_when_done()
            return None
        return DeviceCommands.carry_out(self, line, cmd, arg)

    def respond(self, resp, logfun=None):
        if getattr(self, "_lose_reply", False):
            self.site.log("ftp_reply_lost", reply=resp)
            return None
        if resp.startswith("226") and self.site.cfg().get("ftp_endless_1xx"):
            # ftp_endless_1xx: the transfer is done, but instead of its
            # 226 come 1xx replies without end.
            return self.endless_reply("226", True)
        return DeviceCommands.respond(self, resp, logfun)

    def on_file_received(self, file):
        self.faults.corrupt_stored(file)
        DeviceCommands.on_file_received(self, file)

    def ftp_PORT(self, line):
        self.intrude(line)
        return DeviceCommands.ftp_PORT(self, line)

    def intrude(self, line):
        """ftp_intruder_ip: another host of the LAN connects to the port
        the client announced before the server does, offers a forged
        listing or file and takes whatever an upload would send."""
        intruder = self.site.cfg().get("ftp_intruder_ip")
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
            self.site.log("ftp_intruder", connected=False, error=str(err))
            s.close()
            return
        self.site.log("ftp_intruder", connected=True, port=target[1])
        forged = (list_line("FORGED.TXT", False, 6, time.time(), self.site.column())
                  + "\r\n").encode("latin-1")
        log = self.site.log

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

    def connect_late(self, cmd, ip, port):
        # ftp_active_never_connect (with ftp_active_150_first): the 150 goes
        # out but the data connection never comes.
        if self.site.cfg().get("ftp_active_never_connect"):
            self.site.log("ftp_active_never_connect", cmd=cmd)
            return
        # ftp_active_reset (with ftp_active_150_first): the data connection
        # comes from the server's own address and is reset at once, before
        # the client can take it.
        if self.site.cfg().get("ftp_active_reset"):
            self.reset_data_connection(cmd, ip, port)
            return
        DeviceCommands.connect_late(self, cmd, ip, port)

    def reset_data_connection(self, cmd, ip, port):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind((self.socket.getsockname()[0], 0))
            s.settimeout(3)
            s.connect((ip, port))
            # Linger 0: close() sends a reset instead of an orderly end.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.site.log("ftp_active_reset", cmd=cmd, port=port)
        except OSError as err:
            self.site.log("ftp_active_reset", cmd=cmd, port=port, error=str(err))
        s.close()


def make_ftp_server(cfg_get, root, log, host, column, drives_of=None, users_of=None,
                    generation_of=None, devices=1):
    """The server on `host`:21 (Site says what the arguments mean); one per
    process, so its handler class carries the site. `devices`: how many
    devices it serves (search clones share it), each with a device's limits."""
    site = Site(cfg_get, root, log, column, drives_of, users_of, generation_of)
    handler = type("Handler", (FaultyHandler,), {
        "site": site,
        "faults": FaultModes(site),
        "authorizer": Authorizer(site),
        "abstracted_fs": DriveFS,
    })
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)
    server = FTPServer((host, 21), handler, backlog=max(100, 16 * devices))
    server.max_cons = 64 * devices
    return server
