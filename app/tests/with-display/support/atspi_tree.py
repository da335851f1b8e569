#!/usr/bin/python3
"""Reads an application's accessibility tree over AT-SPI, out of process.

Usage: atspi_tree.py PID [NAME ACTION]...

Waits until the application with that process id shows a node named "Arrange panes", prints its
tree (one node a line: indent, role, name, action names, "selected"), performs each ACTION on the
first node whose name starts with NAME, waits until the tree reads differently, prints "---" and
the tree again. Exits 1 when the application or a node or action is not found in time.
"""
import sys
import time

import pyatspi

DEADLINE_SECONDS = 60


def lines(node, depth=0, out=None):
    out = [] if out is None else out
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        actions = []
    selected = "selected" if node.getState().contains(pyatspi.STATE_SELECTED) else ""
    out.append("%s%s|%s|%s|%s" % ("  " * depth, node.getRoleName(), node.name or "",
                                  ",".join(actions), selected))
    for child in node:
        if child is not None:
            lines(child, depth + 1, out)
    return out


def nodes(node):
    yield node
    for child in node:
        if child is not None:
            yield from nodes(child)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def until(condition, what):
    end = time.monotonic() + DEADLINE_SECONDS
    while time.monotonic() < end:
        try:
            found = condition()
        except Exception:  # the tree changes under the walk
            found = None
        if found:
            return found
        time.sleep(0.2)
    print("not found: " + what)
    sys.exit(1)


def main():
    pid = int(sys.argv[1])
    pairs = list(zip(sys.argv[2::2], sys.argv[3::2]))
    app = until(lambda: application(pid), "application %d" % pid)
    before = until(lambda: (lambda t: t if any("|Arrange panes|" in l for l in t) else None)(
        lines(app)), "Arrange panes")
    print("\n".join(before))
    for name, wanted in pairs:
        node = until(lambda: next((n for n in nodes(app) if (n.name or "").startswith(name)), None),
                     name)
        action = node.queryAction()
        index = next((i for i in range(action.nActions) if action.getName(i) == wanted), None)
        if index is None:
            print("no action %s on %s" % (wanted, name))
            sys.exit(1)
        action.doAction(index)
    if pairs:
        after = until(lambda: (lambda t: t if t != before else None)(lines(app)), "a change")
        print("---")
        print("\n".join(after))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
