#!/usr/bin/env bash
# Fails when a protocol-layer file includes a user-interface header or makes
# translated text, when a folder of the protocol layer holds a file that is not
# part of it, and (with --folders) when the program's folders include each
# other in a loop.
# Usage: check-layers.sh [--folders] FILE...   (the core library's files, from the source root)
# A quoted include must name another file of the list; a <wx/...> include must be
# a wxBase or wxNet header from the list below (add a base header here when the
# protocol code needs one; a GUI header never belongs here). The protocol layer
# returns codes and numbers; the pages make the words, so _(), wxPLURAL,
# wxGetTranslation and wxTRANSLATE belong there (comment lines are not checked).
#
# --folders: every top-level folder of the source root that holds C++ files is
# one layer (tests/, fuzz/ and bench/ sit on top of everything and are left
# out). A folder may include from the folders below it, never from one above:
# a loop of folders means that some include runs back up. The check names each
# such back-include (the includes that run against the way most of them
# point), with its file and line and the loop it closes.
set -euo pipefail

allowed_wx=(
    arrstr.h buffer.h convauto.h datetime.h defs.h dir.h evtloop.h file.h fileconf.h filefn.h
    filename.h ffile.h hashmap.h intl.h ipc.h log.h longlong.h mstream.h platinfo.h
    protocol/ftp.h protocol/protocol.h regex.h sckaddr.h sckstrm.h socket.h sstream.h
    stdpaths.h stopwatch.h strconv.h stream.h string.h textfile.h thread.h timer.h
    tokenzr.h txtstrm.h uri.h url.h utils.h wfstream.h wxcrt.h
)
not_program=(tests fuzz bench)
# Folders whose place is set, not only found from the includes: "UPPER LOWER"
# means LOWER never includes from UPPER, even where no include runs the other
# way yet. The file exchange (transfer/) sits above the FTP and CHIP.INI code
# like the session, below every folder of the window.
declared_above=(
    "transfer ftp" "transfer config" "transfer core" "transfer platform" "transfer settings"
    "ui transfer" "device transfer" "files transfer" "pages transfer" "report transfer"
    "app transfer"
)

folders=0
if [[ ${1:-} == --folders ]]; then
    folders=1
    shift
fi

declare -A core allowed
for f in "$@"; do core[$f]=1; done
for h in "${allowed_wx[@]}"; do allowed[$h]=1; done

# _( not preceded by a letter, digit or _ (a member like socket_( is fine).
translation='(^|[^[:alnum:]_])(_|wxPLURAL|wxGetTranslation|wxTRANSLATE)[[:space:]]*\('
quoted_include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'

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
        if [[ $line =~ $quoted_include ]]; then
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
# A protocol folder (one that holds a file of the list) holds protocol code only:
# a window's file or its words left there would escape the checks above.
declare -A protocol_folder
for f in "$@"; do
    [[ $f == */* ]] && protocol_folder[${f%%/*}]=1
done
while IFS= read -r f; do
    if [[ -z ${core[$f]:-} ]]; then
        echo "$f: lies in the protocol folder ${f%%/*}/ but is not part of the protocol" \
            "layer; move it up into the folder of what uses it" >&2
        status=1
    fi
done < <(find "${!protocol_folder[@]}" \( -name '*.cpp' -o -name '*.h' \) | sort)
if ((status == 0)); then
    echo "core_layer: $# files in ${#protocol_folder[@]} protocol folders include" \
        "protocol-layer headers only and make no translated text"
fi
((folders)) || exit $status

# --- Folders ------------------------------------------------------------------
declare -A program count lines
names=()
for dir in */; do
    dir=${dir%/}
    [[ " ${not_program[*]} " == *" $dir "* || $dir == build* ]] && continue
    [[ -n $(find "$dir" \( -name '*.cpp' -o -name '*.h' \) -print -quit) ]] || continue
    program[$dir]=1
    names+=("$dir")
done

# count["A B"]: how many include lines of folder A name a file of folder B;
# lines["A B"]: those lines, one "file:line: #include" per line.
while IFS= read -r -d '' f; do
    from=${f%%/*}
    number=0
    while IFS= read -r line; do
        number=$((number + 1))
        [[ $line =~ $quoted_include ]] || continue
        inc=${BASH_REMATCH[1]}
        to=${inc%%/*}
        [[ $to != "$inc" && $to != "$from" && -n ${program[$to]:-} ]] || continue
        count["$from $to"]=$((${count["$from $to"]:-0} + 1))
        lines["$from $to"]+="    $f:$number: #include \"$inc\""$'\n'
    done < "$f"
done < <(find "${names[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

# Prints the folders from $1 to $2 along includes, one line (nothing when $2
# cannot be reached).
path_between() {
    local start=$1 goal=$2 node edge next
    local -A parent=([$start]=-)
    local queue=("$start")
    while ((${#queue[@]})); do
        node=${queue[0]}
        queue=("${queue[@]:1}")
        if [[ $node == "$goal" ]]; then
            local path=$goal
            while [[ ${parent[$node]} != - ]]; do
                node=${parent[$node]}
                path="$node -> $path"
            done
            echo "$path"
            return
        fi
        for edge in "${!count[@]}"; do
            [[ ${edge%% *} == "$node" ]] || continue
            next=${edge#* }
            [[ -n ${parent[$next]:-} ]] && continue
            parent[$next]=$node
            queue+=("$next")
        done
    done
}

# Which way is up when folders include each other: the folders are put in an
# order from the top, the way most includes point (a folder that only
# includes goes up, one that is only included goes down; of the rest, the one
# whose includes outweigh those it receives goes up next). The includes that
# run against that order are the back-includes.
declare -A left rank
for dir in "${names[@]}"; do left[$dir]=1; done
top=()
bottom=()
weight() {  # weight DIR out|in: includes between DIR and the folders still left
    local dir=$1 way=$2 edge sum=0 other
    for edge in "${!count[@]}"; do
        if [[ $way == out && ${edge%% *} == "$dir" ]]; then
            other=${edge#* }
        elif [[ $way == in && ${edge#* } == "$dir" ]]; then
            other=${edge%% *}
        else
            continue
        fi
        [[ -n ${left[$other]:-} ]] && sum=$((sum + ${count[$edge]}))
    done
    echo "$sum"
}
while ((${#left[@]})); do
    moved=1
    while ((moved)); do
        moved=0
        for dir in $(printf '%s\n' "${!left[@]}" | sort); do
            if (($(weight "$dir" out) == 0)); then
                bottom=("$dir" "${bottom[@]}")
            elif (($(weight "$dir" in) == 0)); then
                top+=("$dir")
            else
                continue
            fi
            unset "left[$dir]"
            moved=1
        done
    done
    ((${#left[@]})) || break
    best= best_score=
    for dir in $(printf '%s\n' "${!left[@]}" | sort); do
        score=$(($(weight "$dir" out) - $(weight "$dir" in)))
        if [[ -z $best ]] || ((score > best_score)); then
            best=$dir
            best_score=$score
        fi
    done
    top+=("$best")
    unset "left[$best]"
done
position=0
for dir in "${top[@]}" "${bottom[@]}"; do
    rank[$dir]=$position
    position=$((position + 1))
done

loops=0
for edge in $(printf '%s\n' "${!count[@]}" | tr ' ' ':' | sort); do
    edge=${edge/:/ }
    from=${edge%% *}
    to=${edge#* }
    ((rank[$from] > rank[$to])) || continue
    loops=$((loops + 1))
    echo "folder loop: $from -> $(path_between "$to" "$from"); $from/ includes from" \
        "$to/, which is above it (${count[$edge]} include(s)):" >&2
    printf '%s' "${lines[$edge]}" >&2
done
for pair in "${declared_above[@]}"; do
    upper=${pair%% *}
    lower=${pair#* }
    [[ -n ${program[$upper]:-} && -n ${program[$lower]:-} ]] || continue
    ((${count["$lower $upper"]:-0})) || continue
    loops=$((loops + 1))
    echo "folder order: $lower/ sits below $upper/ but includes from it" \
        "(${count["$lower $upper"]} include(s)):" >&2
    printf '%s' "${lines["$lower $upper"]}" >&2
done
if ((loops)); then
    echo "folder_layers: move what the lower folder needs down, or the file up into the" \
        "folder it belongs to" >&2
    exit 1
fi

# Floor of each folder: one above the highest folder it includes from.
declare -A floor
placed=0
while ((placed < ${#names[@]})); do
    for dir in "${names[@]}"; do
        [[ -n ${floor[$dir]:-} ]] && continue
        level=1
        ready=1
        for edge in "${!count[@]}"; do
            [[ ${edge%% *} == "$dir" ]] || continue
            to=${edge#* }
            if [[ -z ${floor[$to]:-} ]]; then
                ready=0
                break
            fi
            if ((floor[$to] + 1 > level)); then level=$((floor[$to] + 1)); fi
        done
        if ((ready)); then
            floor[$dir]=$level
            placed=$((placed + 1))
        fi
    done
done
summary=
for level in $(printf '%s\n' "${floor[@]}" | sort -n | uniq); do
    summary+=" |"
    for dir in "${names[@]}"; do
        if ((floor[$dir] == level)); then summary+=" $dir"; fi
    done
done
echo "folder_layers: ${#names[@]} folders, no include loop; from the bottom:${summary# |}"
exit $status
