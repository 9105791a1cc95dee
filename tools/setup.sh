#!/usr/bin/env bash
# ZelKor set-up on Debian 12.
#   tools/setup.sh run    install packages, build, lay out a fresh home (./home) and start the program
#   tools/setup.sh test   install packages, build, run every test (also the sanitizer build)
#   tools/setup.sh postgres [HOME]   the home (default ./home) on this machine's PostgreSQL server: cluster,
#                                    TLS, role and database; its data copied over (tools/pgpractice.sh)
#   tools/setup.sh package  install packages, build, make the Debian package (build/deb/zelkor_*.deb)
#                           and check it with lintian
#   tools/setup.sh deps | build
# The tests run against a throw-away PostgreSQL cluster too (tools/pgtest.sh), started and removed here.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc)}
# Paths relative to the checkout in the compiler cache, and the build folder left out of its hash, so
# that another clone or work tree reuses what one build compiled.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

deps() {
    local pkgs missing=()
    # tools/debian-packages*.txt: one package a line (pieces of the project may keep their own list)
    pkgs=$(cat tools/debian-packages*.txt | grep -vE '^\s*(#|$)' | sort -u)
    for p in $pkgs; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "== installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

configure_build() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

# A full build whose compiler warnings fail it (ccache replays the warnings of cached objects, so a
# fresh build directory shows every warning of the tree).
strict_build() { # dir, extra cmake args...
    local dir=$1; shift
    local log
    log=$(mktemp)
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    if grep -q 'warning:' "$log"; then
        echo "== the build has compiler warnings:" >&2
        grep 'warning:' "$log" | sort -u >&2
        rc=1
    fi
    rm -f "$log"
    return "$rc"
}

# Every C/C++ source formatted as .clang-format says.
check_format() {
    local bad
    bad=$(cd "$ROOT" && git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run 2>&1 |
        grep -oE '^[^:]+\.(cpp|h|c):' | sort -u || true)
    if [ -n "$bad" ]; then
        echo "== not formatted (run clang-format -i on them):" >&2
        echo "$bad" | tr -d ':' >&2
        return 1
    fi
}

build() { configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo; }

run() {
    deps
    build
    local home=${ZELKOR_HOME:-$ROOT/home}
    build/bin/zelkorctl --home "$home" init
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "== no display: starting the program under a virtual display (xvfb-run)"
        exec xvfb-run -a -s "-screen 0 1366x768x24" build/bin/zelkor --home "$home"
    fi
    exec build/bin/zelkor --home "$home"
}

# A throw-away PostgreSQL cluster for the tests: its connection goes into the environment
# (ZELKOR_PG_*), and it is stopped and removed when the set-up ends.
PG_TEST_DIR=
start_test_cluster() {
    local env
    PG_TEST_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zelkor-pg.XXXXXX")
    trap 'bash "$ROOT/tools/pgtest.sh" stop "$PG_TEST_DIR"' EXIT
    trap 'exit 130' INT TERM
    env=$(bash tools/pgtest.sh start "$PG_TEST_DIR") || return 1
    eval "$env"
    echo "== PostgreSQL test cluster on 127.0.0.1:$ZELKOR_PG_PORT"
}

test_all() {
    deps
    local rc=0
    start_test_cluster || {
        echo "== the PostgreSQL test cluster did not start" >&2
        rc=1
    }
    echo "== formatting"
    check_format || rc=1
    echo "== build"
    strict_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo || rc=1
    echo "== tests"
    (cd build && ctest --output-on-failure -j "$JOBS") || rc=1
    echo "== sanitizer build (AddressSanitizer + UBSan, core and library)"
    strict_build build-asan -DCMAKE_BUILD_TYPE=Debug -DZELKOR_GUI=OFF -DZELKOR_SANITIZE=ON -DZELKOR_BENCH=OFF || rc=1
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS") || rc=1
    return $rc
}

package() {
    deps
    build
    (cd build && cpack -G DEB)
    local deb
    deb=$(ls -t build/deb/zelkor_*.deb | head -1)
    echo "== lintian $deb"
    # Errors fail the set-up; warnings and notes are shown.
    lintian --no-tag-display-limit "$deb" || { echo "== lintian reported errors" >&2; return 1; }
    echo "== $deb"
}

case "${1:-}" in
    deps) deps ;;
    build) deps; build ;;
    postgres) deps; build; bash tools/pgpractice.sh "$(realpath -m "${2:-${ZELKOR_HOME:-$ROOT/home}}")" ;;
    run) run ;;
    test) test_all ;;
    package) package ;;
    *) echo "usage: $0 run|test|package|deps|build|postgres [HOME]" >&2; exit 2 ;;
esac
