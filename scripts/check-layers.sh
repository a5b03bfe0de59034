#!/usr/bin/env bash
# Fails when a protocol-layer file includes a user-interface header or makes
# translated text.
# Usage: check-layers.sh FILE...   (the core library's files, from the source root)
# A quoted include must name another file of the list; a <wx/...> include must be
# a wxBase or wxNet header from the list below (add a base header here when the
# protocol code needs one; a GUI header never belongs here). The protocol layer
# returns codes and numbers; the pages make the words, so _(), wxPLURAL,
# wxGetTranslation and wxTRANSLATE belong there (comment lines are not checked).
set -euo pipefail

allowed_wx=(
    arrstr.h buffer.h convauto.h datetime.h defs.h dir.h evtloop.h file.h fileconf.h filefn.h
    filename.h ffile.h hashmap.h intl.h ipc.h log.h longlong.h mstream.h platinfo.h
    protocol/ftp.h protocol/protocol.h regex.h sckaddr.h sckstrm.h socket.h sstream.h
    stdpaths.h stopwatch.h strconv.h stream.h string.h textfile.h thread.h timer.h
    tokenzr.h txtstrm.h uri.h url.h utils.h wfstream.h wxcrt.h
)

declare -A core allowed
for f in "$@"; do core[$f]=1; done
for h in "${allowed_wx[@]}"; do allowed[$h]=1; done

# _( not preceded by a letter, digit or _ (a member like socket_( is fine).
translation='(^|[^[:alnum:]_])(_|wxPLURAL|wxGetTranslation|wxTRANSLATE)[[:space:]]*\('

status=0
for f in "$@"; do
    number=0
    while IFS= read -r line; do
        number=$((number + 1))
        if [[ ! $line =~ ^[[:space:]]*// && $line =~ $translation ]]; then
            echo "$f:$number: ${BASH_REMATCH[2]}() makes translated text in the protocol" \
                "layer; return a code or the numbers and let the page make the text" >&2
            status=1
        fi
        if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            inc=${BASH_REMATCH[1]}
            if [[ -z ${core[$inc]:-} ]]; then
                echo "$f: includes \"$inc\", which is not part of the protocol layer" >&2
                status=1
            fi
        elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<wx/([^\>]+)\> ]]; then
            inc=${BASH_REMATCH[1]}
            if [[ -z ${allowed[$inc]:-} ]]; then
                echo "$f: includes <wx/$inc>, which is not a wxBase or wxNet header" >&2
                status=1
            fi
        fi
    done < "$f"
done
if ((status == 0)); then
    echo "core_layer: $# files include protocol-layer headers only and make no translated text"
fi
exit $status
