#!/bin/bash
# The kill -9 run: writes, backups, restores, automatic backups and key moves of a ledger are killed at random
# moments, and what was lost is counted. A write is lost when its pair was reported committed but is not in the
# ledger; a ledger, a backup or a kept copy is damaged when it is no whole ledger of the program (integrity, schema)
# or holds half a pair; a restore is mixed when the ledger afterwards is neither the one before nor the source; a
# key move loses when the ledger opens with neither key or lacks a line, an account or a sign-in row it had.
# Temporary files a kill cut short are counted, then the start's cleanup must remove every one.
# usage: bench/crash/run.sh BUILD_FOLDER [ROUNDS]
set -u
build=$(cd "${1:?usage: run.sh BUILD_FOLDER [ROUNDS]}" && pwd)
rounds=${2:-90}
worker=$build/bench/crash_worker
initdb=$build/tools/vadev-initdb
work=$(mktemp -d)
# Every ledger of the run under one key given to the tools, as tests do.
export VADEV_DB_KEY=${VADEV_DB_KEY:-crash-run.key}
# The key the key moves take the ledger to and back from.
other_key=crash-run.other-key
trap 'rm -rf "$work"' EXIT
ledger=$work/data.mdb
"$initdb" --demo 3000 "$ledger"
"$initdb" --demo 500 "$work/source.mdb"
read -r _ source_lines _ < <("$worker" check "$work/source.mdb")

kills=0 lost=0 damaged=0 torn=0 mixed=0 backups=0 auto_backups=0 kept=0 leftovers=0 cut_auto=0 cut_move=0 not_cleaned=0 moves_losing=0 under_new_key=0
declare -A kind_kills=([write]=0 [backup]=0 [restore]=0 [autobackup]=0 [keymove]=0)
# 20 ms to 1.5 s: long enough for a backup or a restore to finish now and then, short enough to cut most.
pause() { sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", 0.02 + r / 32768 * 1.5 }')"; }

# check FILE [OTHER_KEY]: counts a damaged file or half a pair; sets lines, maxpair, accounts, logrows and keyindex
check() {
    local state crashlines pairs
    read -r state lines crashlines pairs maxpair accounts logrows keyindex < <("$worker" check "$@")
    if [ "$state" != ok ]; then damaged=$((damaged + 1)); echo "damaged: $1" >&2; lines=-1; maxpair=0; return; fi
    if [ "$crashlines" -ne $((2 * pairs)) ]; then torn=$((torn + 1)); echo "half a pair: $1" >&2; fi
}

# acked FILE: the last pair a writer reported committed
acked() { tail -n 1 "$1" 2>/dev/null | grep -E '^[0-9]+$' || echo 0; }

for ((round = 1; round <= rounds; round++)); do
    case $((round % 5)) in
    0) kind=write ;;
    1) kind=backup ;;
    2) kind=restore ;;
    3) kind=autobackup ;;
    4) kind=keymove ;;
    esac
    rm -f "$work"/backup-*
    case $kind in
    write)
        "$worker" write "$ledger" >"$work/acked" &
        pid=$!
        pause
        kill -9 $pid; wait $pid 2>/dev/null
        check "$ledger"
        a=$(acked "$work/acked")
        [ "$maxpair" -lt "$a" ] && lost=$((lost + a - maxpair))
        ;;
    backup)
        # Another copy writes while this one backs up; the backup is killed, then the writer.
        "$worker" write "$ledger" >"$work/acked" &
        writer=$!
        "$worker" backup "$ledger" "$work" >"$work/done" &
        pid=$!
        pause
        kill -9 $pid; wait $pid 2>/dev/null
        pause
        kill -9 $writer; wait $writer 2>/dev/null
        for file in "$work"/backup-*.mdb; do
            [ -e "$file" ] || continue
            backups=$((backups + 1))
            check "$file"
        done
        leftovers=$((leftovers + $(find "$work" -name 'backup-*.mdb.*' | wc -l)))
        check "$ledger"
        a=$(acked "$work/acked")
        [ "$maxpair" -lt "$a" ] && lost=$((lost + a - maxpair))
        ;;
    restore)
        check "$ledger"
        before=$lines
        "$worker" restore "$ledger" "$work/source.mdb" >"$work/done" &
        pid=$!
        pause
        kill -9 $pid; wait $pid 2>/dev/null
        check "$ledger"
        if [ "$lines" -ne "$before" ] && [ "$lines" -ne "$source_lines" ]; then
            mixed=$((mixed + 1)); echo "mixed: $lines lines, before $before, source $source_lines" >&2
        fi
        for file in "$ledger".before-restore-*; do
            [ -e "$file" ] || continue
            # A temporary copy the kill cut short (name.XXXXXXXX) never got the kept name: counted as left over.
            case ${file#"$ledger".before-restore-} in *-journal | *.*) continue ;; esac
            kept=$((kept + 1))
            check "$file"
            rm -f "$file" "$file-journal"
        done
        leftovers=$((leftovers + $(find "$work" -maxdepth 1 -name 'data.mdb*.????????' -o -name 'data.mdb.restore-*' | wc -l)))
        rm -f "$ledger".before-restore-*
        "$worker" cleanup "$ledger" >/dev/null
        not_cleaned=$((not_cleaned + $(find "$work" -maxdepth 1 -name 'data.mdb*.????????' -o -name 'data.mdb.restore-*' | wc -l)))
        ;;
    autobackup)
        # The daily copy the program makes after a sign-in or on closing, while another copy writes.
        "$worker" write "$ledger" >"$work/acked" &
        writer=$!
        "$worker" autobackup "$ledger" >"$work/done" &
        pid=$!
        pause
        kill -9 $pid; wait $pid 2>/dev/null
        pause
        kill -9 $writer; wait $writer 2>/dev/null
        for file in "$work"/备份/data-*.mdb; do
            [ -e "$file" ] || continue
            auto_backups=$((auto_backups + 1))
            check "$file"
        done
        cut=$(find "$work/备份" -name 'data-*.mdb.*' 2>/dev/null | wc -l)
        leftovers=$((leftovers + cut)) cut_auto=$((cut_auto + cut))
        "$worker" cleanup "$ledger" >/dev/null
        not_cleaned=$((not_cleaned + $(find "$work/备份" -name 'data-*.mdb.*' 2>/dev/null | wc -l)))
        check "$ledger"
        a=$(acked "$work/acked")
        [ "$maxpair" -lt "$a" ] && lost=$((lost + a - maxpair))
        ;;
    keymove)
        check "$ledger" "$other_key"
        had="$lines $accounts $logrows"
        "$worker" keymove "$ledger" "$VADEV_DB_KEY" "$other_key" >"$work/done" &
        pid=$!
        pause
        kill -9 $pid; wait $pid 2>/dev/null
        cut=$(find "$work" -maxdepth 1 -name 'data.mdb.????????*' | wc -l)
        leftovers=$((leftovers + cut)) cut_move=$((cut_move + cut))
        check "$ledger" "$other_key"
        if [ "$lines" -lt 0 ] || [ "$lines $accounts $logrows" != "$had" ]; then
            moves_losing=$((moves_losing + 1)); echo "key move: had $had, now $lines $accounts $logrows" >&2
        fi
        "$worker" cleanup "$ledger" >/dev/null
        not_cleaned=$((not_cleaned + $(find "$work" -maxdepth 1 -name 'data.mdb.????????*' | wc -l)))
        # The next rounds write under the tools' key: a ledger the kill left under the other one goes back.
        if [ "${keyindex:-0}" = 1 ]; then
            under_new_key=$((under_new_key + 1))
            "$worker" rekey "$ledger" "$other_key" "$VADEV_DB_KEY"
        fi
        ;;
    esac
    kills=$((kills + 1))
    kind_kills[$kind]=$((kind_kills[$kind] + 1))
done
echo "kills=$kills (writes=${kind_kills[write]} backups=${kind_kills[backup]} restores=${kind_kills[restore]}" \
     "automatic_backups=${kind_kills[autobackup]} key_moves=${kind_kills[keymove]})" \
     "lost_pairs=$lost damaged=$damaged half_pairs=$torn mixed_restores=$mixed key_moves_losing=$moves_losing" \
     "ledger_left_under_new_key=$under_new_key backups_checked=$backups automatic_backups_checked=$auto_backups" \
     "kept_copies_checked=$kept" \
     "temporary_files_left=$leftovers (automatic backups $cut_auto, key moves $cut_move)" \
     "left_after_cleanup=$not_cleaned"
