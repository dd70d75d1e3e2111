// SPDX-License-Identifier: MIT
#include "PaletteColours.h"

#include <QImage>
#include <algorithm>
#include <cmath>

namespace {

// An sRGB channel's byte, linearised to 0..1.
double linear(int byte) {
    const double channel = byte / 255.0;
    // Bytes up to 10 (10 / 255 = 0.0392) fall on the straight part near black, and 11 (0.0431) and
    // above on the power curve.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter colour goes on top whichever argument it is, so the ratio is never below 1.
    // Adding 0.05 also keeps the divisor above zero for black: white against black gives 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkScheme(const QColor& window, const QColor& text) {
    return relativeLuminance(text) > relativeLuminance(window);
}

QColor mixed(const QColor& from, const QColor& to, double towardsTo) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto channel = [towardsTo](int x, int y) {
        // Works in either direction, as y - x may be negative: from 200 to 100 at 0.25 gives 175.
        // Only red, green and blue are mixed, so the result is opaque whatever the alpha of the
        // two colours.
        return static_cast<int>(std::lround(x + (y - x) * towardsTo));
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

// With a window channel of 40 and a text channel of 240, the fraction is about 0.286 and the
// tick's channel is 97.
QColor tickColour(const QColor& window, const QColor& text) {
    // Fusion's ticks are the window's colour darkened by a factor of 1.4, that is 1 - 1 / 1.4 of
    // the way to black.
    return mixed(window, text, 1.0 - 1.0 / 1.4);
}

QColor outlineColour(const QColor& window, const QColor& text, double ratio) {
    // Stops at 15 sixteenths because the sixteenth step would be the text colour itself, which is
    // returned below even if it misses the ratio.
    for (int step = 1; step < 16; ++step) {
        const QColor candidate = mixed(window, text, step / 16.0);
        if (contrastRatio(candidate, window) >= ratio)
            return candidate;
    }
    return text.toRgb();
}

QColor meanColour(const QImage& picture) {
    // In this format the channels are not premultiplied, so the loop below applies each pixel's
    // opacity exactly once.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const double alpha = qAlpha(pixel) / 255.0;
            red += alpha * qRed(pixel);
            green += alpha * qGreen(pixel);
            blue += alpha * qBlue(pixel);
            weight += alpha;
        }
    }
    // Reached by an empty picture or one that is transparent throughout; the divisions below would
    // have a zero divisor.
    if (weight == 0)
        return QColor(Qt::transparent);
    return QColor(static_cast<int>(std::lround(red / weight)),
                  static_cast<int>(std::lround(green / weight)),
                  static_cast<int>(std::lround(blue / weight)));
}
