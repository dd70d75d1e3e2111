// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

// The frequency as the window shows it and as the user types it, without a window.

// "440.00 Hz": the readout's text of the frequency.
QString frequencyReadoutText(float frequencyHz);

// The frequency that really sounds, to follow the readout's text wherever it differs from it:
// ", sounds at 5512.50 Hz" for 5000 Hz with the whole-sample period, nothing with exact pitch.
// It gets as many decimals as it takes to differ from the readout's (13 Hz sounds at 13.001 Hz).
QString soundingNote(float frequencyHz, bool exactPitch);

// The readout's text and the note: "5000.00 Hz, sounds at 5512.50 Hz".
QString frequencyReading(float frequencyHz, bool exactPitch);

// A frequency typed into the editor: whole hertz from 1 to 5000, digits alone (spaces around
// them are dropped); none for any other text.
std::optional<int> typedFrequency(const QString& text);

// What a typed frequency out of range or not a whole number brings.
QString frequencyRefusedText();
