#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, only when one is missing.
set -euo pipefail

packages=(
    build-essential cmake make pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsqlite3-dev sqlite3 libicu-dev
    nlohmann-json3-dev libbenchmark-dev
    clang libclang-rt-dev
    xvfb xdotool x11-apps libxcb1-dev imagemagick desktop-file-utils fonts-urw-base35
    xauth openbox
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
