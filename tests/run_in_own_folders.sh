#!/usr/bin/env bash
# Runs one test command in folders of its own: a fresh home, XDG folders and TMPDIR, made for this
# run under ${TMPDIR:-/tmp} and removed after it. So nothing a test, Qt or a tool it starts writes
# (the file dialog's QtProject.conf, a window manager's log) reaches the developer's home or
# another test's files. The command's exit status is this script's, so ctest's SKIP_RETURN_CODE
# still applies.
set -u
if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi

# A short name: some tests show paths, and a page that shows one is laid out around it.
root=$(mktemp -d "${TMPDIR:-/tmp}/qmt-XXXXXX") || {
    echo "FAIL: cannot make the test's own folder under ${TMPDIR:-/tmp}" >&2
    exit 1
}
# A test may leave a folder it made read-only behind; the removal opens it first.
remove_root() {
    chmod -R u+rwx "$root" 2>/dev/null
    rm -rf "$root"
}
trap remove_root EXIT
# ctest kills a test at its time limit with SIGKILL, and every process below it, which runs no
# trap: a watcher that is no child of this script removes the folders once it is gone.
(setsid bash -c 'tail --pid="$1" -f /dev/null; chmod -R u+rwx "$2"; rm -rf "$2"' \
    watcher "$$" "$root" </dev/null >/dev/null 2>&1 &)
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

export HOME=$root/home
export XDG_CONFIG_HOME=$root/home/.config
export XDG_CACHE_HOME=$root/home/.cache
export XDG_DATA_HOME=$root/home/.local/share
export XDG_STATE_HOME=$root/home/.local/state
export XDG_RUNTIME_DIR=$root/runtime
export TMPDIR=$root/tmp
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" \
    "$XDG_RUNTIME_DIR" "$TMPDIR" || {
    echo "FAIL: cannot make the test's folders in $root" >&2
    exit 1
}
# Qt refuses a runtime folder that others may enter.
chmod 0700 "$XDG_RUNTIME_DIR"

"$@"
status=$?
exit "$status"
