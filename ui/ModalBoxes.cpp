#include "ModalBoxes.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

void showErrorBox(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Too bad..."), text, QMessageBox::Ok,
                    owner);
    box.exec();
}

void showWholeNumberBox(QWidget* owner) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quavon"),
                    QStringLiteral("Please enter a whole number."), QMessageBox::Ok, owner);
    box.exec();
}

QString showFileDialog(QWidget* owner, const FileRequest& request) {
    QFileDialog dialog(owner);
    dialog.setNameFilters({request.filterLabel, QStringLiteral("All Files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    if (request.mode == FileRequest::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile); // an existing file is replaced after asking
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

ModalBoxes realModalBoxes() {
    return {showErrorBox, showWholeNumberBox, showFileDialog};
}

ModalBoxes& modalBoxes() {
    static ModalBoxes boxes = realModalBoxes();
    return boxes;
}

void reportError(QWidget* owner, const QString& text) {
    modalBoxes().error(owner, text);
}
