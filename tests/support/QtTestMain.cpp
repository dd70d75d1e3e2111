// SPDX-License-Identifier: MIT
// The main of every test program that needs Qt: the tests run headless on Qt's offscreen
// platform, with SDL's disk audio driver as the sound card and a private folder for the settings
// profile and the recorded sound, so a test never touches the user's own.
#include <QDir>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include "ToneApp.h"

int main(int argc, char** argv) {
    QTemporaryDir folder(QDir::tempPath() + "/quavon-test-XXXXXX");
    qputenv("QUAVON_TEST_FOLDER", folder.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", (folder.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", (folder.path() + "/sound.raw").toUtf8());
    qputenv("SDL_DISKAUDIODELAY", "1"); // milliseconds per device buffer: faster than real time

    ::testing::InitGoogleMock(&argc, argv);
    ToneApp app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    return RUN_ALL_TESTS();
}
