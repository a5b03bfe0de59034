#!/usr/bin/python3
"""The Debian package as a technician installs it, in this very system:

  tests/deb/deb_test.py VERSION BUILD_DIR

builds it with scripts/build-deb.sh (a Release build in BUILD_DIR), checks its
name, fields and contents, installs it with apt, runs the installed program
(--version, --help, and --list --no-test inside the virtual LAN of
tests/lan/scenarios/cli.json; the window in German under Xvfb, which must
open the installed catalogue), checks the installed manual (every language's
pages, in that language, with no dead link), validates the installed menu
entry and AppStream file, then removes and purges it and checks that none of its files is left.
The package is purged again on every way out. Needs root. Refuses to start
when varimesh is installed already, as a package or by `cmake --install` into
/usr: that installation is not this test's to replace or remove.
Ends with "N passed, M failed".
"""

import os
import re
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from checks import check, run_group, summary  # noqa: E402  (tests/checks.py)

SOURCE = os.path.dirname(os.path.dirname(HERE))
LAN = os.path.join(SOURCE, "tests", "lan", "lan")
CLI_SCENARIO = os.path.join(SOURCE, "tests", "lan", "scenarios", "cli.json")
STARTUP_SCENARIO = os.path.join(SOURCE, "tests", "lan", "scenarios", "startup.json")
XVFB = os.path.join(SOURCE, "tests", "gui", "run_under_xvfb.sh")
VERSION = sys.argv[1] if len(sys.argv) > 1 else ""
BUILD = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
DESKTOP_ID = "de.koven.Varimesh"
PROGRAM = "/usr/bin/varimesh"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# What the package must hold, beside the directories above these files.
EXPECTED_FILES = [
    PROGRAM,
    "/usr/share/locale/de/LC_MESSAGES/Varimesh.mo",
    "/usr/share/locale/fr/LC_MESSAGES/Varimesh.mo",
    "/usr/share/applications/%s.desktop" % DESKTOP_ID,
    "/usr/share/metainfo/%s.metainfo.xml" % DESKTOP_ID,
    "/usr/share/icons/hicolor/scalable/apps/varimesh.svg",
    "/usr/share/man/man1/varimesh.1.gz",
] + ["/usr/share/icons/hicolor/%dx%d/apps/varimesh.png" % (s, s) for s in ICON_SIZES]
# The manual: its style sheet, and in every language its contents page and
# one page per Markdown source of manual/<lang>/.
MANUAL = "/usr/share/varimesh/manual"
MANUAL_SOURCE = os.path.join(SOURCE, "manual")
MANUAL_LANGUAGES = ("en", "de", "fr")
EXPECTED_FILES += [MANUAL + "/manual.css"] + [
    "%s/%s/%s.html" % (MANUAL, lang, page[:-3])
    for lang in MANUAL_LANGUAGES
    for page in sorted(os.listdir(os.path.join(MANUAL_SOURCE, lang))) if page.endswith(".md")]
# A cold Release build of the program on two cores, at the lowest priority
# beside the other tests.
BUILD_LIMIT_S = 1200
# apt waits this long for another apt or dpkg to let go of the lock.
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=120"]
APT_LIMIT_S = 300
# The search with --no-test ends after the search's answer window.
LIST_LIMIT_S = 120
# The window's start under strace, on a loaded machine.
WINDOW_LIMIT_S = 120

deb = None          # path of the built package
package_files = []  # `dpkg -L varimesh` while it was installed


def run(args, limit, **kwargs):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    env.update(kwargs.pop("env", {}))
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=limit,
                          env=env, **kwargs)


def text(r):
    return (r.stdout + r.stderr).decode("utf-8", "replace")


def installed():
    r = run(["dpkg-query", "-W", "-f=${Status}", "varimesh"], 30)
    return r.returncode == 0 and b"installed" in r.stdout and b"not-installed" not in r.stdout


def owner(path):
    """The packages that list PATH (dpkg -S), empty when none does."""
    r = run(["dpkg-query", "-S", path], 30)
    return r.stdout.decode().split(":")[0] if r.returncode == 0 else ""


def deb_contents(path):
    """The files and symbolic links of the package, as absolute paths."""
    r = run(["dpkg-deb", "--fsys-tarfile", path], 60)
    listing = subprocess.run(["tar", "-tvf", "-"], input=r.stdout, stdout=subprocess.PIPE,
                             timeout=60, check=True).stdout.decode().splitlines()
    files = []
    for line in listing:
        if line.startswith(("-", "l")):
            name = line.split()[5]
            files.append(name[1:] if name.startswith("./") else name)
    return files


def package_is_built():
    global deb
    r = run(["nice", "-n", "19", os.path.join(SOURCE, "scripts", "build-deb.sh")], BUILD_LIMIT_S,
            env={"VARIMESH_DEB_BUILD": BUILD})
    check("build-deb.sh succeeds", r.returncode == 0, text(r)[-3000:])
    lines = r.stdout.decode().split()
    path = lines[-1] if lines else ""
    check("it prints the path of the package", os.path.isfile(path), repr(path))
    check("file name", os.path.basename(path) == "varimesh_%s_amd64.deb" % VERSION, path)
    if not os.path.isfile(path):
        return
    fields = {}
    for key in ("Package", "Version", "Architecture", "Section", "Maintainer", "Depends",
                "Description"):
        fields[key] = run(["dpkg-deb", "-f", path, key], 30).stdout.decode().strip()
    for key, value in (("Package", "varimesh"), ("Version", VERSION), ("Architecture", "amd64"),
                       ("Section", "net")):
        check("field " + key, fields[key] == value, repr(fields[key]))
    check("a maintainer with an address", "<" in fields["Maintainer"], fields["Maintainer"])
    # Computed from the binary: wxWidgets' GUI library and the C library.
    depends = fields["Depends"]
    check("dependencies computed from the binary",
          "libwxgtk3.2" in depends and "libc6" in depends, depends)
    check("a description under the summary", "\n " in fields["Description"], fields["Description"])
    contents = deb_contents(path)
    for f in EXPECTED_FILES:
        check("package holds " + f, f in contents, "\n".join(contents))
    check("nothing outside /usr", all(f.startswith("/usr/") for f in contents), str(contents))
    # A varimesh installed without the package (cmake --install into /usr)
    # would be overwritten and then removed with it.
    in_the_way = [f for f in contents if os.path.lexists(f)]
    check("no file of the package is there before it is installed", not in_the_way,
          "%s: remove that installation first" % in_the_way)
    if not in_the_way:
        deb = path


def installs_with_apt():
    global package_files
    if deb is None:
        check("a package to install", False, "(see above)")
        return
    # Offline: every dependency is installed with the build's own packages.
    r = run(["apt", "install", "-y", "-q", "-o", "DPkg::Lock::Timeout=120",
             "./" + os.path.basename(deb)], APT_LIMIT_S, cwd=os.path.dirname(deb))
    check("apt install ./%s" % os.path.basename(deb), r.returncode == 0, text(r)[-3000:])
    check("varimesh is installed", installed())
    r = run(["dpkg", "-L", "varimesh"], 30)
    package_files = [line for line in r.stdout.decode().splitlines() if line.startswith("/")]
    for f in EXPECTED_FILES:
        check("installed " + f, os.path.isfile(f) and f in package_files)
    check("the program is executable", os.access(PROGRAM, os.X_OK))


def installed_program_runs():
    if not package_files:
        check("an installed package", False, "(see above)")
        return
    env = {"HOME": tempfile.mkdtemp(prefix="varimesh-deb-home-")}
    # Started the way a shell starts it, without a display.
    for key in ("DISPLAY", "WAYLAND_DISPLAY"):
        os.environ.pop(key, None)
    r = run([PROGRAM, "--version"], 30, env=env)
    check("varimesh --version", r.returncode == 0 and r.stdout.decode().strip() ==
          "Varimesh " + VERSION, text(r))
    r = run([PROGRAM, "--help"], 30, env=env)
    check("varimesh --help", r.returncode == 0 and "--list" in text(r), text(r))
    page = run(["zcat", "/usr/share/man/man1/varimesh.1.gz"], 30).stdout.decode("utf-8", "replace")
    check("the man page is the program's", page.startswith(".\\\"") and '.TH VARIMESH "1"' in page
          and "\\-\\-list" in page and VERSION in page, page[:600])

    # The command line of the installed program against the simulated devices.
    r = run([LAN, "run", CLI_SCENARIO, "--", "/usr/bin/env", "HOME=" + env["HOME"], PROGRAM,
             "--list", "--no-test"], LIST_LIMIT_S)
    check("varimesh --list --no-test in the virtual LAN", r.returncode == 0, text(r)[-2000:])
    lines = r.stdout.decode("utf-8", "replace").splitlines()
    listed = [line.split()[0] for line in lines[1:] if line.strip()]
    check("it lists the three devices", listed == ["2A", "2B", "2C"], "\n".join(lines))


def window_finds_its_catalogue():
    if not package_files:
        check("an installed package", False, "(see above)")
        return
    r = run([LAN, "run", STARTUP_SCENARIO, "--", XVFB,
             os.path.join(HERE, "catalogue_probe.sh")], WINDOW_LIMIT_S)
    opened = r.stdout.decode("utf-8", "replace").split()
    check("the window in German opens the installed catalogue",
          opened == ["/usr/share/locale/de/LC_MESSAGES/Varimesh.mo"], text(r)[-2000:])


def manual_pages_link_up():
    """Each language's installed pages are in that language and every link leads to an installed file."""
    if not package_files:
        check("an installed package", False, "(see above)")
        return
    for lang in MANUAL_LANGUAGES:
        folder = os.path.join(MANUAL, lang)
        pages = sorted(f for f in os.listdir(folder) if f.endswith(".html")) \
            if os.path.isdir(folder) else []
        check("manual %s: a contents page and the pages" % lang,
              "index.html" in pages and len(pages) > 1, str(pages))
        dead = []
        wrong_language = []
        for page in pages:
            with open(os.path.join(folder, page), encoding="utf-8") as f:
                html = f.read()
            if '<html lang="%s">' % lang not in html:
                wrong_language.append(page)
            for target in re.findall(r'(?:href|src)="([^"#:]+)(?:#[^"]*)?"', html):
                if not os.path.isfile(os.path.normpath(os.path.join(folder, target))):
                    dead.append("%s -> %s" % (page, target))
        check("manual %s: every page says its language" % lang, not wrong_language,
              str(wrong_language))
        check("manual %s: no link leads nowhere" % lang, not dead, "\n".join(dead))


def desktop_files_validate():
    if not package_files:
        check("an installed package", False, "(see above)")
        return
    desktop = "/usr/share/applications/%s.desktop" % DESKTOP_ID
    metainfo = "/usr/share/metainfo/%s.metainfo.xml" % DESKTOP_ID
    r = run(["desktop-file-validate", desktop], 60)
    check("desktop-file-validate", r.returncode == 0 and not r.stdout.strip(), text(r))
    r = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo], 60)
    check("appstreamcli validate --no-net", r.returncode == 0, text(r))
    with open(desktop, encoding="utf-8") as f:
        keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    for key in ("Name", "GenericName", "Comment"):
        for lang in ("de", "fr"):
            name = key if key == "Name" else "%s[%s]" % (key, lang)
            check("menu entry " + name, keys.get(name, "").strip() != "", str(keys))
    check("its icon is in the theme at every size",
          all(os.path.isfile("/usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, keys.get("Icon")))
              for s in ICON_SIZES), keys.get("Icon"))
    check("it starts the installed program", keys.get("Exec", "").split()[0] == "varimesh",
          keys.get("Exec"))
    with open(metainfo, encoding="utf-8") as f:
        xml = f.read()
    check("AppStream names the menu entry and the release",
          '<launchable type="desktop-id">%s.desktop</launchable>' % DESKTOP_ID in xml and
          '<release version="%s"' % VERSION in xml, xml)


def removal_leaves_nothing():
    if not package_files:
        check("an installed package to remove", False, "(see above)")
        return
    r = run(["apt", "remove", "-y", "-q", "-o", "DPkg::Lock::Timeout=120", "varimesh"],
            APT_LIMIT_S)
    check("apt remove varimesh", r.returncode == 0, text(r)[-3000:])
    # Nothing of it is a configuration file, so apt forgets it on removal
    # already; a purge must still succeed.
    r = run(["dpkg", "--purge", "varimesh"], APT_LIMIT_S)
    check("dpkg --purge varimesh", r.returncode == 0, text(r)[-3000:])
    check("varimesh is no longer installed", not installed())
    left = []
    for path in package_files:
        if os.path.isdir(path) and not os.path.islink(path):
            # A directory stays when another package owns it or put files in it.
            if not os.listdir(path) and not owner(path):
                left.append(path + "/")
        elif os.path.lexists(path):
            left.append(path)
    check("none of its %d files and directories is left" % len(package_files), not left,
          "\n".join(left))


def purge_on_exit():
    if installed():
        run(APT + ["purge", "varimesh"], APT_LIMIT_S)
        print("deb_test: purged varimesh after an interrupted run", flush=True)


def main():
    if os.geteuid() != 0:
        print("deb_test: needs root (apt installs into this system)")
        return 1
    if len(sys.argv) != 3:
        print(__doc__)
        return 1
    if installed():
        print("FAIL: varimesh is installed already; this test installs and removes its own "
              "package and leaves that one alone")
        return 1
    # An interrupted run (SIGTERM) purges the package too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        for group in (package_is_built, installs_with_apt, installed_program_runs,
                      window_finds_its_catalogue, manual_pages_link_up, desktop_files_validate,
                      removal_leaves_nothing):
            run_group(group)
    finally:
        purge_on_exit()
    return summary()


if __name__ == "__main__":
    sys.exit(main())
