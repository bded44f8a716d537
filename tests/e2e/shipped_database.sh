#!/usr/bin/env bash
# The shipped database/database.db is what make_shipped_database writes now: the program's own
# employees table and no rows at all.
set -euo pipefail
shipped="$QM_SOURCE_ROOT/database/database.db"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${QM_MAKE_DATABASE:?}" "$work/fresh.db"
schema() { sqlite3 -batch "$1" .schema; }
[ "$(schema "$shipped")" = "$(schema "$work/fresh.db")" ] || {
    echo "FAIL: database/database.db differs from the program's table; run packaging/make-database.sh"
    diff <(schema "$shipped") <(schema "$work/fresh.db") || true
    exit 1
}
rows=$(sqlite3 -batch "$shipped" 'SELECT (SELECT count(*) FROM employees) + (SELECT count(*) FROM sqlite_sequence);')
[ "$rows" = 0 ] || { echo "FAIL: database/database.db holds $rows rows"; exit 1; }
sqlite3 -batch "$shipped" 'PRAGMA integrity_check;' | grep -qx ok
echo "PASS: the shipped database holds the employees table and no rows"
