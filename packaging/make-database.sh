#!/usr/bin/env bash
# Remakes database/database.db, the empty database the package carries, from the program's own
# table definition. Run from anywhere; commit the result.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
cmake -S . -B build/package-tools -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF >/dev/null
cmake --build build/package-tools --target make_shipped_database -j "$(nproc)"
build/package-tools/packaging/make_shipped_database database/database.db
