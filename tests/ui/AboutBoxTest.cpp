// SPDX-License-Identifier: MIT
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "AboutDialog.h"
#include "DialogFixture.h"
#include "ResourceIds.h"

namespace {

// Opens the About box by its button, the system menu and a system command, and checks what it
// shows and that closing it leaves the main dialog as it was. The tests pass through one helper,
// which queues a callback before the modal call blocks, so the callback runs inside the box's own
// event loop and has to close it. The system menu's own opening and the commands beside the About
// one are tested here as well.
class AboutBox : public DialogTest {
  protected:
    // Runs `open` and, inside the About box's modal run, `inside` on the box.
    void withAboutBox(const std::function<void()>& openIt,
                      const std::function<void(QDialog*)>& inside) {
        // Stays false if the callback does not run or finds another widget, because ASSERT_NE
        // leaves just the lambda and not the test.
        bool seen = false;
        // Has to be queued before openIt(), which does not return while the box is open.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            inside(box);
            // Without this a box that `inside` left open would keep openIt() from returning, and
            // the test would hang instead of failing.
            if (box->isVisible()) {
                ADD_FAILURE() << "the About box stayed open";
                box->reject();
            }
        });
        openIt();
        EXPECT_TRUE(seen);
    }

    struct Snapshot {
        int32_t waveType;
        float frequencyHz, gateDb;
        uint32_t length, mix;
        QString lengthText;
        // Compares member by member, floats exactly, which suits values that must not have been
        // touched at all.
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        return {dialog.waveType,   dialog.frequencyHz,
                dialog.gateDb,     dialog.saveLengthSeconds,
                dialog.mixPercent, control<QLineEdit>(Res::lengthBox)->text()};
    }
};

TEST_F(AboutBox, ShowsTheProgramsNameAndItsTwoHalves) {
    open();
    withAboutBox([&] { control<QPushButton>(Res::aboutButton)->click(); },
                 [](QDialog* box) {
                     EXPECT_EQ(box->windowTitle(), "Here's zeb 411...");
                     // The list is searched for whole label texts, so spacing and the trailing
                     // blank of the last one count too.
                     QStringList texts;
                     for (QLabel* label : box->findChildren<QLabel*>())
                         texts << label->text();
                     EXPECT_TRUE(texts.contains("quavon - 0.99b"));
                     EXPECT_TRUE(texts.contains(
                         "Yo yo yo! quavon is here to serve all your modulation needs. It's got "
                         "two seperate parts: the oscillator and the modulator."));
                     EXPECT_TRUE(texts.contains(
                         "The oscillator part lets you play and export a waveform while the "
                         "modulator lets you modulate a wave file with that waveform. "));
                     bool picture = false;
                     // A label without a picture has a null pixmap of size 0 by 0, so it cannot
                     // match.
                     for (QLabel* label : box->findChildren<QLabel*>())
                         picture |= label->pixmap().size() == QSize(90, 135);
                     EXPECT_TRUE(picture);
                     auto* ok = box->findChild<QPushButton*>();
                     // On failure this leaves the lambda with the box still open, and withAboutBox
                     // then rejects it.
                     ASSERT_NE(ok, nullptr);
                     EXPECT_EQ(ok->text(), "OK");
                     EXPECT_TRUE(ok->isDefault());
                     ok->click();
                 });
}

TEST_F(AboutBox, EveryWayToCloseItChangesNothing) {
    open();
    // Moves the gate off its starting position, so that a close which reset the dialog would show
    // up in the snapshot.
    control<QSlider>(Res::gateSlider)->setValue(125);
    const Snapshot before = snapshot();
    const std::function<void(QDialog*)> closes[] = {
        [](QDialog* box) { box->findChild<QPushButton*>()->click(); },
        [](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); },
        [](QDialog* box) { box->close(); },
    };
    for (const auto& close : closes) {
        withAboutBox([&] { control<QPushButton>(Res::aboutButton)->click(); }, close);
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(dialog.isVisible());
    }
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(AboutBox, TheSystemMenuEndsWithTheAboutItemAfterASeparator) {
    open();
    const QList<QAction*> items = dialog.systemMenu()->actions();
    // Guards the index size() - 2 below, which needs at least two items.
    ASSERT_GE(items.size(), 2);
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_EQ(items.last()->text(), "&About Vell...");
    withAboutBox([&] { items.last()->trigger(); },
                 [](QDialog* box) { box->findChild<QPushButton*>()->click(); });
}

TEST_F(AboutBox, AltSpaceOpensTheSystemMenu) {
    open();
    bool shown = false;
    // Runs in the menu's own event loop if it has one, else in the processEvents() below. It
    // closes the menu so that the popup does not outlive the check.
    QTimer::singleShot(0, [&] {
        shown = QApplication::activePopupWidget() == dialog.systemMenu();
        dialog.systemMenu()->close();
    });
    QTest::keyClick(dialog.control(Res::playButton), Qt::Key_Space, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown);
    // Space alone would press the focused Play button, so the key with Alt must not reach it as a
    // click.
    EXPECT_FALSE(dialog.playing);
}

TEST_F(AboutBox, SystemCommandsAreMatchedWithoutTheirLowFourBits) {
    open();
    // These are 16, 21 and 31, which all become 16 once the low four bits are cleared.
    for (int command : {16, 16 | 0x5, 16 | 0xF}) {
        SCOPED_TRACE(command);
        withAboutBox([&] { dialog.onSysCommand(command, 0); },
                     [](QDialog* box) { box->findChild<QPushButton*>()->click(); });
    }
    // Other system commands keep their own meaning.
    dialog.onSysCommand(0xF020, 0);
    EXPECT_TRUE(dialog.isMinimized());
    // Undoes the minimizing, so the next command meets a normal window.
    dialog.showNormal();
    // 32 differs from 16 above the low four bits, so it is not the About command. No callback is
    // queued here to close a box.
    dialog.onSysCommand(32, 0);
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace
