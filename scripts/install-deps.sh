#!/usr/bin/env bash
# Installs the Debian packages that a task needs, only those that are missing, and says which.
#
#   scripts/install-deps.sh [GROUP...]      GROUP: run (the default), test, fuzz or bench
#
#   run    building and running the program: compiler, CMake, Qt, SQLite, ICU, the JSON
#          library of the record-file tool, the icon renderer and the Times-style font
#   test   run, and what the tests use: an X server with a window manager and X tools, the
#          accessibility bus with its Python bindings (the end-to-end tests find widgets
#          through it), the SQLite shell, image tools, the desktop-entry and AppStream
#          validators, and man with a manual-page checker
#   fuzz   run, and clang with its fuzzing runtime
#   bench  run, and Google Benchmark with the SQLite shell that some benchmarks compare against
#          and jq, which reads their JSON figures
set -euo pipefail

run=(
    build-essential cmake make pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsqlite3-dev libicu-dev libre2-dev nlohmann-json3-dev
    librsvg2-bin fonts-urw-base35
)
test=(
    sqlite3
    xvfb xauth openbox xdotool x11-utils xclip libxcb1-dev
    dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0
    imagemagick desktop-file-utils appstream
    man-db mandoc
)
fuzz=(clang libclang-rt-dev)
bench=(libbenchmark-dev sqlite3 jq)

[ $# -eq 0 ] && set -- run
wanted=("${run[@]}")
for group in "$@"; do
    case $group in
    run) ;;
    test) wanted+=("${test[@]}") ;;
    fuzz) wanted+=("${fuzz[@]}") ;;
    bench) wanted+=("${bench[@]}") ;;
    *)
        echo "usage: $0 [run|test|fuzz|bench]..." >&2
        exit 2
        ;;
    esac
done

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing for $*: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${missing[@]}"
