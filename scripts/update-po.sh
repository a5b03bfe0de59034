#!/usr/bin/env bash
# Regenerates po/Varimesh.pot from the sources and merges it into the German and French catalogues.
set -euo pipefail
cd "$(dirname "$0")/.."
find app core device search session config ftp pages files images report ui \( -name '*.cpp' -o -name '*.h' \) |
    sort |
    xgettext --from-code=UTF-8 --language=C++ -k_ -kwxTRANSLATE -kwxPLURAL:1,2 \
        --add-comments=TRANSLATORS: --package-name=Varimesh --package-version=1.06 \
        --msgid-bugs-address=support@koven.example -f - -o po/Varimesh.pot
for lang in de fr; do
    msgmerge --quiet --update --backup=none --no-fuzzy-matching "po/$lang.po" po/Varimesh.pot
    msgfmt -c --statistics -o /dev/null "po/$lang.po"
done
