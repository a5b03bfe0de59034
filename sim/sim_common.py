"""What both halves of the simulator use: the LIST lines that the FTP server
and the shell's "msg listftp" write, the check that an address is one of the
LAN's, and running a command of the namespace (addresses, links)."""

import os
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


def in_lan(ip):
    parts = str(ip).split(".")
    return (len(parts) == 4 and parts[:3] == ["198", "18", "0"]
            and parts[3].isdigit() and 1 <= int(parts[3]) <= 254)


def run(argv):
    r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode:
        sys.stderr.write("%s: %s\n" % (" ".join(argv), r.stdout.decode(errors="replace")))
    return r.returncode
