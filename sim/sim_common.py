"""What both halves of the simulator use: the LIST lines that the FTP server
and the shell's "msg listftp" write, the check that an address is one of the
LAN's, and running a command of the namespace (addresses, links)."""

import ipaddress
import os
import re
import subprocess
import sys
import time

# ----------------------------------------------------------------------------
# Listing lines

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


# ----------------------------------------------------------------------------
# Small helpers

def safe_listdir(d):
    try:
        return os.listdir(d)
    except OSError:
        return []


# The virtual LAN's addresses: 198.18.0.0/22 (most scenarios use only the
# first /24 of it; a hall of a thousand devices needs the rest).
LAN_NETWORK = ipaddress.ip_network("198.18.0.0/22")


def in_lan(ip):
    """A host address of the virtual LAN, and nothing else."""
    if not re.fullmatch(r"\d{1,3}(\.\d{1,3}){3}", str(ip)):
        return False
    try:
        addr = ipaddress.ip_address(str(ip))
    except ValueError:
        return False
    return (addr in LAN_NETWORK and addr != LAN_NETWORK.network_address
            and addr != LAN_NETWORK.broadcast_address)


def next_address(ip, k):
    """The address k after `ip` (clone addresses run on past a .255)."""
    return str(ipaddress.ip_address(str(ip)) + k)


def run(argv):
    r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode:
        sys.stderr.write("%s: %s\n" % (" ".join(argv), r.stdout.decode(errors="replace")))
    return r.returncode
