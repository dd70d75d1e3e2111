// SPDX-License-Identifier: MIT
// The floor for start-up: a Qt 6 Widgets program that opens one QDialog with the flags of
// Quavon's main window (a top-level window in the task bar with the system menu, minimise and
// close buttons, of the same size), and nothing else. With "--label" the dialog also holds one
// line of text, which is what it costs to bring up the fonts.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                Qt::WindowMinimizeButtonHint);
    dialog.setWindowTitle(QStringLiteral("Quavon"));
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        new QLabel(QStringLiteral("Frequency"), &dialog);
    dialog.setFixedSize(441, 284);
    return dialog.exec();
}
