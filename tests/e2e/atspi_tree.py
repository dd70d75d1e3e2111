#!/usr/bin/python3
"""Reads the accessible tree of one running program through AT-SPI, as a screen reader does.

    atspi_tree.py PID [SECONDS]

Waits (up to SECONDS, default 15) until the program with this process id shows a window on the
accessibility bus, then prints every object below its application, one line each, indented by
depth:  role | name | description | value | states
The value is the Value interface's current value, or "-" for objects without one. Exits with 1
when the program never appears.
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
    out = []
    walk(app, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
