// SPDX-License-Identifier: MIT
#pragma once

class QLineEdit;
class QWidget;

// The up and down arrows beside a box. They step a position within a range, without wrapping,
// and write it into the box as a decimal number; a number typed into the box is where the next
// step starts from. Any text may be typed: the arrows never judge the box. A click on the arrows
// gives the box the focus, and the Up and Down keys in the box step as the arrows do.
class UpDownControl {
  public:
    // Connects the arrows of a layout's up-down control to its buddy box.
    void attach(QWidget* arrows, QLineEdit* buddy);

    void setRange(int low, int high);
    void setPosition(int position); // clamped into the range, and written into the box
    int position() const { return position_; }

    // What one click of an arrow does: +1 for up, -1 for down. The stepped number counts as
    // the user's own input in the box, as a typed one does.
    void step(int delta);

  private:
    QLineEdit* buddy_ = nullptr;
    int low_ = 0;
    int high_ = 100;
    int position_ = 0;
};
