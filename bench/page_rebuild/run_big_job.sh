#!/bin/bash
# The big job end to end: a dithered print file of WIDTH x HEIGHT pixels (default 1500 x 1000 mm
# at 360 x 600 dpi) printed by velmoractl on velmora-vprinter over a unix socket, each process under
# /usr/bin/time -v, then the page the printer wrote checked against the image (white printed).
# Usage: bench/page_rebuild/run_big_job.sh [WIDTH HEIGHT [BUILD_DIR [WORK_DIR]]]
set -u
width=${1:-21260}
height=${2:-23622}
bin=${3:-build/release}
work=${4:-$(mktemp -d)}
mkdir -p "$work/out" "$work/home"
export VELMORA_HOME="$work/home"
"$bin/bench/page_rebuild/page_rebuild_job" make "$work/job.prn" "$width" "$height" 360 600 || exit 1
sock="$work/printer.sock"
rm -f "$sock"
/usr/bin/time -v -o "$work/vprinter.time" "$bin/vprinter/velmora-vprinter" --listen "unix:$sock" \
  --out "$work/out" >"$work/vprinter.log" 2>&1 &
vp=$!
for _ in $(seq 100); do [ -S "$sock" ] && break; sleep 0.1; done
start=$(date +%s.%N)
/usr/bin/time -v -o "$work/host.time" "$bin/app/velmoractl/velmoractl" --device "sim:unix:$sock" \
  print "$work/job.prn" --rip photoprint --copies 1 >"$work/host.log" 2>&1
rc=$?
end=$(date +%s.%N)
# The printer completes its files when the job closes; stop it once the host is done.
kill -TERM "$(pgrep -P "$vp")" 2>/dev/null
wait "$vp"
vprc=$?
echo "host exit $rc, printer exit $vprc, host wall $(echo "$end - $start" | bc) s"
for who in host vprinter; do
  grep -E "User time|System time|Elapsed|Maximum resident" "$work/$who.time" | sed "s/^\s*/$who: /"
done
page=$(ls "$work"/out/*.png 2>/dev/null | head -1)
[ -n "$page" ] || { echo "no page written"; exit 1; }
"$bin/bench/page_rebuild/page_rebuild_job" check "$page" "$width" "$height" --white
check=$?
[ "$rc" -eq 0 ] && [ "$vprc" -eq 0 ] && [ "$check" -eq 0 ]
