// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QSize>

class QApplication;
class QWidget;

// Fixed-size windows on a compositor that makes them larger all the same.
//
// On Wayland the compositor decides a window's size when it maximises it (weston does so on
// Super+Shift+M, or from the maximise button Qt draws on every title bar), and a client that
// then shows another size is cut off with a protocol error: the program would die, and the
// settings of its run would be lost. Qt holds a fixed-size window to its size, so here:
//
// - The window takes whatever size the compositor gives it (Qt's own limit is lifted), while
//   the compositor is still told the fixed size as the window's least and largest, so that one
//   that honours it offers no maximise and no resizing.
// - A maximised or full-screen window is put back to its normal size at once; only when the
//   compositor insists (it maximises it again within a second) does it stay so.
// - While larger than its size, a window of a layout file shows its controls in its middle (one
//   with a layout of Qt's, a message box, spreads it over the size). A resize that is neither
//   (a compositor that let the edges be dragged) is undone.
//
// Nothing of this happens on X11: window managers there keep a fixed-size window as it is.

// Watches every top-level window of the program from now on, on Wayland.
void keepFixedSizeWindowsWhole(QApplication& app);

// The same for one window, on any platform (the tests use it on the offscreen one). Once is
// enough; a window that is not of a fixed size is left alone until it is.
void keepFixedSizeWindowWhole(QWidget& window);

// Where a window of `content`'s size shows its controls in a window of `window`'s size: in its
// middle, rounding down; at its top-left corner when it is not larger.
QPoint centredOffset(QSize window, QSize content);

// How far the window's controls are moved from their places now (0, 0 at its own size).
QPoint contentOffset(const QWidget& window);
