// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

// The frequency as the window shows it and as the user types it, without a window.

// "440.00 Hz": the readout's text of the frequency.
QString frequencyReadoutText(float frequencyHz);

// The readout's text, followed by the frequency that really sounds wherever it differs:
// "5000.00 Hz, sounds at 5512.50 Hz" with the whole-sample period, "5000.00 Hz" with exact
// pitch. The sounding frequency gets as many decimals as it takes to differ from the readout's
// (13 Hz sounds at 13.001 Hz).
QString frequencyReading(float frequencyHz, bool exactPitch);

// A frequency typed into the editor: whole hertz from 1 to 5000, digits alone (spaces around
// them are dropped); none for any other text.
std::optional<int> typedFrequency(const QString& text);

// What a typed frequency out of range or not a whole number brings.
QString frequencyRefusedText();
