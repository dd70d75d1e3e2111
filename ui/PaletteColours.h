// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

class QImage;

// The colours that the window's own drawings (the wave pictures, the slider ticks, the lamps'
// outlines) take from the palette, so that they stay visible on a dark colour scheme as on the
// light one. Contrast is measured as the Web Content Accessibility Guidelines measure it: the
// relative luminance of each colour in sRGB, and (lighter + 0.05) / (darker + 0.05).

// 0 for black to 1 for white.
double relativeLuminance(const QColor& colour);
// 1:1 for two equal colours up to 21:1 for black and white, in either order.
double contrastRatio(const QColor& a, const QColor& b);

// A palette whose text is lighter than its window: a dark colour scheme.
bool isDarkScheme(const QColor& window, const QColor& text);

// The colour a fraction `towardsTo` of the way from `from` to `to`, channel by channel.
QColor mixed(const QColor& from, const QColor& to, double towardsTo);

// Slider ticks on a dark scheme: Fusion draws them a little darker than the window, which on a
// dark window all but hides them; these lie as far from the window, but towards its text.
QColor tickColour(const QColor& window, const QColor& text);

// The least step from the window towards its text (in sixteenths) that stands out from the
// window by `ratio` at least; the text itself when no step does.
QColor outlineColour(const QColor& window, const QColor& text, double ratio);

// The colour a picture shows on average: its pixels weighed by their opacity.
QColor meanColour(const QImage& picture);

// The contrast a lamp must keep against the window; below it, it gets an outline.
constexpr double lampContrast = 3.0;
