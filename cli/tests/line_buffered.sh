#!/bin/sh
# Checks that morvik answers a line while its input is still open, as when
# it follows a log: line_buffered.sh MORVIK DICT WORK_DIR [LAUNCHER]
# (LAUNCHER, e.g. an emulator, is put before the tool).
# The answer is read before the next line is written, so an answer held in a
# buffer stops the check until the watchdog ends the tool.
set -eu
morvik=$1 dict=$2 work=$3 launcher=${4:-}
rm -rf "$work" && mkdir -p "$work"
status=0
for jobs in 1 3; do
    for command in cut tokenize "keywords --per-line"; do
        mkfifo "$work/in" "$work/out"
        timeout 30 ${launcher:+"$launcher"} "$morvik" $command --line-buffered --jobs "$jobs" --dict "$dict" <"$work/in" >"$work/out" &
        pid=$!
        exec 3>"$work/in" 4<"$work/out"
        for text in 北京大学 清华大学; do
            echo "$text" >&3
            IFS= read -r answer <&4 || answer="(none: the line was not flushed)"
            echo "$command --jobs $jobs: $text -> $answer"
            case "$answer" in *大学*) ;; *) status=1 ;; esac
        done
        exec 3>&- 4<&-
        wait "$pid" || status=1
        rm -f "$work/in" "$work/out"
    done
done
# A named pipe given as a FILE, with more than the pipe holds: every line
# is read, and the tool does not wait for another writer.
mkfifo "$work/pipe"
yes 北京大学 | head -n 100000 >"$work/pipe" &
answer=$(timeout 30 ${launcher:+"$launcher"} "$morvik" cut --dict "$dict" "$work/pipe" | grep -c '^北京 / 大学$') ||
    answer="(failed or timed out)"
wait || true
echo "cut FIFO: $answer of 100000 lines"
[ "$answer" = 100000 ] || status=1
exit "$status"
