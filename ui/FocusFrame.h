// SPDX-License-Identifier: MIT
#pragma once

class QApplication;

// Qt draws the frame of the keyboard focus in a window only once the focus has been moved there
// with Tab: a window opened with the focus on its first control, used with the arrow keys, never
// shows where the keys go. With this, the first key pressed in any of the program's windows
// shows the frame, as Tab does. Nothing changes for a window used with the mouse alone.
void showFocusFrameFromTheFirstKey(QApplication& app);
