// SPDX-License-Identifier: MIT
// The program in German (LANGUAGE=de), on the real stack at 1x and 2x: its own windows and
// messages, the note menu and Qt's file dialog all speak German; the screenshots of each are
// kept to be looked at (the texts' fit is measured by the ui tests).

#include <sndfile.h>

#include "DesktopSession.h"
#include "SoundFixtures.h"

namespace {

class E2eGerman : public DesktopSession, public testing::WithParamInterface<int> {
  protected:
    void adjustEnvironment(QProcessEnvironment& environment) const override {
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
        if (GetParam() != 1)
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(GetParam()));
    }
    // A place of the main window from the layout, in the screen's pixels at this scale.
    QPoint at(int x, int y, int w, int h) const { return GetParam() * middleOf(x, y, w, h); }
    QString shot(const char* name) const {
        return QStringLiteral("%1-%2x").arg(QLatin1String(name)).arg(GetParam());
    }
};

TEST_P(E2eGerman, EveryWindowSpeaksGerman) {
    // A refused file from the command line brings the first message.
    writeSoundFile(path("stereo.wav"), std::vector<int16_t>(2000, 100),
                   SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    programArguments = {QString::fromStdString(path("stereo.wav"))};
    start();
    const QString message = waitForWindow(QStringLiteral("Schade..."));
    screenshot(shot("german-message"));
    waitForFocus(message);
    keys({"Return"});
    waitUntilGone(message);
    screenshot(shot("german-main-window"));

    click(mainWindow, at(140, 23, 50, 12)); // Über
    const QString about = waitForWindow(QStringLiteral("Alles über zeb..."));
    screenshot(shot("german-about-box"));
    waitForFocus(about);
    keys({"Return"});
    waitUntilGone(about);

    waitForFocus(mainWindow);
    keys({"alt+w"}); // Wählen...
    const QString open = waitForWindow(QStringLiteral("Öffnen"));
    screenshot(shot("german-file-dialog"));
    waitForFocus(open);
    keys({"Escape"});
    waitUntilGone(open);

    waitForFocus(mainWindow);
    click(mainWindow, at(11, 56, 120, 22), 3); // the frequency slider's note menu
    waitForWindowCount(2);
    keys({"Down", "Right"}); // into octave 6, where B is H
    waitForWindowCount(3);
    screenshot(shot("german-note-menu"));
    keys({"Escape", "Escape"});
    waitForWindowCount(1);

    waitForFocus(mainWindow);
    keys({"alt+b"}); // Beenden
    waitForExit();
    EXPECT_EQ(readProfile(), defaultProfile());
}

INSTANTIATE_TEST_SUITE_P(, E2eGerman, testing::Values(1, 2), [](const auto& info) {
    return std::string(info.param == 1 ? "AtOneX" : "AtTwoX");
});

} // namespace
