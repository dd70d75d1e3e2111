#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Reads the accessible tree of one running program through AT-SPI, as a screen reader does.

    atspi_tree.py PID [SECONDS]
    atspi_tree.py PID SECONDS --press NAME

Waits (up to SECONDS, default 15) until the program with this process id shows a window on the
accessibility bus, then prints every object below its application, one line each, indented by
depth:  role | name | description | value | states
The value is the Value interface's current value, or "-" for objects without one. With --press,
it presses the push button with that name instead, through its first action, as a screen reader
user does. Exits with 1 when the program or the button never appears.
"""
import sys
import time

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        except Exception:  # an application that went away while we looked
            continue
    return None


def value_of(node):
    try:
        return "%g" % node.queryValue().currentValue
    except NotImplementedError:
        return "-"


def states_of(node):
    wanted = [pyatspi.STATE_FOCUSABLE, pyatspi.STATE_FOCUSED, pyatspi.STATE_ENABLED,
              pyatspi.STATE_SHOWING, pyatspi.STATE_CHECKED]
    states = node.getState()
    return ",".join(pyatspi.stateToString(s) for s in wanted if states.contains(s))


def walk(node, depth, out):
    out.append("%s%s | %s | %s | %s | %s" % ("  " * depth, node.getRoleName(), node.name,
                                             node.description, value_of(node), states_of(node)))
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)


def press(app, name):
    found = pyatspi.findDescendant(
        app, lambda n: n.getRoleName() == "push button" and n.name == name)
    if found is None:
        print("no push button %s" % name, file=sys.stderr)
        return 1
    found.queryAction().doAction(0)
    return 0


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 15.0)
    app = application(pid)
    while app is None:
        if time.monotonic() > deadline:
            print("no application with process id %d on the accessibility bus" % pid,
                  file=sys.stderr)
            return 1
        time.sleep(0.05)
        app = application(pid)
    if len(sys.argv) > 4 and sys.argv[3] == "--press":
        return press(app, sys.argv[4])
    out = []
    walk(app, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
