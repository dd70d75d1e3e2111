// SPDX-License-Identifier: MIT
#pragma once

// Every number by which the program addresses a layout, control, icon, picture, menu or string.

namespace Res {

// Dialog layouts.
inline constexpr int aboutLayout = 100;
inline constexpr int mainLayout = 102;
inline constexpr int progressLayout = 161;

// String resources.
inline constexpr int aboutMenuText = 101;

// Icons.
inline constexpr int bigIcon = 128;
inline constexpr int playLampOn = 131;
inline constexpr int playLampOff = 132;
inline constexpr int smallIcon = 153;
inline constexpr int previewLampOn = 159;
inline constexpr int previewLampOff = 160;

// Pictures, which the layouts name by number.
inline constexpr int sineGlyph = 142;
inline constexpr int sawtoothGlyph = 144;
inline constexpr int squareGlyph = 146;
inline constexpr int aboutPicture = 158;

// Controls of the main dialog.
inline constexpr int quitButton = 1;
inline constexpr int aboutButton = 1000;
inline constexpr int exportButton = 1001;
inline constexpr int modulateButton = 1002;
inline constexpr int playButton = 1003;
inline constexpr int previewButton = 1004;
inline constexpr int sineRadio = 1005;
inline constexpr int sawtoothRadio = 1006;
inline constexpr int squareRadio = 1007;
inline constexpr int triangleRadio = 1008;
inline constexpr int pulseRadio = 1009;
inline constexpr int noiseRadio = 1010;
inline constexpr int selectButton = 1011;
inline constexpr int gateSlider = 1012;
inline constexpr int mixSlider = 1013;
inline constexpr int frequencyReadout = 1014;
inline constexpr int frequencySlider = 1015;
inline constexpr int gateReadout = 1016;
inline constexpr int lengthBox = 1017;
inline constexpr int wetReadout = 1018;
inline constexpr int lengthSpin = 1019;
inline constexpr int dryReadout = 1020;
inline constexpr int inputNameLabel = 1025;
inline constexpr int inputLengthLabel = 1026;
// The exact-pitch check box, and the edit that opens in place of the frequency readout.
inline constexpr int exactPitchBox = 1027;
inline constexpr int frequencyEditor = 1028;
inline constexpr int levelView = 1030;

// Control of the About box: its OK, the same number as the main dialog's Quit.
inline constexpr int aboutOkButton = 1;

// Control of the progress window.
inline constexpr int progressBar = 1024;

// System-menu command of the About item.
inline constexpr int aboutCommandId = 16;

} // namespace Res
