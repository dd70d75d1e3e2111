// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

class QWidget;

// Whether the texts of a layout's controls fit them, in the style and the font the controls are
// drawn with: a radio button's or a check box's mark, gap and label within its width, a push
// button's label and margins within its size, a text within its box (wrapped where it wraps), a
// group box's title within its frame.

// The texts of the window's controls (those not hidden) that do not fit, each as "kind: text".
QStringList textsThatDoNotFit(const QWidget& window);

// Whether the main window's and the About box's layouts, built in the application's style as it
// is now, fit their texts.
bool layoutsFitTheStyle();
