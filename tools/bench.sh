#!/usr/bin/env bash
# Every benchmark beside its anchor, in one table: work, figure, anchor, ratio (figure / anchor).
#   tools/bench.sh [--full] [--runs N] [--only NAME,NAME] [--build DIR]
# The data of each benchmark is generated here at its stated size (the default keeps the whole run
# within a few minutes; --full adds the issue-sized runs: the report month at 1,000,000 rows, the backup
# of a 200 MB database and 500 pictures instead of 50 MB and 100). Each
# benchmark and its anchor run alternately, after one warm-up run of each; a figure is the median of
# --runs runs (default 3). Where the anchor is another program (the sqlcipher shell running the same
# statements, cat + awk, tar) the ratio says how far we are from it; where the goal is a time of its own,
# the anchor column holds that goal. Names for --only: month, month1m, merge, errorlist, stat, minido,
# patients, startup, audit, backup.
# Benchmarks never gate the tests: this prints figures and exits 0 unless something could not run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=$ROOT/build
FULL=0
RUNS=3
ONLY=
while [ $# -gt 0 ]; do
    case "$1" in
        --full) FULL=1 ;;
        --runs) RUNS=$2; shift ;;
        --only) ONLY=$2; shift ;;
        --build) BUILD=$(realpath "$2"); shift ;;
        *) echo "usage: $0 [--full] [--runs N] [--only NAME,NAME] [--build DIR]" >&2; exit 2 ;;
    esac
    shift
done
BIN=$BUILD/bin
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

for tool in sqlcipher /usr/bin/time awk; do
    command -v "$tool" >/dev/null || { echo "== $tool is missing: tools/setup.sh deps installs it" >&2; exit 1; }
done

wanted() { [ -z "$ONLY" ] || [[ ",$ONLY," == *",$1,"* ]]; }

[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(zelkorctl bench_data)
for t in errorlist stat minido patients startup audit; do
    if wanted "$t" && grep -q "^build bin/bench_$t:" "$BUILD/build.ninja"; then targets+=("bench_$t"); fi
done
echo "== building ${targets[*]}"
cmake --build "$BUILD" -j "${JOBS:-2}" --target "${targets[@]}" >/dev/null

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zelkor-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
ROWS_OUT=$WORK/table

# One run of a command: its wall time in ms on standard output, its peak resident size (KiB) in
# $WORK/peak, its own output in $WORK/out.
timed() {
    local t0 t1
    t0=$EPOCHREALTIME
    if ! /usr/bin/time -f %M -o "$WORK/peak" "$@" >"$WORK/out" 2>"$WORK/err"; then
        echo "== failed: $*" >&2
        cat "$WORK/err" >&2
        return 1
    fi
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v a="$1" 'BEGIN { if (a >= 1000) printf "%.2f s", a / 1000; else printf "%.0f ms", a }'; }
row() { printf '%-46s | %-32s | %-32s | %s\n' "$1" "$2" "$3" "$4" >>"$ROWS_OUT"; }

# pair OURS ANCHOR: the two functions alternately (one warm-up each, then $RUNS runs); sets OURS_MS,
# ANCHOR_MS (medians) and OURS_PEAK, ANCHOR_PEAK (largest peak, KiB).
pair() {
    local a=() b=() pa=0 pb=0 i t p
    "$1" >/dev/null
    "$2" >/dev/null
    for ((i = 0; i < RUNS; i++)); do
        t=$("$1") || return 1
        a+=("$t")
        p=$(cat "$WORK/peak")
        [ "$p" -gt "$pa" ] && pa=$p
        t=$("$2") || return 1
        b+=("$t")
        p=$(cat "$WORK/peak")
        [ "$p" -gt "$pb" ] && pb=$p
    done
    OURS_MS=$(median "${a[@]}")
    ANCHOR_MS=$(median "${b[@]}")
    OURS_PEAK=$pa
    ANCHOR_PEAK=$pb
}

# A home with the synthetic report month of $1 procedure rows, under a key of its own (the shell
# running the anchor opens it with the same key).
make_month_home() {
    local home=$WORK/month-$1
    "$BIN/zelkorctl" --home "$home" init >/dev/null
    head -c 24 /dev/urandom | base64 | "$BIN/zelkorctl" --home "$home" backup-passphrase >/dev/null
    KEY=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
    echo "$KEY" | "$BIN/zelkorctl" --home "$home" rekey --stdin >/dev/null
    local t0=$EPOCHREALTIME
    "$BIN/bench_data" --home "$home" month "$1"
    echo "== report month: $1 procedure rows generated in $(ms "$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { print (b - a) * 1000 }')")"
    HOME_DIR=$home
}

month_ours() {
    timed "$BIN/zelkorctl" --home "$HOME_DIR" report --month 202611 --intezet M092 --orvos '*' --rendelo '*' \
        --korr-honap 2026.10 || return 1
    OURS_FILE=$(tail -1 "$WORK/out")
}
month_floor() {
    { echo "PRAGMA key='$KEY';"; sed "s|REPORT_FILE|$WORK/floor.txt|" "$ROOT/bench/report_floor.sql"; } >"$WORK/floor.sql"
    timed sh -c 'sqlcipher "$0" < "$1"' "$HOME_DIR/Data/fogadat.dat" "$WORK/floor.sql"
}

bench_month() {
    local rows=$1 label=$2
    make_month_home "$rows"
    pair month_ours month_floor
    # The anchor did the same work when it wrote the same bytes.
    if ! cmp -s "$OURS_FILE" "$WORK/floor.txt"; then
        echo "== note: the shell's file differs from ours ($(stat -c %s "$OURS_FILE") / $(stat -c %s "$WORK/floor.txt") bytes)" >&2
    fi
    local us
    us=$(awk -v m="$OURS_MS" -v n="$rows" 'BEGIN { printf "%.1f", m * 1000 / n }')
    row "report month, $label procedure rows" \
        "$(ms "$OURS_MS"), $us µs/row, $((OURS_PEAK / 1024)) MiB" \
        "sqlcipher shell $(ms "$ANCHOR_MS"), $((ANCHOR_PEAK / 1024)) MiB" "$(ratio "$OURS_MS" "$ANCHOR_MS") (goal ≤ 0.6)"
    rm -rf "$HOME_DIR"
}

merge_ours() {
    rm -f "$WORK/merged/FM09206.txt"
    timed "$BIN/zelkorctl" --home "$HOME_DIR" merge --cel "$WORK/merged" "$WORK/merge/a/FM09204.txt" \
        "$WORK/merge/b/FM09205.txt" "$WORK/merge/c/FM09206.txt"
}
# cat of the three files into one, and awk summing what the accompanying list sums: services, distinct
# log numbers and points by surgery and payment category.
merge_anchor() {
    rm -f "$WORK/merged/FM09206.txt"
    timed sh -c 'cat "$1" "$2" "$3" > "$4" && awk '"'"'
        BEGIN { split("TA111 TA112 TA113 TA114 TA115 TA116 TA117 TA118", c, " "); for (i in c) pt[c[i]] = 100 }
        { k = substr($0, 7, 9) " " substr($0, 104, 2); s[k]++; p[k] += pt[substr($0, 99, 5)]
          if (!((k, substr($0, 21, 8)) in seen)) { seen[k, substr($0, 21, 8)] = 1; n[k]++ } }
        END { for (k in s) print k, n[k], s[k], p[k] }'"'"' "$4"' sh \
        "$WORK/merge/a/FM09204.txt" "$WORK/merge/b/FM09205.txt" "$WORK/merge/c/FM09206.txt" "$WORK/merged/FM09206.txt"
}

bench_merge() {
    local records=40000
    "$BIN/zelkorctl" --home "$WORK/mergehome" init >/dev/null
    "$BIN/bench_data" --home "$WORK/mergehome" month 10
    "$BIN/bench_data" --home "$WORK/mergehome" merge "$WORK/merge" "$records"
    mkdir -p "$WORK/merged"
    HOME_DIR=$WORK/mergehome
    pair merge_ours merge_anchor
    row "merge, 3 files × $records records" "$(ms "$OURS_MS")" "cat + awk $(ms "$ANCHOR_MS")" \
        "$(ratio "$OURS_MS" "$ANCHOR_MS") (goal ≤ 1.5)"
}

# A benchmark program that times itself: the figure in ms that the awk program $3 takes from its output,
# shown as $2 beside the goal $4 ms.
bench_self() {
    local prog=$1 label=$2 extract=$3 goal=$4 figure
    [ -x "$BIN/$prog" ] || { row "$label" "not built" "goal $(ms "$goal")" "-"; return 0; }
    # One run of the program serves each of its figures.
    if [ ! -f "$WORK/$prog.out" ] && ! "$BIN/$prog" >"$WORK/$prog.out" 2>"$WORK/self.err"; then
        cat "$WORK/self.err" >&2
        row "$label" "failed" "" "-"
        return 0
    fi
    figure=$(awk "$extract" "$WORK/$prog.out")
    row "$label" "$(ms "$figure")" "goal $(ms "$goal")" "$(ratio "$figure" "$goal")"
}

backup_ours() {
    rm -rf "$WORK/archives"
    mkdir -p "$WORK/archives"
    timed "$BIN/zelkorctl" --home "$HOME_DIR" backup "$WORK/archives"
}
backup_files() { (cd "$HOME_DIR" && echo Data/fogadat.dat && ls Images/[0-9]*.jpg); }
backup_gzip() { timed tar czf "$WORK/home.tgz" -C "$HOME_DIR" -T "$WORK/files"; }
backup_pigz() { timed tar -I "pigz -9 -p $(nproc)" -cf "$WORK/home.tgz" -C "$HOME_DIR" -T "$WORK/files"; }

# The archive of a home with a database of $1 MB and $2 pictures of 100 KB beside tar of the same files
# through gzip (its default level) and through pigz -9 on every core.
bench_backup() {
    local mb=$1 pictures=$2 i ours
    HOME_DIR=$WORK/backuphome
    "$BIN/zelkorctl" --home "$HOME_DIR" init >/dev/null
    "$BIN/bench_data" --home "$HOME_DIR" filler "$mb"
    for ((i = 0; i < pictures; i++)); do head -c 102400 /dev/urandom >"$HOME_DIR/Images/$i.jpg"; done
    backup_files >"$WORK/files"
    local label="backup, $(du -sm "$HOME_DIR/Data" | cut -f1) MB database + $pictures pictures"
    pair backup_ours backup_gzip
    ours=$OURS_MS
    row "$label" "$(ms "$ours")" "tar czf $(ms "$ANCHOR_MS")" "$(ratio "$ours" "$ANCHOR_MS") (goal ≤ 0.6)"
    if command -v pigz >/dev/null; then
        pair backup_ours backup_pigz
        row "$label" "$(ms "$OURS_MS")" "tar -I 'pigz -9' $(ms "$ANCHOR_MS")" "$(ratio "$OURS_MS" "$ANCHOR_MS") (goal ≤ 1.1)"
    else
        row "$label" "$(ms "$ours")" "pigz missing (tools/setup.sh deps)" "-"
    fi
    rm -rf "$HOME_DIR" "$WORK/archives" "$WORK/home.tgz"
}

# The case save with its change log rows against the same saves without the log (the program alternates
# the two itself and prints the medians): one row per engine it ran on.
bench_audit() {
    [ -x "$BIN/bench_audit" ] || { row "case save with the change log" "not built" "" "-"; return 0; }
    if ! "$BIN/bench_audit" >"$WORK/audit.out" 2>"$WORK/self.err"; then
        cat "$WORK/self.err" >&2
        row "case save with the change log" "failed" "" "-"
        return 0
    fi
    local engine with without r
    while read -r engine with without r; do
        row "case save with the change log ($engine)" "$with ms" "without the log $without ms" "$r (goal ≤ 1.3)"
    done < <(awk '/change log/ { sub(":", "", $1); print $1, $8, $11, $14 }' "$WORK/audit.out")
}

echo "== $(nproc) cores, $RUNS runs each after a warm-up; medians"
wanted month && bench_month 100000 "100,000"
[ "$FULL" = 1 ] && wanted month1m && bench_month 1000000 "1,000,000"
wanted merge && bench_merge
wanted errorlist && bench_self bench_errorlist "preliminary error list, 100,000 rows" \
    '/^error list over/ { for (i = 1; i <= NF; i++) if ($i == "s,") v = $(i - 1) * 1000 } END { print v }' 500
wanted stat && bench_self bench_stat "statistics 1 (monthly summary), 100,000 cases" \
    '/^round/ { for (i = 1; i <= NF; i++) if ($i == "summary" && $(i + 2) == "ms,") v = $(i + 1) } END { print v }' 300
wanted stat && bench_self bench_stat "statistics 2 (summary list), 100,000 cases" \
    '/^round/ { for (i = 1; i <= NF; i++) if ($i == "list" && $(i + 2) == "ms,") v = $(i + 1) } END { print v }' 300
wanted minido && bench_self bench_minido "minimum time, a doctor's month" \
    '/median of the next five/ { for (i = 1; i <= NF; i++) if ($i == "five") v = $(i + 1) } END { print v }' 100
wanted patients && bench_self bench_patients "patient window open, 100,000 patients" \
    '/^window opened/ { for (i = 1; i <= NF; i++) if ($i == "list:") v = $(i + 1) } END { print v }' 300
wanted startup && bench_self bench_startup "start to login window painted (in process)" \
    '/^start to login/ { for (i = 1; i <= NF; i++) if ($i == "median") { v = $(i + 1); break } } END { print v }' 100
wanted audit && bench_audit
if wanted backup; then
    if [ "$FULL" = 1 ]; then bench_backup 200 500; else bench_backup 50 100; fi
fi

echo
printf '%-46s | %-32s | %-32s | %s\n' work figure anchor ratio
printf '%s\n' "$(printf '%.0s-' {1..130})"
cat "$ROWS_OUT"
