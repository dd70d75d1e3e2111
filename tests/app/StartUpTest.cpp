// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "MainDialog.h"
#include "ProfileFile.h"
#include "ResourceIds.h"
#include "TestSupport.h"
#include "ToneApp.h"
#include "WholeProgram.h"

namespace {

// Runs the whole program inside the test process, with a callback that plays the user at the main
// window, and then checks the profile the run left behind. Profile text written before a run is
// its input, and stored() reads the result after it. Runs within one test share the profile, so a
// later run starts from what the earlier one saved unless the test removes or rewrites the file.
// The callbacks here also close the window themselves, by a button, a key or a command.
class StartUp : public ::testing::Test {
  protected:
    void SetUp() override { QFile::remove(profileFile()); }
    // Made anew for each test but kept through all its runs, so requests and messages add up from
    // run to run.
    BoxAnswers boxes;
};

TEST_F(StartUp, EveryWayOutSavesTheSettings) {
    struct Way {
        const char* name;
        std::function<void(MainDialog&)> leave;
    };
    const Way ways[] = {
        {"Quit", [](MainDialog& d) { control<QPushButton>(d, Res::quitButton)->click(); }},
        {"Escape", [](MainDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](MainDialog& d) { d.close(); }},
        {"system menu Close", [](MainDialog& d) { d.onSysCommand(0xF060, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Without this, a way out that saved nothing would still pass on the values left by the
        // way before it.
        QFile::remove(profileFile());
        runProgram([&](MainDialog& d) {
            changeSomeSettings(d);
            way.leave(d);
        });
        EXPECT_EQ(stored("zebWaveType"), "2");
        EXPECT_EQ(stored("zebFreq"), "261");
        EXPECT_EQ(stored("zebSaveLength"), "3");
        EXPECT_EQ(stored("zebModGate"), "12");
        EXPECT_EQ(stored("zebModMix"), "30");
    }
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(StartUp, QuitReadsTheLengthBoxAndTheCancelPathDoesNot) {
    runProgram([](MainDialog& d) {
        control<QLineEdit>(d, Res::lengthBox)->setText("7");
        control<QPushButton>(d, Res::quitButton)->click();
    });
    EXPECT_EQ(stored("zebSaveLength"), "7");

    runProgram([](MainDialog& d) {
        control<QLineEdit>(d, Res::lengthBox)->setText("9");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // This run loaded 7; the 9 typed into the box was not read on Escape, so 7 is saved again.
    EXPECT_EQ(stored("zebSaveLength"), "7");
}

TEST_F(StartUp, QuitStaysOpenOnALengthThatIsNotAWholeNumber) {
    // One run covers both clicks: the refused one leaves the window open with the bad text
    // selected, ready to be typed over, and the second one, with 12, closes it.
    runProgram([this](MainDialog& d) {
        auto* box = control<QLineEdit>(d, Res::lengthBox);
        box->setText("abc");
        control<QPushButton>(d, Res::quitButton)->click();
        EXPECT_EQ(boxes.wholeNumberMessages, 1);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(box->selectedText(), "abc");
        box->setText("12");
        control<QPushButton>(d, Res::quitButton)->click();
    });
    EXPECT_EQ(stored("zebSaveLength"), "12");
}

TEST_F(StartUp, TheNextStartShowsTheSavedSettings) {
    writeProfileText("[Zeb Info]\nzebWaveType=1\nzebFreq=1000\nzebSaveLength=10\nzebModGate=20\n"
                     "zebModMix=30\n");
    // The gate is stored without its sign, so 20 shows as -20.0 dB. The dry share has no key of
    // its own: it is what the wet share leaves of 100, here 70.
    runProgram([](MainDialog& d) {
        EXPECT_TRUE(control<QRadioButton>(d, Res::sawtoothRadio)->isChecked());
        EXPECT_EQ(control<QLabel>(d, Res::frequencyReadout)->text(), "1000.00 Hz");
        EXPECT_EQ(control<QLabel>(d, Res::gateReadout)->text(), "-20.0 dB");
        EXPECT_EQ(control<QLabel>(d, Res::wetReadout)->text(), "30 %");
        EXPECT_EQ(control<QLabel>(d, Res::dryReadout)->text(), "70 %");
        EXPECT_EQ(control<QLineEdit>(d, Res::lengthBox)->text(), "10");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(stored("zebWaveType"), "1");
    EXPECT_EQ(stored("zebFreq"), "1000");
    EXPECT_EQ(stored("zebSaveLength"), "10");
    EXPECT_EQ(stored("zebModGate"), "20");
    EXPECT_EQ(stored("zebModMix"), "30");
}

TEST_F(StartUp, OutOfRangeValuesAreClampedByTheControlsAndSavedClamped) {
    struct Case {
        const char* profile;
        const char* frequencyReadout;
        const char* gateReadout;
        const char* savedFrequency;
        const char* savedGate;
        const char* savedMix;
    };
    // A stored gate of 100 is loaded as -100 dB, stops at the slider's end of -80 dB and is saved
    // as 80. A mix of 1000 ends at 100 in the same way, and a frequency of 0 is raised to 1.
    const Case cases[] = {
        {"zebFreq=12000\nzebModGate=100\nzebModMix=1000\n", "5000.00 Hz", "-80.0 dB", "5000", "80",
         "100"},
        {"zebFreq=0\nzebModGate=0\nzebModMix=30\n", "1.00 Hz", "0.0 dB", "1", "0", "30"},
        // -5 is read as 4294967291: far beyond every slider's end.
        {"zebFreq=-5\nzebModGate=-5\nzebModMix=-5\n", "5000.00 Hz", "-80.0 dB", "5000", "80",
         "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        writeProfileText(QString("[Zeb Info]\n") + c.profile);
        // No control is moved here, so the clamped values saved below come from filling the
        // controls at the start alone.
        runProgram([&](MainDialog& d) {
            EXPECT_EQ(control<QLabel>(d, Res::frequencyReadout)->text(), c.frequencyReadout);
            EXPECT_EQ(control<QLabel>(d, Res::gateReadout)->text(), c.gateReadout);
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        EXPECT_EQ(stored("zebFreq"), c.savedFrequency);
        EXPECT_EQ(stored("zebModGate"), c.savedGate);
        EXPECT_EQ(stored("zebModMix"), c.savedMix);
    }
}

// The file dialogs open where the last one chose a file, also in the next run; the folder is kept
// in the profile beside the settings, whatever its name holds.
TEST_F(StartUp, TheFileDialogsOpenInTheFolderLastUsedAlsoInTheNextRun) {
    // The later names hold characters with a meaning of their own in an ini file, such as the
    // comma, semicolon, quotes, backslash and a leading @, and a letter outside ASCII. They must
    // come back unchanged.
    for (const QString& name : {QStringLiteral("takes"), QStringLiteral("takes, old; and new"),
                                QStringLiteral("@übung \\ \"1\" = [a]")}) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(profileFile());
        const QString folder = testFolder() + u'/' + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        // Emptied for each name so that the indexes below hold: request 0 is the export's, the
        // middle run makes none, and request 1 is the select button's.
        boxes.fileRequests.clear();
        boxes.files = {folder + "/tone.wav"};
        runProgram([](MainDialog& d) {
            control<QPushButton>(d, Res::exportButton)->click();
            control<QPushButton>(d, Res::quitButton)->click();
        });
        ASSERT_EQ(boxes.fileRequests.size(), 1u);
        EXPECT_TRUE(QFile::exists(folder + "/tone.wav"));

        // The next run: a run that opens no dialog keeps the folder for the one after.
        runProgram([](MainDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
        boxes.files = {QString()}; // cancelled
        runProgram([](MainDialog& d) {
            control<QPushButton>(d, Res::selectButton)->click();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        ASSERT_EQ(boxes.fileRequests.size(), 2u);
        // The folder was chosen in the export dialog and is offered by the select dialog, so the
        // two share one remembered folder.
        EXPECT_EQ(boxes.fileRequests[1].folder, folder);
        EXPECT_EQ(stored("zebWaveType"), "0"); // the settings as they were
    }
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(StartUp, WithoutAFileDialogNoFolderIsKept) {
    runProgram([](MainDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    QSettings ini(profileFile(), QSettings::IniFormat);
    // The five are wave type, frequency, length, gate and mix. The exact-pitch key is not among
    // them, as it is not added while the choice is off, and neither is a folder.
    EXPECT_EQ(ini.allKeys().size(), 5);
    boxes.files = {QString()};
    runProgram([](MainDialog& d) {
        control<QPushButton>(d, Res::exportButton)->click(); // cancelled: no folder chosen
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    ASSERT_EQ(boxes.fileRequests.size(), 1u);
    EXPECT_EQ(boxes.fileRequests[0].folder, QString());
    // This object read the file before the second run; sync() takes in what that run saved, so the
    // check below does not rest on old keys.
    ini.sync();
    EXPECT_FALSE(ini.contains("Files/lastFolder"));
}

// A style in which buttons keep wide margins, as some desktops' do: "Quit" no longer fits.
class WideMargins : public QProxyStyle {
  public:
    // The proxy takes ownership of the Fusion style it wraps, and all but the button margin is
    // still answered by it.
    WideMargins() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_ButtonMargin)
            return 40;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

TEST_F(StartUp, TheDesktopsStyleIsKeptWhereTheLayoutsFitInIt) {
    struct Case {
        const char* name;
        // A function rather than a style, because QApplication::setStyle takes ownership and
        // deletes the style it replaces; each one is made just before it is handed over.
        std::function<QStyle*()> desktops;
        QString styleInTheWindow;
    };
    // The first style is expected to stay. In the second, the 40 pixel margin leaves too little
    // room for the button's text, so the window is expected in Fusion instead.
    const Case cases[] = {
        {"Windows", [] { return QStyleFactory::create(QStringLiteral("Windows")); }, "windows"},
        {"one with wide margins", [] { return new WideMargins; }, "fusion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setStyle(c.desktops());
        QString seen;
        runProgram([&](MainDialog& d) {
            seen = d.style()->name();
            // The wrapper is built on Fusion, so its name might not tell the two apart. Its type
            // does: had it been kept, the text would be "wide margins" and the comparison would
            // fail.
            if (dynamic_cast<const WideMargins*>(d.style()))
                seen = QStringLiteral("wide margins");
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        EXPECT_EQ(seen.toStdString(), c.styleInTheWindow.toStdString());
    }
    // The style belongs to the application, not to a window, so it is set back for the tests that
    // run later in this process.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

} // namespace
