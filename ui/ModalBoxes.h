// SPDX-License-Identifier: MIT
#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;

// The boxes a person answers: the program's error box, the toolkit's whole-number message and
// the file dialogs. They are reached only through here, so that tests can answer them.

struct FileRequest {
    enum Mode { Open, Save } mode;
    QString filterLabel; // the first filter entry, for example "WAV Files (*.wav)"
    QString folder = {}; // where the dialog opens; the working folder when empty or gone
};

struct ModalBoxes {
    std::function<void(QWidget* owner, const QString& text)> error;
    std::function<void(QWidget* owner)> wholeNumber;
    // The full path of the chosen file, or an empty string when the dialog was cancelled.
    std::function<QString(QWidget* owner, const FileRequest& request)> chooseFile;
};

// The boxes in use: the real ones unless a test put others in their place.
ModalBoxes& modalBoxes();

// The real boxes.
ModalBoxes realModalBoxes();

// The one message box of every failure: caption "Too bad...", the stop icon and one OK button.
void reportError(QWidget* owner, const QString& text);

// Sets up a file dialog for a request: its folder, its filters (the request's own, then one that
// lists every file, with or without a dot in its name), the mode, the default extension "wav"
// when saving, and icons and types that go by the names alone.
void prepareFileDialog(QFileDialog& dialog, const FileRequest& request);

// Icons and type names for the file dialogs, by the name alone. Qt's own provider guesses a
// type from a file's first bytes when the name does not tell it, and a file whose contents
// cannot be read yet (/proc/kmsg, a file another program holds a lease on) then stops the whole
// window until it can.
class NameOnlyIconProvider : public QFileIconProvider {
  public:
    using QFileIconProvider::icon; // by kind: the style's own pictures
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

  private:
    QMimeType typeByName(const QFileInfo& info) const;

    QMimeDatabase types_;
};
