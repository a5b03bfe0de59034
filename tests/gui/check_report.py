#!/usr/bin/python3
"""Reads a saved service report the way other programs would and checks it.

  check_report.py html FILE TEXT...   parses FILE with Python's HTML parser: every
                                      element closed in order, no script, and
                                      each TEXT present in the page's text
  check_report.py csv FILE TEXT...    reads FILE with Python's csv reader: rows as
                                      wide as the header, each TEXT a cell, and no
                                      cell that a spreadsheet runs as a formula
  check_report.py csv; FILE TEXT...   the same with ';' between the fields (csvtab: a tab)
  check_report.py json FILE TEXT...   validates FILE against report/report.schema.json
                                      and finds each TEXT as a device's name
Exit status 0 when every check holds; every failure is printed.
"""

import csv
import html.parser
import io
import json
import os
import sys

import jsonschema

SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "report",
                      "report.schema.json")
SEPARATORS = {"csv": ",", "csv;": ";", "csvtab": "\t"}

VOID = {"meta", "br", "hr", "img", "link", "input", "col", "wbr"}


class Checker(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.text, self.problems = [], [], []

    def handle_starttag(self, tag, attrs):
        if tag == "script" or any(name.startswith("on") for name, _ in attrs):
            self.problems.append("active content: <%s %s>" % (tag, attrs))
        if tag not in VOID:
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.problems.append("</%s> closes %s" % (tag, self.stack[-1:] or "nothing"))
        else:
            self.stack.pop()

    def handle_data(self, data):
        self.text.append(data)


def check_html(path, texts):
    with open(path, encoding="utf-8") as f:
        page = f.read()
    parser = Checker()
    parser.feed(page)
    parser.close()
    if parser.stack:
        parser.problems.append("left open: %s" % parser.stack)
    text = "".join(parser.text)
    parser.problems += ["missing text %r" % t for t in texts if t not in text]
    return parser.problems


def check_csv(path, texts, separator=","):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xef\xbb\xbf"):
        return ["no UTF-8 byte order mark"]
    rows = list(csv.reader(io.StringIO(data.decode("utf-8-sig"), newline=""), delimiter=separator))
    problems = []
    if len(rows) < 2:
        problems.append("no rows")
    problems += ["row %d has %d cells, header %d" % (i, len(r), len(rows[0]))
                 for i, r in enumerate(rows) if len(r) != len(rows[0])]
    cells = [c for r in rows for c in r]
    problems += ["formula cell %r" % c for c in cells if c[:1] in ("=", "+", "@")]
    problems += ["missing cell %r" % t for t in texts if t not in cells]
    return problems


def schema_problems(report):
    """What in a parsed report breaks the schema, one line each."""
    with open(SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema,
                                                format_checker=jsonschema.FormatChecker())
    return ["%s: %s" % ("/".join(str(p) for p in e.absolute_path) or "(top)", e.message)
            for e in validator.iter_errors(report)]


def check_json(path, texts):
    with open(path, "rb") as f:
        data = f.read()
    try:
        report = json.loads(data.decode("utf-8"))
    except ValueError as e:
        return ["not JSON: %s" % e]
    problems = schema_problems(report)
    names = [d.get("name") for d in report.get("devices", []) if isinstance(d, dict)]
    problems += ["missing device name %r" % t for t in texts if t not in names]
    return problems


def main():
    kind, path, texts = sys.argv[1], sys.argv[2], sys.argv[3:]
    if kind == "html":
        problems = check_html(path, texts)
    elif kind == "json":
        problems = check_json(path, texts)
    else:
        problems = check_csv(path, texts, SEPARATORS[kind])
    for p in problems:
        print("report check:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
