// SPDX-License-Identifier: MIT
// What a desktop user expects of the window beyond its layouts: the focus shown from the first
// key, the file dialogs in the folder last used, the length box's Up and Down keys, a typed
// length that survives the window being drawn again, and a program that is gone as soon as its
// window is.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "DesktopSession.h"

namespace {

using E2eFocusFrame = DesktopSession;

// The Sine radio, checked in both pictures: first as the window opens, then after a Space on it
// (which it already is). Only the focus frame tells them apart: Qt itself shows it only once
// a key moved the focus.
TEST_F(E2eFocusFrame, TheFirstKeyShowsWhereTheFocusIs) {
    start();
    waitForFocus(mainWindow);
    const QRect sine(geometry(mainWindow).topLeft() + QPoint(35, 21), QSize(42, 16));
    const QImage opened = screenshot(QStringLiteral("focus-at-the-start")).copy(sine);
    keys({"space"});
    const QImage afterKeys = waitForScreen(QStringLiteral("focus-after-keys"),
                                           [&](const QImage& s) { return s.copy(sine) != opened; });
    int framed = 0;
    const QImage radio = afterKeys.copy(sine);
    for (int y = 0; y < radio.height(); ++y)
        for (int x = 0; x < radio.width(); ++x)
            framed += radio.pixel(x, y) != opened.pixel(x, y);
    std::printf("%d pixels of the Sine radio changed with the frame\n", framed);
    EXPECT_GT(framed, 20);
    quit();
}

using E2eFileFolder = DesktopSession;

// Run one saves into a folder of its own; run two's dialog opens there, so a bare name lands in
// it.
TEST_F(E2eFileFolder, TheNextRunsFileDialogOpensInTheFolderLastUsed) {
    const QString takes = QString::fromStdString(path("takes, new"));
    ASSERT_TRUE(QDir().mkpath(takes));
    start();
    waitForFocus(mainWindow);
    keys({"alt+e"});
    answerFileDialog(QStringLiteral("Save As"),
                     (takes + QStringLiteral("/first.wav")).toStdString());
    waitForSoundFile((takes + QStringLiteral("/first.wav")).toStdString(), 3 * 44100);
    quit();
    EXPECT_EQ(readProfile()["Files/lastFolder"], takes);

    start(); // in the test's folder, not in the one last used
    waitForFocus(mainWindow);
    keys({"alt+e"});
    answerFileDialog(QStringLiteral("Save As"), "second.wav");
    waitForSoundFile((takes + QStringLiteral("/second.wav")).toStdString(), 3 * 44100);
    quit();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("second.wav"))));
}

using E2eLengthBox = DesktopSession;

// The length typed into the box, and stepped with the Up key, is still there after the window
// was minimised and restored (drawn anew) before the box lost the focus: it is what is saved.
TEST_F(E2eLengthBox, ATypedLengthSurvivesAMinimiseAndUpStepsIt) {
    start();
    waitForFocus(mainWindow);
    // From Sine: the three sliders, Quit, About, Play, then the length box.
    keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "ctrl+a"});
    type(QStringLiteral("17"));
    keys({"Up", "Up"});
    screenshot(QStringLiteral("typed"));
    minimiseAndRestore(mainWindow);
    waitForFocus(mainWindow);
    screenshot(QStringLiteral("restored"));
    keys({"Tab"}); // leaving the box takes the length in
    quit();
    EXPECT_EQ(readProfile()["Zeb Info/zebSaveLength"], "19");
}

using E2eEnd = DesktopSession;

// Once the window has gone, the program is gone within 0.3 s. The second run finds a profile
// that already holds everything it would write.
TEST_F(E2eEnd, TheProgramEndsAsItsWindowCloses) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "LeakSanitizer looks through the whole heap at the program's end";
#endif
    start();
    quit();
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        start();
        waitForFocus(mainWindow);
        keys({"Escape"});
        waitUntilGone(mainWindow);
        QElapsedTimer sinceTheWindow;
        sinceTheWindow.start();
        waitForExit();
        std::printf("the program ended %lld ms after its window\n", sinceTheWindow.elapsed());
        EXPECT_LT(sinceTheWindow.elapsed(), 300);
    }
    EXPECT_EQ(readProfile(), defaultProfile());
}

} // namespace
