// SPDX-License-Identifier: MIT
// The typed frequency: a small edit over the frequency readout, opened by F2 on the slider or a
// double-click on the readout, taken by Return.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <algorithm>
#include <initializer_list>

#include "FrequencyText.h"
#include "MainDialog.h"
#include "ModalBoxes.h"
#include "ResourceIds.h"
#include "SliderScales.h"

namespace {

QLineEdit* editorOf(const MainDialog& dialog) {
    return qobject_cast<QLineEdit*>(dialog.control(Res::frequencyEditor));
}

// A press of one of these keys alone (Enter of the keypad counts).
bool isKey(QEvent* event, std::initializer_list<int> keys) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return std::find(keys.begin(), keys.end(), key->key()) != keys.end();
}

} // namespace

void MainDialog::addFrequencyEditorKeys() {
    QLineEdit* editor = editorOf(*this);
    editor->setAccessibleName(QCoreApplication::translate("Accessibility", "Frequency in hertz"));
    editor->setMaxLength(16);
    editor->installEventFilter(this);
    control(Res::frequencySlider)->installEventFilter(this);
    control(Res::frequencyReadout)->installEventFilter(this);
}

bool MainDialog::frequencyEditorEvent(QObject* watched, QEvent* event) {
    QLineEdit* editor = editorOf(*this);
    if (!editor)
        return false;
    if (watched == editor) {
        // Return and Escape stay with the editor: neither may reach the dialog, where Return
        // would press Play and Escape end the program.
        if (isKey(event, {Qt::Key_Return, Qt::Key_Enter})) {
            takeTypedFrequency();
            return true;
        }
        if (isKey(event, {Qt::Key_Escape})) {
            closeFrequencyEditor();
            return true;
        }
        // The editor's own menu (paste) leaves it open; anything else that takes the focus
        // puts the readout back.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            closeFrequencyEditor();
        return false;
    }
    if ((watched == control(Res::frequencySlider) && isKey(event, {Qt::Key_F2})) ||
        (watched == control(Res::frequencyReadout) &&
         event->type() == QEvent::MouseButtonDblClick)) {
        openFrequencyEditor();
        return true;
    }
    return false;
}

void MainDialog::openFrequencyEditor() {
    QLineEdit* editor = editorOf(*this);
    // The frequency slider's rules: nothing to type while Play or Preview sounds.
    if (!frequencySlider->isEnabled() || !editor->isEnabled() || editor->isVisible())
        return;
    editor->setText(QString::number(static_cast<int>(frequencyHz)));
    editor->selectAll();
    control(Res::frequencyReadout)->hide();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

void MainDialog::takeTypedFrequency() {
    const std::optional<int> hertz = typedFrequency(editorOf(*this)->text());
    closeFrequencyEditor();
    if (!hertz) {
        reportError(this, frequencyRefusedText());
        return;
    }
    // As a picked note does: the slider moves, and the frequency is read from it.
    frequencySlider->setValue(FrequencyScale::positionFor(*hertz));
    readFrequencySlider();
}

void MainDialog::closeFrequencyEditor() {
    QLineEdit* editor = editorOf(*this);
    if (!editor || !editor->isVisible())
        return;
    // The focus goes back to the slider before the editor goes, which would otherwise hand it
    // on along the tab order.
    if (editor->hasFocus())
        frequencySlider->setFocus(Qt::OtherFocusReason);
    editor->hide();
    control(Res::frequencyReadout)->show();
}
