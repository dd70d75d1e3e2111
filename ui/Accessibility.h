// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <map>

class QLabel;
class QSlider;
class QWidget;

// What a screen reader is told about the main window. The sliders read out as their readouts
// show them ("440.00 Hz", "-12.5 dB", "70 % wet") and give their values in those units; the two
// lamps are pictures whose description is their state, "Playing"/"Previewing" or "Stopped".

// Names and describes every control of the main window, given by number as its layout built
// them, and the two lamps beside Play and Preview; called once by initDialog.
void describeControls(const std::map<int, QWidget*>& controls, QLabel* playLamp,
                      QLabel* previewLamp);

// Tells screen readers what a slider's readout shows now; called whenever it is rewritten. A
// `note` follows in the description alone (the frequency that really sounds), not in the value.
void tellReading(QSlider* slider, const QString& readout, const QString& note = QString());

// Tells screen readers the lamps' states when they have changed; called wherever they are drawn.
void tellLampStates(QLabel* playLamp, bool playing, QLabel* previewLamp, bool previewing);
