// The floor for start-up: a Qt 6 Widgets program that opens one QDialog with the flags of
// Quavon's main window (a top-level window in the task bar with the system menu, minimise and
// close buttons, of the same size), and nothing else.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                Qt::WindowMinimizeButtonHint);
    dialog.setWindowTitle(QStringLiteral("Quavon"));
    dialog.setFixedSize(441, 284);
    return dialog.exec();
}
