#!/usr/bin/python3
"""What a screen reader sees of a running program, through the desktop's
accessibility bus (AT-SPI, as Orca reads it).

atspi_tree.py APP dump          one line per object of the program's windows:
                                role, name, value, minimum, maximum, states
                                (focused, checked, selected, showing) and the
                                screen rectangle (x y width height), tab-separated
atspi_tree.py APP focus         the line of the object that has the focus
atspi_tree.py APP press NAME    runs the first action (press, toggle) of the
                                showing object of that name
atspi_tree.py APP set NAME V    sets the value of the showing slider of that name

APP is a part of the application's name. Exits 1 when the program or the
object is not found within ten seconds.
"""
import sys
import time

import pyatspi

STATES = [
    (pyatspi.STATE_FOCUSED, "focused"),
    (pyatspi.STATE_CHECKED, "checked"),
    (pyatspi.STATE_SELECTED, "selected"),
    (pyatspi.STATE_SHOWING, "showing"),
]


def application(part):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and part.lower() in (app.name or "").lower():
                return app
        time.sleep(0.2)
    return None


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    # What does not show (the hidden dialogs and their many parts) is not
    # read further: each object costs the bus a round trip.
    if depth > 0 and not node.getState().contains(pyatspi.STATE_SHOWING):
        return
    for child in node:
        yield from walk(child, depth + 1)


def describe(node):
    states = node.getState()
    names = [name for state, name in STATES if states.contains(state)]
    value = minimum = maximum = ""
    try:
        v = node.queryValue()
        value, minimum, maximum = (f"{x:g}" for x in (v.currentValue, v.minimumValue, v.maximumValue))
    except NotImplementedError:
        pass
    place = "0 0 0 0"
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        place = f"{box.x} {box.y} {box.width} {box.height}"
    except NotImplementedError:
        pass
    return "\t".join([node.getRoleName(), node.name or "", value, minimum, maximum, ",".join(names), place])


def find(app, name):
    for node in walk(app):
        if node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
            return node
    return None


def main():
    app = application(sys.argv[1])
    if app is None:
        print("no application", sys.argv[1], file=sys.stderr)
        return 1
    command = sys.argv[2]
    if command == "dump":
        for node in walk(app):
            print(describe(node))
        return 0
    if command == "focus":
        for node in walk(app):
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                print(describe(node))
                return 0
        print("nothing focused", file=sys.stderr)
        return 1
    node = find(app, sys.argv[3])
    if node is None:
        print("no object", sys.argv[3], file=sys.stderr)
        return 1
    if command == "press":
        node.queryAction().doAction(0)
    elif command == "set":
        node.queryValue().currentValue = float(sys.argv[4])
    return 0


if __name__ == "__main__":
    sys.exit(main())
