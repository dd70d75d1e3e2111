// SPDX-License-Identifier: MIT
#include "ElidedName.h"

#include <QFontMetrics>

// Sets the extension's width aside and, where enough is left, elides only the stem into the rest.
QString elidedFileName(const QString& name, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString ellipsis = QStringLiteral("…");
    const int stemWidth = width - metrics.horizontalAdvance(extension);
    // With a 10-pixel "…" and a 40-pixel extension, a width of 69 leaves 29, under 30, so the
    // whole name is elided.
    if (extension.isEmpty() || stemWidth < 3 * metrics.horizontalAdvance(ellipsis))
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    return metrics.elidedText(name.left(dot), Qt::ElideMiddle, stemWidth) + extension;
}
