// SPDX-License-Identifier: MIT
// What the real window says when the input that Modulate... or Preview asks for first is not
// given: nothing for a cancel, and only its own message for a refused file.

#include <sndfile.h>

#include <chrono>
#include <thread>

#include "DesktopSession.h"
#include "SoundFixtures.h"

namespace {

using namespace std::chrono_literals;

struct FirstInputCase {
    const char* name;
    QString mnemonic; // Modulate... or Preview
    bool refusedFile; // a stereo file is chosen, else the dialog is cancelled
};

void PrintTo(const FirstInputCase& c, std::ostream* out) {
    *out << c.name;
}

class E2eFirstInput : public DesktopSession, public testing::WithParamInterface<FirstInputCase> {
  protected:
    // No further box comes: a moment for one to appear, then the main window alone.
    void expectNoMoreBoxes() {
        std::this_thread::sleep_for(500ms);
        waitForWindowCount(1);
    }
};

TEST_P(E2eFirstInput, ShowsNoMessageOrOnlyItsOwn) {
    const FirstInputCase& c = GetParam();
    const std::string stereo = path("stereo.wav");
    writeSoundFile(stereo, std::vector<int16_t>(2000, 100), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100,
                   2);
    start();
    waitForFocus(mainWindow);
    keys({c.mnemonic});
    if (c.refusedFile) {
        answerFileDialog(QStringLiteral("Open"), stereo);
        const QString box = waitForWindow(QStringLiteral("Too bad..."));
        screenshot(QStringLiteral("refused-input"));
        waitForFocus(box);
        keys({"Return"});
        waitUntilGone(box);
    } else {
        const QString dialog = waitForWindow(QStringLiteral("Open"));
        waitForFocus(dialog);
        keys({"Escape"});
        waitUntilGone(dialog);
    }
    expectNoMoreBoxes();
    quit();
}

INSTANTIATE_TEST_SUITE_P(, E2eFirstInput,
                         testing::Values(FirstInputCase{"ModulateCancelled", "alt+m", false},
                                         FirstInputCase{"ModulateRefused", "alt+m", true},
                                         FirstInputCase{"PreviewCancelled", "alt+r", false},
                                         FirstInputCase{"PreviewRefused", "alt+r", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
