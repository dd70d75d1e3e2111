// SPDX-License-Identifier: MIT
#pragma once

// Marks a text that the user reads, in code below the window that has no Qt: the translation
// tools collect it under `context` (as they collect QT_TRANSLATE_NOOP), and the window looks it
// up there before it shows it. The text itself stays as it is.
#define TRANSLATABLE_TEXT(context, text) text
