// SPDX-License-Identifier: MIT
// Saves the whole screen of the X display in $DISPLAY as a PNG file: quavon_screen_grab <file>.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: quavon_screen_grab <file.png>\n", stderr);
        return 2;
    }
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    if (screen.isNull() || !screen.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "quavon_screen_grab: cannot save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
