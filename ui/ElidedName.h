// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QFontMetrics;

// A file name shortened to fit `width` pixels: the middle of the name before its extension gives
// way to "…", so that both ends and the extension stay readable ("ok-tru…take-2.wav"). A name
// that fits is returned as it is; so is an extension that would leave no room for the rest,
// which is then shortened in the middle as a whole.
QString elidedFileName(const QString& name, const QFontMetrics& metrics, int width);
