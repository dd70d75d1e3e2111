#include <QMenu>
#include <QSlider>

#include "MainDialog.h"
#include "NoteTable.h"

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
        QAction* item = octave->addAction(QString::fromLatin1(note.name));
        connect(item, &QAction::triggered, this, [this, id = note.commandId] { onCommand(id); });
    }
    menu.exec(point);
}

void MainDialog::applyNoteCommand(int command) {
    if (const Note* note = findNote(command)) {
        frequencySlider->setValue(note->position);
        readFrequencySlider();
    }
}
