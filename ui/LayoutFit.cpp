// SPDX-License-Identifier: MIT
#include "LayoutFit.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "DialogLayout.h"
#include "ResourceIds.h"

// Measures each control with its own font and style against the size it has now, so the controls
// must be polished and laid out before the call. A text that needs exactly the room it has counts
// as fitting.
QStringList textsThatDoNotFit(const QWidget& window) {
    QStringList tooLong;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Asks whether the control would show if the window did. The dialogs of
        // layoutsFitTheStyle() are never shown, and isVisible() would skip all their controls.
        if (!widget->isVisibleTo(&window))
            continue;
        const QFontMetrics metrics = widget->fontMetrics();
        QStyle* style = widget->style();
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            // The ampersand marks the shortcut letter and is not drawn, so it is left out of the
            // width. A mark of 13, a gap of 6 and a label of 80 pixels need 99.
            const int needed =
                style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio) +
                metrics.horizontalAdvance(radio->text().remove(u'&'));
            if (needed > radio->width())
                tooLong << QStringLiteral("radio: ") + radio->text();
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            const int needed = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) +
                               metrics.horizontalAdvance(box->text().remove(u'&'));
            if (needed > box->width())
                tooLong << QStringLiteral("check box: ") + box->text();
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            const int needed = metrics.horizontalAdvance(button->text().remove(u'&')) +
                               2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            if (needed > button->width() || metrics.height() > button->height())
                tooLong << QStringLiteral("button: ") + button->text();
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            // The tall rectangle leaves room for a wrapped text to report its full height. A text
            // that does not wrap, or a single word wider than the label, shows up as too much
            // width instead.
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                     label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
            if (needed.width() > label->width() || needed.height() > label->height())
                tooLong << QStringLiteral("text: ") + label->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            // A title has to leave 16 pixels of the box's width free.
            if (metrics.horizontalAdvance(group->title()) + 16 > group->width())
                tooLong << QStringLiteral("group: ") + group->title();
        }
    }
    return tooLong;
}

bool layoutsFitTheStyle() {
    for (int layout : {Res::mainLayout, Res::aboutLayout}) {
        QDialog trial;
        // Each layout is built into a dialog of its own, which goes with its controls at the end
        // of the turn.
        buildDialog(trial, loadLayout(layout));
        // Qt otherwise polishes a widget only when it is first shown; without this the measuring
        // could use a font or metrics that the style has yet to change.
        trial.ensurePolished();
        for (QWidget* control : trial.findChildren<QWidget*>())
            control->ensurePolished();
        if (!textsThatDoNotFit(trial).isEmpty())
            return false;
    }
    return true;
}
