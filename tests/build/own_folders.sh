#!/usr/bin/env bash
# The launcher every test runs through: the command gets a home, XDG folders and TMPDIR of its
# own, fresh for each run, keeps its arguments and its exit status, and its folders are gone
# afterwards, even a folder it left read-only.
set -euo pipefail
launcher=${QM_SOURCE_ROOT:?}/tests/run_in_own_folders.sh
outer_tmp=${TMPDIR:-/tmp}
fail() {
    echo "FAIL: $*"
    exit 1
}

# What the command sees, one NAME=VALUE line each, into $1; then it leaves a read-only folder
# behind and ends with status $2.
probe='
report=$1 status=$2
shift 2
for name in HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_RUNTIME_DIR \
    TMPDIR; do
    dir=${!name}
    [ -d "$dir" ] && touch "$dir/written" || echo "unwritable $name=$dir" >>"$report"
    echo "$name=$dir" >>"$report"
done
echo "runtime_mode=$(stat -c %a "$XDG_RUNTIME_DIR")" >>"$report"
printf "argument=%s\n" "$@" >>"$report"
mkdir "$TMPDIR/closed" && chmod 0500 "$TMPDIR/closed"
exit "$status"
'

# Runs the probe through the launcher; the report goes to $1, the status to $2's name.
run_probe() {
    local report=$1 status=$2
    : >"$report"
    set +e
    bash "$launcher" bash -c "$probe" probe "$report" "$status" "one argument" "*"
    ran=$?
    set -e
}
value() { sed -n "s/^$1=//p" "$2"; }

roots=()
for status in 0 3 77; do
    report="$outer_tmp/report-$status"
    run_probe "$report" "$status"
    [ "$ran" -eq "$status" ] || fail "a command ending with status $status ends the launcher with $ran"
    ! grep '^unwritable' "$report" || fail "the launcher gives a folder it cannot write"

    home=$(value HOME "$report")
    root=$(dirname "$home")
    [[ $root == "$outer_tmp"/qmt-* ]] ||
        fail "the test's folders are not made under the caller's TMPDIR ($outer_tmp): $home"
    for name in XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_RUNTIME_DIR TMPDIR; do
        dir=$(value "$name" "$report")
        [[ $dir == "$root"/* ]] || fail "$name=$dir lies outside the test's folder $root"
        [ "$dir" != "${!name:-}" ] || fail "$name is the caller's own, $dir"
    done
    [ "$(value runtime_mode "$report")" = 700 ] ||
        fail "XDG_RUNTIME_DIR is open to others: mode $(value runtime_mode "$report")"
    [ "$(value argument "$report")" = "$(printf 'one argument\n*')" ] ||
        fail "the command's arguments changed: $(value argument "$report" | tr '\n' '|')"
    [ ! -e "$root" ] || fail "the test's folder $root is still there after the run"
    roots+=("$root")
done
[ "$(printf '%s\n' "${roots[@]}" | sort -u | wc -l)" -eq 3 ] ||
    fail "two runs shared a folder: ${roots[*]}"

# A test killed outright, as ctest kills one at its time limit (SIGKILL to it and to every process
# below it): its folders still go, once the launcher is gone.
fifo="$outer_tmp/ready"
mkfifo "$fifo" "$fifo.never"
setsid bash "$launcher" bash -c 'echo "$HOME" >"$1"; exec cat "$1.never"' hung "$fifo" &
hung=$!
read -r hung_home <"$fifo"
hung_root=$(dirname "$hung_home")
[ -d "$hung_root" ] || fail "the hung test's folder $hung_root is not there while it runs"
kill -KILL -- "-$hung"
wait "$hung" 2>/dev/null || true
# The watcher notices within a second; a loaded machine may take longer.
for _ in $(seq 600); do
    [ -e "$hung_root" ] || break
    sleep 0.1
done
[ ! -e "$hung_root" ] || fail "a test killed with SIGKILL left its folder $hung_root"

# Every test of this tree starts through the launcher, the end-to-end scripts included.
listing=$(ctest --test-dir "${QM_BUILD_DIR:?}" -N -V)
checked=$(grep -cE '^ *Test +#[0-9]+: ' <<<"$listing" || true)
[ "$checked" -gt 0 ] || fail "ctest lists no tests in $QM_BUILD_DIR"
outside=$(awk '
    /^[0-9]+: Test command: / { id = $1; sub(":", "", id); command[id] = $0 }
    /^ *Test +#[0-9]+: / {
        id = $2; gsub("[#:]", "", id)
        if (index(command[id], "/tests/run_in_own_folders.sh") == 0) print $3
    }' <<<"$listing")
[ -z "$outside" ] || fail "tests that start without the launcher: $(echo $outside)"
echo "PASS: three runs, each in folders of its own that went with it; statuses 0, 3 and 77" \
    "kept; a killed run's folders gone too; of the $checked tests in $QM_BUILD_DIR, all start through the launcher"
