// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class MainDialog;
class QWidget;

// What a screen reader is told about the main window. The sliders read out as their readouts
// show them ("440.00 Hz", "-12.5 dB", "70 % wet") and give their values in those units; the two
// lamps are read-only objects whose state is "Playing"/"Previewing" or "Stopped".

// Names and describes every control and adds the lamps; called once by initDialog.
void describeControls(MainDialog& dialog);

// Tells screen readers that a slider's readout has changed; called after it is rewritten.
void announceReading(QWidget* slider);

// Tells screen readers when a lamp has changed its state; called wherever the lamps are drawn.
void announceLamps(MainDialog& dialog);

// A lamp's state as it is read out.
QString lampState(const MainDialog& dialog, bool previewLamp);
