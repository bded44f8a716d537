#!/usr/bin/python3
# Checks of what a screen reader meets in the program, read through AT-SPI, beside atspi.py's
# finding of widgets: the inputs without a name, controls whose areas meet, and the widget a
# click at a point reaches.
#
#   atspi_checks.py PID unnamed      the showing inputs without a name (exit 1 when any)
#   atspi_checks.py PID overlaps     pairs of showing controls whose areas meet (exit 1)
#   atspi_checks.py PID hit X Y      role 'name' of the innermost widget at that screen point
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

TABLES = {"table", "tree table", "tree", "list"}
INPUTS = TABLES | {"text", "password text", "combo box", "spin button",
          "check box", "radio button", "entry"}
CONTROLS = INPUTS | {"push button", "label", "scroll bar"}


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def nodes(root, depth=0):
    """Each node under root with its depth, in the order a screen reader reads them."""
    yield root, depth
    for i in range(root.get_child_count()):
        child = root.get_child_at_index(i)
        if child is not None:
            yield from nodes(child, depth + 1)


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def area(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return e.x, e.y, e.width, e.height


def describe(node):
    x, y, w, h = area(node)
    states = []
    for name, state in (("showing", Atspi.StateType.SHOWING), ("focused", Atspi.StateType.FOCUSED),
                        ("selected", Atspi.StateType.SELECTED)):
        if node.get_state_set().contains(state):
            states.append(name)
    name = node.get_name().replace("\n", "\\n")
    return f"{node.get_role_name()} '{name}' {x},{y} {w}x{h} [{' '.join(states)}]"


def is_cell(node):
    parent = node.get_parent()
    return parent is not None and parent.get_role_name() in TABLES


def main():
    pid, command = int(sys.argv[1]), sys.argv[2]
    app = application(pid)
    if app is None:
        print(f"no accessible application with process id {pid}")
        return 2
    if command == "unnamed":
        bad = [describe(n) for n, _ in nodes(app)
               if n.get_role_name() in INPUTS and showing(n) and not is_cell(n)
               and not n.get_name()]
        print("\n".join(bad))
        return 1 if bad else 0
    if command == "overlaps":
        controls = [n for n, _ in nodes(app)
                    if n.get_role_name() in CONTROLS and showing(n) and not is_cell(n)
                    and (n.get_role_name() in INPUTS or n.get_name())]
        found = []
        for i, a in enumerate(controls):
            ax, ay, aw, ah = area(a)
            for b in controls[i + 1:]:
                bx, by, bw, bh = area(b)
                if ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah:
                    found.append(f"{describe(a)}  /  {describe(b)}")
        print("\n".join(found))
        return 1 if found else 0
    if command == "hit":
        x, y = int(sys.argv[3]), int(sys.argv[4])
        # The program's window that holds the point, the dialog over the main window first.
        node = None
        for i in range(app.get_child_count()):
            window = app.get_child_at_index(i)
            if window is None or not showing(window):
                continue
            wx, wy, ww, wh = area(window)
            if wx <= x < wx + ww and wy <= y < wy + wh:
                node = window
        if node is None:
            return 1
        # Down to the innermost widget at the point. Of sibling widgets the later one lies over
        # the earlier, as Qt stacks them (AT-SPI's own hit test takes the first).
        while True:
            inner = None
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is None or not showing(child) or is_cell(child):
                    continue
                cx, cy, cw, ch = area(child)
                if cx <= x < cx + cw and cy <= y < cy + ch:
                    inner = child
            if inner is None:
                break
            node = inner
        print(f"{node.get_role_name()} '{node.get_name()}'")
        return 0
    print(f"unknown command {command}")
    return 2


if __name__ == "__main__":
    sys.exit(main())
