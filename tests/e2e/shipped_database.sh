#!/usr/bin/env bash
# The shipped database/database.db is what make_shipped_database writes now: the program's own
# employees table and no rows at all.
source "$(dirname "$0")/lib.sh"

shipped="$QM_SOURCE_ROOT/database/database.db"
"${QM_MAKE_DATABASE:?}" "$work/fresh.db"
schema() { sqlite3 -batch "$1" .schema; }
if [ "$(schema "$shipped")" != "$(schema "$work/fresh.db")" ]; then
    diff <(schema "$shipped") <(schema "$work/fresh.db") || true
    fail "database/database.db differs from the program's table; run packaging/make-database.sh"
fi
rows=$(sqlite3 -batch "$shipped" 'SELECT (SELECT count(*) FROM employees) + (SELECT count(*) FROM sqlite_sequence);')
[ "$rows" = 0 ] || fail "database/database.db holds $rows rows"
[ "$(sqlite3 -batch "$shipped" 'PRAGMA integrity_check;')" = ok ] ||
    fail "database/database.db does not pass the integrity check"
echo "PASS: the shipped database holds the employees table and no rows"
