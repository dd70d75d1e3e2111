// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QMenu>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "MainDialog.h"
#include "NoteTable.h"

namespace {

// The twelve names of the note table, for the translators: German, for one, calls B "H". The
// octaves are numbers and stay as they are.
[[maybe_unused]] constexpr const char* noteNames[] = {
    QT_TRANSLATE_NOOP("NoteMenu", "C"),  QT_TRANSLATE_NOOP("NoteMenu", "C#"),
    QT_TRANSLATE_NOOP("NoteMenu", "D"),  QT_TRANSLATE_NOOP("NoteMenu", "D#"),
    QT_TRANSLATE_NOOP("NoteMenu", "E"),  QT_TRANSLATE_NOOP("NoteMenu", "F"),
    QT_TRANSLATE_NOOP("NoteMenu", "F#"), QT_TRANSLATE_NOOP("NoteMenu", "G"),
    QT_TRANSLATE_NOOP("NoteMenu", "G#"), QT_TRANSLATE_NOOP("NoteMenu", "A"),
    QT_TRANSLATE_NOOP("NoteMenu", "A#"), QT_TRANSLATE_NOOP("NoteMenu", "B"),
};

} // namespace

void MainDialog::showNoteMenu(QWidget*, QPoint point) {
    if (playing)
        return; // the sounding loop must keep matching the frequency shown
    const QRect slider(frequencySlider->mapToGlobal(QPoint(0, 0)), frequencySlider->size());
    if (!slider.contains(point)) // left and top edges are inside, right and bottom outside
        return;

    QMenu menu(this);
    QMenu* octave = nullptr;
    for (const Note& note : noteTable()) {
        if (!octave || octave->title() != QLatin1String(note.octave))
            octave = menu.addMenu(QString::fromLatin1(note.octave));
        QAction* item = octave->addAction(QCoreApplication::translate("NoteMenu", note.name));
        connect(item, &QAction::triggered, this, [this, id = note.commandId] { onCommand(id); });
    }
    menu.exec(point);
}

namespace {

// The middle of a slider's thumb, in the slider's own pixels.
QPoint thumbCentre(const QSlider& slider) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.subControls = QStyle::SC_None;
    option.orientation = slider.orientation();
    option.maximum = slider.maximum();
    option.minimum = slider.minimum();
    option.tickPosition = slider.tickPosition();
    option.tickInterval = slider.tickInterval();
    option.upsideDown = slider.orientation() == Qt::Horizontal
                            ? slider.invertedAppearance() != (option.direction == Qt::RightToLeft)
                            : !slider.invertedAppearance();
    option.direction = Qt::LeftToRight; // upsideDown has taken the direction in
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    return slider.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
        .center();
}

} // namespace

QPoint MainDialog::keyboardMenuPoint() const {
    // A request from the keyboard carries no point of its own; it is meant for the control with
    // the focus, so on the frequency slider the menu opens at the thumb, as a click there would.
    if (frequencySlider && frequencySlider->hasFocus())
        return frequencySlider->mapToGlobal(thumbCentre(*frequencySlider));
    return QPoint(-1, -1);
}

void MainDialog::addNoteMenuKeys() {
    // The Menu key reaches contextMenuEvent through the platform; Shift+F10 does not.
    connect(new QShortcut(QKeySequence(Qt::ShiftModifier | Qt::Key_F10), this),
            &QShortcut::activated, this,
            [this] { showNoteMenu(focusWidget(), keyboardMenuPoint()); });
}

void MainDialog::applyNoteCommand(int command) {
    if (const Note* note = findNote(command)) {
        frequencySlider->setValue(note->position);
        readFrequencySlider();
    }
}
