// SPDX-License-Identifier: MIT
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <sstream>
#include <string>
#include <vector>

// Presses and releases `keys` (xdotool's names, "+" between held keys, e.g. "Return" or
// "alt+p") through the XTEST extension, to whichever window has the focus, and flushes them to
// the server. False, with nothing pressed, when a name is no key.
inline bool pressKeys(Display* display, const std::string& keys, std::string& unknown) {
    std::vector<KeyCode> codes;
    std::stringstream names(keys);
    std::string name;
    while (std::getline(names, name, '+')) {
        if (name == "alt")
            name = "Alt_L";
        else if (name == "ctrl")
            name = "Control_L";
        else if (name == "shift")
            name = "Shift_L";
        const KeySym sym = XStringToKeysym(name.c_str());
        if (sym == NoSymbol) {
            unknown = name;
            return false;
        }
        codes.push_back(XKeysymToKeycode(display, sym));
    }
    for (const KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XFlush(display);
    return true;
}
