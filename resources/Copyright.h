// SPDX-License-Identifier: MIT
#pragma once

#include "Translatable.h"

// What both programs' --version says below their names and version: quavon in the user's
// language, quavon-render as it stands here.
inline constexpr const char* copyrightLines = TRANSLATABLE_TEXT(
    "CommandLine", "Copyright (c) 2026 The Quavon developers.\nReleased under the MIT licence.");
