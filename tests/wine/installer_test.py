#!/usr/bin/python3
"""The installers under Wine (inside the virtual LAN, like every Wine run):

  tests/lan/lan run tests/lan/scenarios/startup.json -- /usr/bin/python3 tests/wine/installer_test.py BUILD_DIR

- varimesh-setup.exe /S /allusers: program, console program, catalogues, manual, the
  common start-menu entry, the "Apps" entry under HKLM with version,
  publisher, size and icon; the firewall rules as its /FIREWALLLOG= lists the
  netsh command lines (varimesh.exe only, inbound UDP 8003 and TCP, domain and
  private profiles, any remote address, never public); the uninstaller removes
  all of it and the rules.
- varimesh-setup.exe /S /currentuser: into the user's programs folder, the
  entry under HKCU, no firewall rule (it would need administrator rights);
  after the uninstaller the prefix holds nothing of it: every file and
  registry key compared with the state before.
- varimesh.msi: its tables list the files and the same firewall rules; Wine's
  msiexec installs it into Program Files with its "Apps" entry and removes it.
Ends with "N passed, M failed".
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
TEMPLATE = os.environ.get("WINE_TEMPLATE", os.path.join(BUILD, "wine-template"))
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
VERSION = "1.06"
PUBLISHER = "Koven electronic GmbH & Co KG"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Varimesh"
# The manual: its style sheet and each language's contents page and pages.
MANUAL_FILES = ["manual/manual.css"] + ["manual/%s/%s.html" % (lang, page)
                                       for lang in ("en", "de", "fr")
                                       for page in ("index", "find-devices", "firewall")]
PROGRAM_FILES = ["varimesh.exe", "varimesh-cli.exe", "de/Varimesh.mo", "fr/Varimesh.mo",
                 "uninstall.exe"] + MANUAL_FILES

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from checks import check, run_group, summary  # noqa: E402  (tests/checks.py)


# --- the Wine prefix ---------------------------------------------------------

class Prefix:
    """A Wine prefix of its own, hard-linked from the template (the registry
    files, which Wine rewrites, copied)."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="varimesh-wine-")
        self.path = os.path.join(self.work, "prefix")
        subprocess.run(["cp", "-al", TEMPLATE, self.path], check=True)
        for name in os.listdir(TEMPLATE):
            if name.endswith(".reg"):
                os.remove(os.path.join(self.path, name))
                shutil.copy(os.path.join(TEMPLATE, name), self.path)
        self.env = dict(os.environ, WINEPREFIX=self.path, HOME=os.path.join(self.work, "home"),
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        WINEDEBUG=os.environ.get("WINEDEBUG", "-all"), WINEARCH="win64")
        os.makedirs(self.env["HOME"])
        self.drive_c = os.path.join(self.path, "drive_c")
        users = [u for u in os.listdir(os.path.join(self.drive_c, "users"))
                 if u not in ("Public", "Default")]
        self.user_dir = os.path.join(self.drive_c, "users", users[0])

    def run(self, *args):
        """Runs a Windows program and waits for every process it started (an
        uninstaller runs on as a copy of itself)."""
        r = subprocess.run([WINE] + list(args), env=self.env, timeout=180,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        subprocess.run([WINESERVER, "-w"], env=self.env, timeout=120)
        return r

    def close(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, timeout=30,
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(self.work, ignore_errors=True)

    def registry(self, hive):
        """{key path: {value name: value text}} of system.reg or user.reg."""
        keys, key = {}, None
        with open(os.path.join(self.path, hive), encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                m = re.match(r"^\[(.*)\](?: \d+)?$", line)
                if m:
                    key = m.group(1).replace("\\\\", "\\")
                    keys[key] = {}
                elif key is not None:
                    m = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
                    if m:
                        keys[key][m.group(1).replace("\\\\", "\\")] = m.group(2)
        return keys

    def files(self):
        """Every file and folder of drive C but the temporary ones."""
        found = set()
        for root, dirs, names in os.walk(self.drive_c):
            rel = os.path.relpath(root, self.drive_c)
            if "/Temp" in "/" + rel or rel.startswith("windows"):
                continue
            for n in dirs + names:
                found.add(os.path.join(rel, n))
        return found

    def windows_path(self, path):
        return "Z:" + path.replace("/", "\\")


def reg_string(text):
    return text[1:-1].replace('\\"', '"').replace("\\\\", "\\") if text else None


def reg_dword(text):
    return int(text.split(":", 1)[1], 16) if text and text.startswith("dword:") else None


def varimesh_keys(keys):
    return sorted(k for k in keys if "varimesh" in k.lower())


# --- the firewall rules --------------------------------------------------------

def netsh_commands(lines):
    """Each netsh command line as (verb, {option: value}) ("add rule"...)."""
    commands = []
    for line in lines:
        words = shlex.split(line.replace("\\", "\\\\"))
        if not words:
            continue
        check("netsh is the system's: " + words[0], words[0].lower().endswith("\\netsh.exe") or
              words[0].lower() == "netsh.exe")
        if words[1:3] != ["advfirewall", "firewall"]:
            check("an advfirewall firewall command", False, line)
            continue
        options = {}
        for word in words[5:]:
            name, _, value = word.partition("=")
            options[name.lower()] = value
        commands.append((" ".join(words[3:5]), options))
    return commands


def check_rules(what, commands, program):
    """The two rules of an installation for all users."""
    adds = [o for verb, o in commands if verb == "add rule"]
    check(what + ": two rules added", len(adds) == 2, str(adds))
    protocols = {}
    for rule in adds:
        name = rule.get("name", "")
        check(name + ": for varimesh.exe only", rule.get("program", "").lower() == program.lower(),
              rule.get("program"))
        check(name + ": inbound, allowed", rule.get("dir") == "in" and rule.get("action") == "allow")
        profiles = set(rule.get("profile", "any").lower().split(","))
        check(name + ": domain and private profiles, never public",
              profiles == {"domain", "private"}, str(profiles))
        check(name + ": from any address (routed devices too)",
              rule.get("remoteip", "any").lower() == "any", rule.get("remoteip"))
        check(name + ": enabled", rule.get("enable", "yes") == "yes")
        protocols[rule.get("protocol", "any").upper()] = rule
    check(what + ": one UDP and one TCP rule", set(protocols) == {"UDP", "TCP"}, str(protocols))
    check(what + ": UDP on port 8003 only", protocols.get("UDP", {}).get("localport") == "8003")
    check(what + ": TCP on any local port (active FTP data)",
          protocols.get("TCP", {}).get("localport", "any").lower() == "any")
    # Rules of an earlier installation go first, so an update leaves no twin.
    deleted = [o.get("name") for verb, o in commands if verb == "delete rule"]
    check(what + ": earlier rules removed before", all(r.get("name") in deleted for r in adds),
          str(deleted))
    return [r.get("name") for r in adds]


def read_log(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.strip() for line in f if line.strip()]


# --- the cases -------------------------------------------------------------------

def for_all_users():
    prefix = Prefix()
    try:
        before = prefix.files()
        install_log = os.path.join(prefix.work, "firewall-install.log")
        uninstall_log = os.path.join(prefix.work, "firewall-uninstall.log")
        prefix.run(os.path.join(BUILD, "varimesh-setup.exe"), "/S", "/allusers",
                   "/FIREWALLLOG=" + prefix.windows_path(install_log))
        folder = os.path.join(prefix.drive_c, "Program Files", "Varimesh")
        for f in PROGRAM_FILES:
            check("all users: " + f + " installed", os.path.isfile(os.path.join(folder, f)))
        check("all users: installed program is the built one", open(
            os.path.join(folder, "varimesh-cli.exe"), "rb").read() == open(
            os.path.join(BUILD, "installer", "varimesh-cli.exe"), "rb").read())
        check("all users: common start-menu entry", os.path.isfile(os.path.join(
            prefix.drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
            "Varimesh", "Varimesh.lnk")))
        entry = prefix.registry("system.reg").get(UNINSTALL_KEY, {})
        check("all users: listed under Apps (HKLM)", entry, str(varimesh_keys(
            prefix.registry("system.reg"))))
        check("all users: version", reg_string(entry.get("DisplayVersion")) == VERSION,
              entry.get("DisplayVersion"))
        check("all users: publisher", reg_string(entry.get("Publisher")) == PUBLISHER,
              entry.get("Publisher"))
        size = reg_dword(entry.get("EstimatedSize"))
        installed = sum(os.path.getsize(os.path.join(folder, f)) for f in PROGRAM_FILES) // 1024
        check("all users: size in KiB", size is not None and installed <= size <= installed * 2,
              "%s for %d KiB" % (size, installed))
        check("all users: icon", (reg_string(entry.get("DisplayIcon")) or "").lower().endswith(
            "\\varimesh\\varimesh.exe,0"), entry.get("DisplayIcon"))
        check("all users: nothing under HKCU", not varimesh_keys(prefix.registry("user.reg")))

        program = r"C:\Program Files\Varimesh\varimesh.exe"
        names = check_rules("all users", netsh_commands(read_log(install_log)), program)

        prefix.run(r"C:\Program Files\Varimesh\uninstall.exe", "/S",
                   "/FIREWALLLOG=" + prefix.windows_path(uninstall_log))
        removed = netsh_commands(read_log(uninstall_log))
        check("uninstall: no rule added", all(verb != "add rule" for verb, _ in removed))
        check("uninstall: both rules removed",
              set(names) <= {o.get("name") for verb, o in removed if verb == "delete rule"},
              str(removed))
        check("uninstall: folder removed", not os.path.exists(folder))
        check("uninstall: no longer listed", not varimesh_keys(prefix.registry("system.reg")),
              str(varimesh_keys(prefix.registry("system.reg"))))
        left = sorted(p for p in prefix.files() - before if "varimesh" in p.lower())
        check("uninstall: no file left", not left, str(left))
    finally:
        prefix.close()


def for_current_user():
    prefix = Prefix()
    try:
        before_files = prefix.files()
        before_keys = set(prefix.registry("user.reg")) | set(prefix.registry("system.reg"))
        log = os.path.join(prefix.work, "firewall.log")
        prefix.run(os.path.join(BUILD, "varimesh-setup.exe"), "/S", "/currentuser",
                   "/FIREWALLLOG=" + prefix.windows_path(log))
        folder = os.path.join(prefix.user_dir, "AppData", "Local", "Programs", "Varimesh")
        for f in PROGRAM_FILES:
            check("current user: " + f + " in the user's programs folder",
                  os.path.isfile(os.path.join(folder, f)))
        check("current user: nothing in Program Files",
              not os.path.exists(os.path.join(prefix.drive_c, "Program Files", "Varimesh")))
        check("current user: the user's start-menu entry", os.path.isfile(os.path.join(
            prefix.user_dir, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
            "Programs", "Varimesh", "Varimesh.lnk")))
        entry = prefix.registry("user.reg").get(UNINSTALL_KEY, {})
        check("current user: listed under Apps (HKCU)", entry)
        check("current user: version, publisher, size",
              reg_string(entry.get("DisplayVersion")) == VERSION and
              reg_string(entry.get("Publisher")) == PUBLISHER and
              (reg_dword(entry.get("EstimatedSize")) or 0) > 0, str(entry))
        check("current user: nothing under HKLM",
              not varimesh_keys(prefix.registry("system.reg")))
        check("current user: no firewall command (needs administrator rights)",
              not read_log(log), str(read_log(log)))

        user = os.path.basename(prefix.user_dir)
        prefix.run("C:\\users\\%s\\AppData\\Local\\Programs\\Varimesh\\uninstall.exe" % user,
                   "/S")
        files_left = sorted(prefix.files() - before_files)
        check("current user: no file or folder left", not files_left, str(files_left))
        keys = set(prefix.registry("user.reg")) | set(prefix.registry("system.reg"))
        keys_left = sorted(k for k in keys - before_keys if "varimesh" in k.lower())
        check("current user: no registry key left", not keys_left, str(keys_left))
    finally:
        prefix.close()


def msi_tables():
    msi = os.path.join(BUILD, "varimesh.msi")

    def table(name):
        out = subprocess.run(["msiinfo", "export", msi, name], stdout=subprocess.PIPE,
                             check=True).stdout.decode("utf-8")
        return [line.split("\t") for line in out.splitlines()[3:]]

    names = {row[2] for row in table("File")}
    check("MSI: lists its files", {"varimesh.exe", "varimesh-cli.exe", "Varimesh.mo",
                                   "manual.css", "index.html", "firewall.html"} <= names,
          str(names))
    properties = {row[0]: row[1] for row in table("Property")}
    check("MSI: for all users", properties.get("ALLUSERS") == "1")
    check("MSI: publisher", properties.get("Manufacturer") == PUBLISHER)
    check("MSI: version", properties.get("ProductVersion") == "1.6.0")
    check("MSI: icon in Apps", properties.get("ARPPRODUCTICON"))
    netsh = properties.get("NETSH", "")
    lines = ['"%s" %s' % (netsh, row[3].replace("[INSTALLDIR]", "C:\\Program Files\\Varimesh\\"))
             for row in table("CustomAction") if row[2] == "NETSH"]
    check_rules("MSI", netsh_commands(lines), r"C:\Program Files\Varimesh\varimesh.exe")


def msi_install():
    """Wine's msiexec installs and removes the package (it runs the netsh
    actions too, against Wine's netsh, which keeps no rules)."""
    prefix = Prefix()
    try:
        msi = prefix.windows_path(os.path.join(BUILD, "varimesh.msi"))
        r = prefix.run("msiexec", "/i", msi, "/qn")
        check("MSI: installed", r.returncode == 0, r.stdout.decode("latin-1")[-400:])
        folder = os.path.join(prefix.drive_c, "Program Files", "Varimesh")
        for f in ["varimesh.exe", "varimesh-cli.exe", "de/Varimesh.mo", "fr/Varimesh.mo"] + \
                MANUAL_FILES:
            check("MSI: " + f + " in Program Files", os.path.isfile(os.path.join(folder, f)))
        entries = [v for k, v in prefix.registry("system.reg").items()
                   if k.startswith(UNINSTALL_KEY[:-len("Varimesh")]) and
                   reg_string(v.get("DisplayName")) == "Varimesh"]
        check("MSI: listed under Apps with publisher and version", len(entries) == 1 and
              reg_string(entries[0].get("Publisher")) == PUBLISHER and
              reg_string(entries[0].get("DisplayVersion")) == "1.6.0", str(entries))
        r = prefix.run("msiexec", "/x", msi, "/qn")
        check("MSI: removed", r.returncode == 0 and not os.path.exists(folder))
    finally:
        prefix.close()


def main():
    for case in (for_all_users, for_current_user, msi_tables, msi_install):
        run_group(case)
    sys.exit(summary())


if __name__ == "__main__":
    main()
