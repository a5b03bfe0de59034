#!/usr/bin/python3
"""A screen reader's view of the Device Options page: every field the user
edits there is found under the name of its label.

  atspi_device_options.py VARIMESH_BINARY

Runs under tests/gui/run_under_xvfb.sh inside the LAN of
tests/lan/scenarios/layout.json (one device with CHIP.INI, whose values tell
the fields apart). It starts a session bus and the accessibility bus of its
own, starts the program (English), shows Device Options through the
accessibility interface as a screen reader would, and walks the page:

- every editable text field, check box and combo box has a name: its own or
  the label it is labelled by, as a screen reader reads it;
- a text field's or combo box's name is the text of a label on the page (less
  its mnemonic and colon), a check box's its own text;
- each field of the page is found under the name that says what it is
  ("Device name", "Netmask", "Baudrate", "USB" ...), once; two fields with the
  same name (the two "IP" fields) are told apart by the groups around them.
Every fault names the field by what it shows. Exit status 0 when none.
"""

import os
import re
import signal
import subprocess
import sys
import time

STEP = 0.1  # seconds between two looks at the accessibility tree

# The device of the scenario and what its CHIP.INI puts into the page's fields.
DEVICE = "Drehzentrum-Halle3"
# Text fields by the value they show: (what the field is, the names that say
# it, matched whole and without regard to case).
TEXT_FIELDS = {
    DEVICE: ("the device name", r"(device )?name"),
    "198.18.0.100": ("the device's IP address", r"(device )?ip( address)?"),
    "255.255.255.0": ("the netmask", r"(net|subnet )mask"),
    "198.18.0.254": ("the gateway", r"(default )?gateway"),
    "198.18.0.1": ("the FTP server's IP address", r"((ftp[- ]?)?server )?ip( address)?|ftp[- ]?server( ip)?( address)?"),
    "cnc": ("the FTP user", r"(ftp )?user( ?name)?"),
    "D:\\PROGS\\MAIN.NC": ("the boot path", r"((cnc )?boot )?path"),
}
PASSWORD = ("the FTP password", r"(ftp )?password")
# Combo boxes by the entry they show.
COMBOS = {
    "115200": ("the baud rate", r"baud ?rate"),
    DEVICE + " (198.18.0.100)": ("the device selector", r"(active )?device"),
}
# Check boxes: what each is, and a pattern its name (with the groups around
# it) must hold; each must match exactly one box.
CHECK_BOXES = [
    ("the USB drive box", r"\busb\b"),
    ("the SD-card drive box", r"\bsd\b"),
    ("the FTP drive box", r"\(z:\)|drive z|\bftp\b(?!.*server)"),
    ("the boot box", r"\bboot"),
    ("the DHCP box", r"\bdhcp\b"),
    ("the box that shows the password", r"\bshow\b"),
]
# The FTP server's fields live in a group that says so.
FTP_CONTEXT = re.compile(r"\bftp\b", re.I)

procs = []


def stop_all(*_):
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
    for p in reversed(procs):
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()


def on_signal(signum, _frame):
    stop_all()
    sys.exit(128 + signum)


def wait_for(what, condition, seconds, details=lambda: ""):
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            print("FAIL: timed out waiting for %s %s" % (what, details()))
            stop_all()
            sys.exit(1)
        time.sleep(STEP)


def start_buses():
    """A session bus and the accessibility bus with its registry, for this run only."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, text=True)
    procs.append(bus)
    address = bus.stdout.readline().strip()
    if not address:
        print("FAIL: no session bus")
        sys.exit(2)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    procs.append(launcher)


def normalized(text):
    """A label as it is read: no mnemonic marker, no colon, single spaces."""
    text = (text or "").replace("&", "").replace("_", "")
    text = re.sub(r"\s+", " ", text).strip()
    return text.rstrip(":").strip()


def main():
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    binary = os.path.abspath(sys.argv[1])
    start_buses()
    # The toolkit's accessibility bridge is what this test is about; the GUI
    # runner switches it off for the other tests.
    env = dict(os.environ)
    for name in ("NO_AT_BRIDGE", "GTK_A11Y", "GTK_MODULES"):
        env.pop(name, None)
    # English, without the first start's language question.
    with open(os.path.join(os.environ["HOME"], ".Varimesh"), "w") as f:
        f.write("Language=3\n")

    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    import pyatspi

    program = subprocess.Popen([binary], env=env, cwd=os.path.dirname(binary))
    procs.append(program)
    desktop = pyatspi.Registry.getDesktop(0)

    def application():
        if program.poll() is not None:
            print("FAIL: the program ended (status %s)" % program.returncode)
            sys.exit(1)
        for app in desktop:
            if app is not None and app.name and "varimesh" in app.name.lower():
                # Every look asks the program, never a cache of what it was.
                app.set_cache_mask(Atspi.Cache.NONE)
                return app
        return None

    app = wait_for("the program on the accessibility bus", application, 60)

    def walk(node, depth=0):
        if node is None or depth > 60:
            return
        yield node
        for i in range(node.childCount):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                continue
            yield from walk(child, depth + 1)

    def showing(node):
        states = node.getState()
        return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)

    def find(root, role, name=None):
        for node in walk(root):
            if node.getRole() == role and (name is None or node.name == name):
                return node
        return None

    def windows():
        return [w for w in app if w is not None]

    def text_of(node):
        try:
            return node.queryText().getText(0, -1)
        except NotImplementedError:
            return ""

    # The first refresh runs under a progress dialog; the page is filled from
    # the device it finds when it is shown.
    dialogs_seen = set()

    def main_window_alone():
        shown = [w for w in windows() if showing(w)]
        dialogs = [w for w in shown if w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)]
        dialogs_seen.update(w.name for w in dialogs)
        frames = [w for w in shown if w.getRole() == pyatspi.ROLE_FRAME]
        return not dialogs and frames and frames[0]

    def show_filled_page():
        frame = main_window_alone()
        if not frame:
            return None
        tabs = find(frame, pyatspi.ROLE_PAGE_TAB_LIST)
        if tabs is None:
            return None
        names = [tabs.getChildAtIndex(i).name for i in range(tabs.childCount)]
        if "Device Options" not in names:
            return None
        selection = tabs.querySelection()
        # Shown again each time: a page shown before the refresh ended is
        # filled only when it is shown next.
        selection.selectChild(names.index("Devices"))
        selection.selectChild(names.index("Device Options"))
        page = tabs.getChildAtIndex(names.index("Device Options"))
        for node in walk(page):
            if node.getRole() == pyatspi.ROLE_TEXT and text_of(node) == DEVICE and showing(node):
                return page
        return None

    page = wait_for("Device Options filled with %s's CHIP.INI" % DEVICE, show_filled_page, 90,
                    lambda: "dialogs seen: %s" % (", ".join(sorted(dialogs_seen)) or "none"))

    faults = []
    labels = set()
    fields = []  # (node, role)
    for node in walk(page):
        if not showing(node):
            continue
        role = node.getRole()
        if role == pyatspi.ROLE_LABEL and normalized(node.name):
            labels.add(normalized(node.name).lower())
        elif role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT):
            # A combo box's own entry is the combo box's business.
            parent = node.parent
            if parent is not None and parent.getRole() == pyatspi.ROLE_COMBO_BOX:
                continue
            if node.getState().contains(pyatspi.STATE_EDITABLE):
                fields.append((node, role))
        elif role in (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX):
            fields.append((node, role))

    def spoken_name(node, value):
        """The name a screen reader reads: the field's own, else its labels'.
        A combo box's own name is the entry it shows (GTK's), which names
        nothing."""
        own = normalized(node.name)
        if own and own != normalized(value):
            return own, "own"
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                texts = [normalized(relation.getTarget(i).name) for i in range(relation.getNTargets())]
                text = " ".join(t for t in texts if t)
                if text:
                    return text, "label"
        return "", ""

    def groups(node):
        """Names of the named groups around the field, innermost first."""
        names = []
        parent = node.parent
        while parent is not None and parent != page:
            if parent.getRole() in (pyatspi.ROLE_PANEL, pyatspi.ROLE_FILLER,
                                    pyatspi.ROLE_GROUPING) and normalized(parent.name):
                names.append(normalized(parent.name))
            parent = parent.parent
        return names

    def where(node):
        box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        return "at (%d, %d) %dx%d" % (box.x, box.y, box.width, box.height)

    seen_values = set()
    boxes = []
    named = {}  # (name, groups) -> what
    for node, role in fields:
        context = groups(node)
        if role == pyatspi.ROLE_CHECK_BOX:
            name, _ = spoken_name(node, "")
            what = "check box %s" % where(node)
            boxes.append((node, name, context))
        elif role == pyatspi.ROLE_COMBO_BOX:
            value = ""
            for part in walk(node):
                if part.getRole() == pyatspi.ROLE_TEXT:
                    value = text_of(part)
                    break
            if not value:
                # A choice without an entry: GTK names it after the entry it shows.
                value = node.name or ""
            name, _ = spoken_name(node, value)
            known = COMBOS.get(value)
            what = known[0] if known else "combo box showing \"%s\" %s" % (value, where(node))
            if known:
                seen_values.add(value)
                if name and not re.fullmatch(known[1], name, re.I):
                    faults.append("%s is read as \"%s\"" % (what, name))
        else:
            value = text_of(node) if role == pyatspi.ROLE_TEXT else ""
            name, _ = spoken_name(node, value)
            known = PASSWORD if role == pyatspi.ROLE_PASSWORD_TEXT else TEXT_FIELDS.get(value)
            what = known[0] if known else "text field showing \"%s\" %s" % (value, where(node))
            if known:
                seen_values.add("password" if role == pyatspi.ROLE_PASSWORD_TEXT else value)
                if name and not re.fullmatch(known[1], name, re.I):
                    faults.append("%s is read as \"%s\"" % (what, name))
                if known[0].startswith("the FTP") and name and not (
                        FTP_CONTEXT.search(name) or any(FTP_CONTEXT.search(g) for g in context)):
                    faults.append("%s is read as \"%s\" with nothing around it saying FTP" % (what, name))
        if not name:
            faults.append("%s has no name%s: a screen reader reads it without its label" % (
                what, " but its value" if role != pyatspi.ROLE_CHECK_BOX else ""))
            continue
        if role != pyatspi.ROLE_CHECK_BOX and name.lower() not in labels:
            faults.append("%s is read as \"%s\", which no label on the page shows" % (what, name))
        key = (name.lower(), tuple(g.lower() for g in context))
        if key in named:
            faults.append("%s and %s are both read as \"%s\"%s" % (
                named[key], what, name, " in " + " / ".join(context) if context else ""))
        named[key] = what

    for value, (what, _) in list(TEXT_FIELDS.items()) + list(COMBOS.items()):
        if value not in seen_values:
            faults.append("%s (showing \"%s\") was not found as an editable field" % (what, value))
    if "password" not in seen_values:
        faults.append("%s was not found as a password field" % PASSWORD[0])
    for what, pattern in CHECK_BOXES:
        matches = [(n, name) for n, name, context in boxes
                   if name and re.search(pattern, " ".join([name] + context), re.I)]
        if not matches:
            faults.append("%s: no check box is read under a name that says so (%s)" % (
                what, ", ".join('"%s"' % name for _, name, _ in boxes if name) or "none is named"))
        elif len(matches) > 1:
            faults.append("%s: %d check boxes fit (%s)" % (
                what, len(matches), ", ".join('"%s"' % name for _, name in matches)))

    stop_all()
    print("Device Options: %d fields, %d labels" % (len(fields), len(labels)))
    for fault in faults:
        print("FAIL: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    try:
        status = main()
    finally:
        stop_all()
    sys.exit(status)
