// SPDX-License-Identifier: MIT
#include "ModalBoxes.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Shows the program's modal boxes through a replaceable table of functions. Callers reach the
// table with modalBoxes(), which starts out holding the three local functions here, and
// reportError is a shortcut to its error entry. Each box lives on the stack and blocks its caller
// in exec() until it is answered. File dialogs are first set up by prepareFileDialog, whose icon
// provider finds types from file names.
void showErrorBox(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("ModalBoxes", "Too bad..."),
                    text, QMessageBox::Ok, owner);
    box.exec();
}

void showWholeNumberBox(QWidget* owner) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("ModalBoxes", "Quavon"),
                    QCoreApplication::translate("ModalBoxes", "Please enter a whole number."),
                    QMessageBox::Ok, owner);
    box.exec();
}

QString showFileDialog(QWidget* owner, const FileRequest& request) {
    QFileDialog dialog(owner);
    prepareFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void prepareFileDialog(QFileDialog& dialog, const FileRequest& request) {
    static NameOnlyIconProvider icons; // the dialogs only borrow it
    dialog.setIconProvider(&icons);
    if (!request.folder.isEmpty() && QFileInfo(request.folder).isDir())
        dialog.setDirectory(request.folder);
    dialog.setNameFilters(
        {request.filterLabel, QCoreApplication::translate("ModalBoxes", "All files (*)")});
    if (request.mode == FileRequest::Open) {
        // No default extension: Qt would add it to every name typed or picked without a dot, so
        // that a recording named take1 could never be opened.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        // Qt appends this only to a name without a suffix: take1 is saved as take1.wav, while
        // take1.raw stays as typed.
        dialog.setDefaultSuffix(QStringLiteral("wav"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile); // an existing file is replaced after asking
    }
}

QMimeType NameOnlyIconProvider::typeByName(const QFileInfo& info) const {
    // A name may match several types, and the first is taken; one that matches none, such as
    // take1, counts as plain binary data.
    const QList<QMimeType> byName = types_.mimeTypesForFileName(info.fileName());
    return byName.isEmpty() ? types_.mimeTypeForName(QStringLiteral("application/octet-stream"))
                            : byName.constFirst();
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    // A root is a directory too, so it must be tested first or it would get the folder picture.
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    // The icon is null when the theme has no picture for the type; the generic file picture then
    // stands in.
    const QIcon typed = QIcon::fromTheme(typeByName(info).iconName());
    return typed.isNull() ? icon(File) : typed;
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    // Only for a plain file does Qt's provider look at the contents.
    if (!info.isFile())
        return QAbstractFileIconProvider::type(info);
    const QMimeType type = typeByName(info);
    return type.comment().isEmpty() ? type.name() : type.comment();
}

ModalBoxes realModalBoxes() {
    return {showErrorBox, showWholeNumberBox, showFileDialog};
}

ModalBoxes& modalBoxes() {
    // Built on the first call and shared by reference, so an entry replaced by one caller serves
    // every later one.
    static ModalBoxes boxes = realModalBoxes();
    return boxes;
}

void reportError(QWidget* owner, const QString& text) {
    modalBoxes().error(owner, text);
}
