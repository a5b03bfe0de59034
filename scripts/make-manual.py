#!/usr/bin/python3
"""Turns the manual's Markdown into HTML pages (Debian's python3-markdown):

  scripts/make-manual.py SOURCE OUT [SCREENSHOTS]

SOURCE holds manual.css and one folder per language (en/, de/, fr/) of
Markdown pages; each folder's index.md is its contents page, and the order of
its links to the other pages is the order of the pages' "previous" and "next"
links. OUT receives manual.css and <lang>/<page>.html. Links to another page
are written to its .md file (so the sources read well on their own) and become
links to its .html file.

Screenshots are linked as images/<name>.png, the names scripts/screenshots.sh
writes. When SCREENSHOTS (that script's output folder) holds the file, it is
copied to OUT/<lang>/images/; when it does not, the picture is left out of the
page, so no page shows a broken image.

Fails (exit 1, with the reason) when a page is not linked from its contents
page or a link names a page that is not there: a manual with a dead end is
no help on a customer's site.
"""

import os
import re
import shutil
import sys

import markdown
from markdown.extensions import Extension
from markdown.treeprocessors import Treeprocessor

# The navigation's own words, per language.
WORDS = {
    "en": {"contents": "Contents", "previous": "Previous", "next": "Next",
           "manual": "Varimesh manual"},
    "de": {"contents": "Inhalt", "previous": "Zurück", "next": "Weiter",
           "manual": "Varimesh-Handbuch"},
    "fr": {"contents": "Sommaire", "previous": "Précédent", "next": "Suivant",
           "manual": "Manuel de Varimesh"},
}

PAGE = """<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title} - {manual}</title>
<link rel="stylesheet" href="../manual.css">
</head>
<body>
<nav class="top"><a href="index.html">{manual}: {contents}</a></nav>
<main>
{body}
</main>
<nav class="bottom">{previous}{next}</nav>
</body>
</html>
"""

LINK = re.compile(r'href="([a-z0-9-]+)\.md(#[^"]*)?"')


class Screenshots(Treeprocessor):
    """Keeps an image whose file is there (and notes it for copying), drops the others."""

    def __init__(self, md, folder):
        super().__init__(md)
        self.folder = folder
        self.used = []

    def run(self, root):
        for parent in list(root.iter()):
            for child in list(parent):
                if child.tag != "img":
                    continue
                src = child.get("src", "")
                name = os.path.basename(src)
                present = (src.startswith("images/") and self.folder and
                           os.path.isfile(os.path.join(self.folder, name)))
                if present:
                    self.used.append(name)
                    continue
                parent.remove(child)
        # A paragraph that held only the picture goes with it.
        for parent in list(root.iter()):
            for child in list(parent):
                if child.tag == "p" and len(child) == 0 and not (child.text or "").strip():
                    parent.remove(child)


class ScreenshotExtension(Extension):
    def __init__(self, folder):
        super().__init__()
        self.processor = None
        self.folder = folder

    def extendMarkdown(self, md):
        self.processor = Screenshots(md, self.folder)
        md.treeprocessors.register(self.processor, "varimesh_screenshots", 0)


def write_if_changed(path, text):
    """Leaves an unchanged page alone, so its time stamp does not rebuild the package."""
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def render(path, screenshots):
    with open(path, encoding="utf-8") as f:
        source = f.read()
    shots = ScreenshotExtension(screenshots)
    md = markdown.Markdown(extensions=["tables", "toc", "attr_list", "sane_lists", shots],
                           extension_configs={"toc": {"permalink": False}})
    body = md.convert(source)
    first = re.search(r"^# (.+)$", source, re.M)
    title = first.group(1).strip() if first else os.path.basename(path)
    return title, LINK.sub(lambda m: 'href="%s.html%s"' % (m.group(1), m.group(2) or ""), body), \
        LINK.findall(body), shots.processor.used


def build_language(source, out, lang, screenshots):
    folder = os.path.join(source, lang)
    pages = sorted(f[:-3] for f in os.listdir(folder) if f.endswith(".md"))
    if "index" not in pages:
        return ["%s: no index.md" % lang]
    errors = []
    rendered = {}
    for page in pages:
        rendered[page] = render(os.path.join(folder, page + ".md"), screenshots)
    order = []
    for target, _ in rendered["index"][2]:
        if target not in order and target != "index":
            order.append(target)
    for page in pages:
        if page != "index" and page not in order:
            errors.append("%s/%s.md is not linked from %s/index.md" % (lang, page, lang))
        for target, _ in rendered[page][2]:
            if target not in rendered:
                errors.append("%s/%s.md links to %s.md, which is not there" % (lang, page, target))
    if errors:
        return errors
    words = WORDS[lang]
    os.makedirs(os.path.join(out, lang), exist_ok=True)
    used = set()
    for page in pages:
        title, body, _, images = rendered[page]
        used.update(images)
        previous = nxt = ""
        if page in order:
            i = order.index(page)
            before = order[i - 1] if i > 0 else "index"
            previous = '<a class="previous" href="%s.html">&larr; %s: %s</a>' % (
                before, words["previous"], rendered[before][0])
            if i + 1 < len(order):
                nxt = '<a class="next" href="%s.html">%s: %s &rarr;</a>' % (
                    order[i + 1], words["next"], rendered[order[i + 1]][0])
        elif order:
            nxt = '<a class="next" href="%s.html">%s: %s &rarr;</a>' % (
                order[0], words["next"], rendered[order[0]][0])
        html = PAGE.format(lang=lang, title=title, manual=words["manual"],
                           contents=words["contents"], body=body, previous=previous, next=nxt)
        write_if_changed(os.path.join(out, lang, page + ".html"), html)
    # The pictures the pages show now, and no other (one gone from the
    # screenshots must not stay in the manual).
    images = os.path.join(out, lang, "images")
    if os.path.isdir(images):
        for name in os.listdir(images):
            if name not in used:
                os.remove(os.path.join(images, name))
    if used:
        os.makedirs(images, exist_ok=True)
        for name in sorted(used):
            shutil.copyfile(os.path.join(screenshots, name), os.path.join(images, name))
    elif os.path.isdir(images):
        os.rmdir(images)
    return []


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 1
    source, out = sys.argv[1], sys.argv[2]
    screenshots = sys.argv[3] if len(sys.argv) == 4 else ""
    os.makedirs(out, exist_ok=True)
    errors = []
    for lang in sorted(WORDS):
        if os.path.isdir(os.path.join(source, lang)):
            errors += build_language(source, out, lang, screenshots)
    if errors:
        for e in errors:
            print("make-manual: " + e, file=sys.stderr)
        return 1
    with open(os.path.join(source, "manual.css"), encoding="utf-8") as f:
        write_if_changed(os.path.join(out, "manual.css"), f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
