#!/usr/bin/python3
"""Finds the widgets of a running program through the accessibility bus (AT-SPI), as a screen
reader sees them, and prints where they are on the screen or what they hold.

    atspi.py tree [--pid PID] [--window TITLE] [--hidden]
    atspi.py find [--pid PID] [--window TITLE] [--role ROLE] [--name NAME | --name-like RE]
                  [--text TEXT] [--state STATE]... [--right-of LABEL] [--hidden] [--all]
                  [--print FIELD,...]

tree prints the accessible tree of the program's windows, one object a line, indented by depth:
its role, name, text, screen extents and states. find prints the objects that match every
condition given, the first one alone unless --all is given; by default a line of its screen
extents, "X Y WIDTH HEIGHT". Conditions are exact: ROLE as the bus names it ("push button",
"table cell", "text"; a hyphen stands for a space), NAME the accessible name (a table cell's name
is its text; RE a regular expression the whole name matches), TEXT the whole content of an
entry, STATE one the object holds ("focused", "selected", "checked", ...), LABEL the name of a
label in the same row to the left of the object (a form's entries often have no name of their
own). --print chooses the fields of each line, joined by tabs: extents, centre, role, name,
text, states, rows, columns (a table's row and column counts), children; a line break, tab or
backslash in a name or text is written \\n, \\t or \\\\.

Only objects shown on screen are looked at, so a hidden button or a row scrolled out of view is
not found; --hidden looks at everything (slow on large tables). --pid restricts both to the
program with that process id, --window to its top-level window with that title.

Exit status: 0 when something matched (find) or was printed (tree), 1 when nothing matched or
the program is not on the bus yet, or is too busy to answer (a caller polls until it does), 2 for
a wrong command line. Runs under the system's Python, which holds the bindings (python3-gi with
gir1.2-atspi-2.0); the accessibility bus is the one the session bus in DBUS_SESSION_BUS_ADDRESS
names.
"""

import argparse
import re
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

NOT_FOUND = 1
USAGE = 2
# A name or text longer than this is cut in the tree, with its length said.
SHOWN_TEXT = 80


def role_of(obj):
    return obj.get_role_name()


def states_of(obj):
    return [s.value_nick for s in obj.get_state_set().get_states()]


def text_of(obj):
    """The whole content of an object with a text interface, or None."""
    if "Text" not in obj.get_interfaces():
        return None
    return obj.get_text(0, obj.get_character_count())


def extents_of(obj):
    if "Component" not in obj.get_interfaces():
        return None
    e = obj.get_extents(Atspi.CoordType.SCREEN)
    return e.x, e.y, e.width, e.height


def table_size(obj):
    """(rows, columns) of an object with a table interface, or None."""
    if "Table" not in obj.get_interfaces():
        return None
    return obj.get_n_rows(), obj.get_n_columns()


def showing(obj):
    return obj.get_state_set().contains(Atspi.StateType.SHOWING)


def children(obj, hidden):
    """The object's children in order; shown ones only unless hidden. A table manages its cells:
    its shown rows follow each other, so the first hidden cell after a shown one ends them."""
    count = obj.get_child_count()
    manages = obj.get_state_set().contains(Atspi.StateType.MANAGES_DESCENDANTS)
    seen_shown = False
    for i in range(count):
        child = obj.get_child_at_index(i)
        if child is None:
            continue
        if hidden:
            yield child
            continue
        if showing(child):
            seen_shown = True
            yield child
        elif manages and seen_shown and role_of(child) == "table cell":
            return


def applications(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and (pid is None or app.get_process_id() == pid):
            yield app


def windows(pid, title, hidden):
    for app in applications(pid):
        for window in children(app, hidden):
            if title is None or window.get_name() == title:
                yield window


def walk(obj, hidden, depth=0):
    yield obj, depth
    for child in children(obj, hidden):
        yield from walk(child, hidden, depth + 1)


def one_line(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def field(obj, name):
    if name == "extents" or name == "centre":
        e = extents_of(obj)
        if e is None:
            return "-"
        if name == "centre":
            return f"{e[0] + e[2] // 2} {e[1] + e[3] // 2}"
        return " ".join(str(v) for v in e)
    if name == "role":
        return role_of(obj)
    if name == "name":
        return one_line(obj.get_name())
    if name == "text":
        text = text_of(obj)
        return "" if text is None else one_line(text)
    if name == "states":
        return ",".join(states_of(obj))
    if name in ("rows", "columns"):
        size = table_size(obj)
        if size is None:
            return "-"
        return str(size[0] if name == "rows" else size[1])
    if name == "children":
        return str(obj.get_child_count())
    raise ValueError(name)


FIELDS = ("extents", "centre", "role", "name", "text", "states", "rows", "columns", "children")


def beside(obj, labels):
    """Whether the object lies right of one of the labels, its middle within the label's height."""
    e = extents_of(obj)
    if e is None:
        return False
    middle = e[1] + e[3] // 2
    return any(e[0] >= x + w and y <= middle < y + h for x, y, w, h in labels)


def labels_named(window, name):
    return [extents_of(obj) for obj, _ in walk(window, False)
            if role_of(obj) == "label" and obj.get_name() == name and extents_of(obj)]


def matches(obj, args, labels):
    if args.role is not None and role_of(obj) != args.role:
        return False
    if args.name is not None and obj.get_name() != args.name:
        return False
    if args.name_like is not None and not args.name_like.fullmatch(obj.get_name()):
        return False
    if args.text is not None and text_of(obj) != args.text:
        return False
    if args.state:
        held = states_of(obj)
        if any(s not in held for s in args.state):
            return False
    if labels is not None and not beside(obj, labels):
        return False
    return True


def shorten(text):
    if len(text) <= SHOWN_TEXT:
        return repr(text)
    return f"{text[:SHOWN_TEXT]!r}... ({len(text)} characters)"


def describe(obj):
    parts = [f"[{role_of(obj)}]", shorten(obj.get_name())]
    text = text_of(obj)
    if text is not None and text != obj.get_name():
        parts.append("text=" + shorten(text))
    e = extents_of(obj)
    if e is not None:
        parts.append(f"{e[0]},{e[1]} {e[2]}x{e[3]}")
    size = table_size(obj)
    if size is not None:
        parts.append(f"rows={size[0]} columns={size[1]}")
    parts.append(",".join(states_of(obj)))
    return " ".join(parts)


def run_tree(args):
    printed = False
    for window in windows(args.pid, args.window, args.hidden):
        for obj, depth in walk(window, args.hidden):
            print("  " * depth + describe(obj))
            printed = True
    return 0 if printed else NOT_FOUND


def run_find(args):
    fields = args.print.split(",")
    unknown = [f for f in fields if f not in FIELDS]
    if unknown:
        print(f"atspi.py: unknown field {unknown[0]}; fields: {', '.join(FIELDS)}", file=sys.stderr)
        return USAGE
    found = False
    for window in windows(args.pid, args.window, args.hidden):
        labels = None if args.right_of is None else labels_named(window, args.right_of)
        for obj, _ in walk(window, args.hidden):
            if matches(obj, args, labels):
                print("\t".join(field(obj, f) for f in fields))
                found = True
                if not args.all:
                    return 0
    return 0 if found else NOT_FOUND


def parse(argv):
    parser = argparse.ArgumentParser(prog="atspi.py", description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("tree", "find"):
        sub = commands.add_parser(name)
        sub.add_argument("--pid", type=int, help="the program's process id")
        sub.add_argument("--window", help="the title of one of its top-level windows")
        sub.add_argument("--hidden", action="store_true", help="also objects not shown")
    find = commands.choices["find"]
    find.add_argument("--role", type=lambda r: r.replace("-", " "))
    names = find.add_mutually_exclusive_group()
    names.add_argument("--name")
    names.add_argument("--name-like", metavar="RE", type=re.compile)
    find.add_argument("--text")
    find.add_argument("--state", action="append", default=[])
    find.add_argument("--right-of", metavar="LABEL")
    find.add_argument("--all", action="store_true", help="every match, not the first alone")
    find.add_argument("--print", default="extents", help="fields: " + ",".join(FIELDS))
    return parser.parse_args(argv)


def main(argv):
    # A reader that has seen enough (head) ends the listing quietly.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    args = parse(argv)
    try:
        return run_tree(args) if args.command == "tree" else run_find(args)
    except GLib.Error as e:
        # A program busy in a long handler answers no call until it is done: not there yet.
        print(f"atspi.py: no answer on the accessibility bus: {e.message}", file=sys.stderr)
        return NOT_FOUND


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
