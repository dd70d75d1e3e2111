// SPDX-License-Identifier: MIT
// The windows as a user of each language reads them: every text comes through Qt's translation
// (so that a text the translators never saw cannot slip onto the screen), and the mnemonics of
// one window or menu never share a letter.

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QTimer>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sndfile.h>
#include <sys/stat.h>

#include "AboutDialog.h"
#include "DialogFixture.h"
#include "FileReasons.h"
#include "NoteTable.h"
#include "ProgressDialog.h"
#include "ScopedEnvironment.h"
#include "SoundFixtures.h"
#include "SoundReasons.h"
#include "TranslatedMessages.h"

namespace {

// Answers every lookup from the language's translation of the program, and notes the texts
// asked for and given: a text on the screen that is neither was never looked up.
class RecordingTranslator : public QTranslator {
  public:
    explicit RecordingTranslator(const QString& language) {
        if (!language.isEmpty()) {
            EXPECT_TRUE(program_.load(QStringLiteral("quavon_") + language, ":/i18n"));
        }
    }
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        const QString found = program_.translate(context, source, disambiguation, n);
        known_ << QString::fromUtf8(source) << found;
        return found;
    }
    // Looked up as it is, or made from a looked-up text by filling in its placeholders (%1).
    bool looked(const QString& text) const {
        if (known_.contains(text))
            return true;
        static const QRegularExpression placeholder(QStringLiteral("\\\\%\\d"));
        for (const QString& known : known_) {
            if (!known.contains(u'%'))
                continue;
            QString pattern = QRegularExpression::escape(known);
            pattern.replace(placeholder, QStringLiteral(".+"));
            if (QRegularExpression(QRegularExpression::anchoredPattern(pattern))
                    .match(text)
                    .hasMatch())
                return true;
        }
        return false;
    }

  private:
    QTranslator program_;
    mutable QSet<QString> known_;
};

// A readout or number the window writes itself: the same in every language.
bool isReading(const QString& text) {
    static const QRegularExpression reading(QStringLiteral("^-?\\d+(\\.\\d+)?( Hz| dB| %)?$"));
    return reading.match(text).hasMatch();
}

// Every text a widget of `window` shows or gives a screen reader, with where it is.
QStringList textsOf(QWidget* window) {
    QStringList texts;
    const auto add = [&](const QObject* where, const QString& text) {
        if (!text.isEmpty())
            texts << text + QStringLiteral("\t(") + where->metaObject()->className() +
                         QStringLiteral(")");
    };
    add(window, window->windowTitle());
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(button, button->text());
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(label, label->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            add(group, group->title());
        if (auto* menu = qobject_cast<QMenu*>(widget))
            for (QAction* action : menu->actions())
                add(action, action->text());
        add(widget, widget->accessibleName());
        add(widget, widget->accessibleDescription());
    }
    return texts;
}

// The mnemonic letters of these texts that more than one of them uses.
QStringList sharedMnemonics(const QStringList& texts) {
    QMap<QChar, QStringList> users;
    for (const QString& text : texts) {
        const qsizetype at =
            QString(text).replace(QStringLiteral("&&"), QStringLiteral("__")).indexOf(u'&');
        if (at >= 0 && at + 1 < text.size())
            users[text[at + 1].toLower()] << text;
    }
    QStringList shared;
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        if (it.value().size() > 1)
            shared << it.value().join(QStringLiteral(" / "));
    return shared;
}

class TranslatedWindows : public DialogTest, public testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override { QCoreApplication::installTranslator(&translator); }
    void TearDown() override {
        DialogTest::TearDown();
        QCoreApplication::removeTranslator(&translator);
    }

    // A slider's reading: its readout's text, then a text looked up ("50 % wet").
    bool isReadingWithLookedUpWords(const QString& text) const {
        static const QRegularExpression reading(QStringLiteral("^-?\\d+(\\.\\d+)? (Hz|dB|%)"));
        const QRegularExpressionMatch found = reading.match(text);
        return found.hasMatch() && translator.looked(text.mid(found.capturedLength()));
    }

    void expectAllLookedUp(QWidget* window) {
        for (const QString& text : textsOf(window)) {
            const QString shown = text.section(u'\t', 0, 0);
            EXPECT_TRUE(translator.looked(shown) || isReading(shown) ||
                        isReadingWithLookedUpWords(shown))
                << "not translated: " << text.toStdString();
        }
    }

    RecordingTranslator translator{QString::fromLatin1(GetParam())};
};

TEST_P(TranslatedWindows, TheMainWindowAndItsSystemMenuShowOnlyTranslatedTexts) {
    open();
    expectAllLookedUp(&dialog);
    QStringList buttons;
    for (auto* button : dialog.findChildren<QAbstractButton*>())
        buttons << button->text();
    EXPECT_EQ(sharedMnemonics(buttons), QStringList());
    QStringList items;
    for (QAction* action : dialog.systemMenu()->actions())
        items << action->text();
    EXPECT_EQ(items.size(), 4); // Minimize, Close, the separator and the About item
    EXPECT_EQ(sharedMnemonics(items), QStringList());
}

TEST_P(TranslatedWindows, TheAboutBoxAndTheProgressWindowShowOnlyTranslatedTexts) {
    open();
    AboutDialog about(&dialog);
    expectAllLookedUp(&about);
    ProgressDialog progress(&dialog, 100);
    expectAllLookedUp(&progress);
}

TEST_P(TranslatedWindows, TheNoteMenuNamesEveryNoteInTheLanguage) {
    open();
    QStringList names;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* octave : menu->actions())
            for (QAction* note : octave->menu()->actions())
                names << note->text();
        menu->close();
    });
    QSlider* slider = control<QSlider>(Res::frequencySlider);
    const QPoint at = slider->mapTo(&dialog, QPoint(5, 5));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, dialog.mapToGlobal(at));
    QApplication::sendEvent(&dialog, &event);
    ASSERT_EQ(names.size(), qsizetype(noteTable().size()));
    for (size_t i = 0; i < noteTable().size(); ++i)
        EXPECT_TRUE(translator.looked(names[qsizetype(i)])) << noteTable()[i].name;
}

INSTANTIATE_TEST_SUITE_P(, TranslatedWindows, testing::Values("", "de"), [](const auto& info) {
    return std::string(*info.param ? info.param : "en");
});

// A recording Select... refuses for its shape is told of in German, what it is as well.
class GermanWindow : public DialogTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(german.load(QStringLiteral("quavon_de"), ":/i18n"));
        QCoreApplication::installTranslator(&german);
    }
    void TearDown() override {
        DialogTest::TearDown();
        QCoreApplication::removeTranslator(&german);
    }
    QTranslator german;
};

TEST_F(GermanWindow, SaysWhatAFileOfTheWrongShapeIs) {
    const std::string path = testPath("Aufnahme.wav");
    writeSoundFile(path, std::vector<int16_t>(400, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2);
    open();
    boxes.files.push_back(QString::fromStdString(path));
    control<QAbstractButton>(Res::selectButton)->click();
    EXPECT_EQ(boxes.errors,
              QStringList{QStringLiteral("Fehler: Die Eingabedatei muss eine\nMono-"
                                         "Datei mit 44100 Hz und 16 Bit sein.\n"
                                         "Aufnahme.wav: 48000 Hz, 16 Bit, 2 Kanäle")});
}

// The reason on a refusal's second line is told in German too; the system's own reasons stay
// as the system gives them.
struct GermanReasonCase {
    const char* name;
    const char* file;
    // How the input at `path` is made, and whether Modulate... is to read it while it is cut,
    // rather than Select... refusing it.
    std::function<void(const std::string& path)> make;
    bool cutWhileModulated;
    std::string secondLine;
};

void PrintTo(const GermanReasonCase& row, std::ostream* out) {
    *out << row.name;
}

class GermanReasons : public GermanWindow, public testing::WithParamInterface<GermanReasonCase> {};

TEST_P(GermanReasons, StandOnTheMessagesSecondLine) {
    const GermanReasonCase& row = GetParam();
    const std::string path = testPath(row.file);
    row.make(path);
    open();
    boxes.files.push_back(QString::fromStdString(path));
    control<QAbstractButton>(Res::selectButton)->click();
    if (row.cutWhileModulated) {
        ASSERT_EQ(boxes.errors, QStringList());
        // A tenth of the way through, the file is cut to 3000 samples.
        QTimer::singleShot(0, [&] {
            auto* bar = QApplication::activeModalWidget()->findChild<QProgressBar*>();
            QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
                if (value == 100)
                    std::filesystem::resize_file(path, 44 + 2 * 3000);
            });
        });
        boxes.files.push_back(QString::fromStdString(testPath("Ausgabe.wav")));
        control<QAbstractButton>(Res::modulateButton)->click();
    }
    EXPECT_EQ(boxes.errors, QStringList{QStringLiteral("Fehler beim Öffnen der Datei.\n") +
                                        QString::fromStdString(row.secondLine)});
}

INSTANTIATE_TEST_SUITE_P(
    , GermanReasons,
    testing::Values(
        GermanReasonCase{
            "NotARegularFile", "Rohr",
            [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false,
            "Rohr: Keine reguläre Datei"},
        GermanReasonCase{"NoSamples", "leer.wav",
                         [](const std::string& path) { writeWav(path, {}); }, false,
                         "leer.wav: Die Datei enthält keine Samples"},
        GermanReasonCase{
            "CutWhileRead", "Aufnahme.wav",
            [](const std::string& path) { writeWav(path, std::vector<int16_t>(441000, 1000)); },
            true, "Aufnahme.wav: Die Datei wurde während des Lesens kürzer"},
        GermanReasonCase{"TheSystemsReason", "Ordner",
                         [](const std::string& path) { std::filesystem::create_directory(path); },
                         false, std::string("Ordner: ") + std::strerror(EISDIR)}),
    [](const auto& info) { return std::string(info.param.name); });

// A sound output's reason of its own is German too: here the disk driver's card that takes no
// more (a full disk), which ends its stream as an unplugged card would.
TEST_F(GermanWindow, TellsWhyTheSoundOutputWasLost) {
    open();
    {
        const ScopedEnvironment cardFull{{"SDL_DISKAUDIOFILE", "/dev/full"}};
        control<QAbstractButton>(Res::playButton)->click();
    }
    ASSERT_TRUE(dialog.playing);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog.playing; }, 10000));
    EXPECT_EQ(boxes.errors, QStringList{QStringLiteral(
                                "Die Tonausgabe ging verloren!\nDer Ton wurde angehalten.\n"
                                "SDL: Der Ausgabestrom von disk wurde getrennt.")});
}

// Every reason of ours is recognised with whatever values it was made with, and told in German
// with the same values; any other text passes as it is.
class GermanReasonTexts : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(german.load(QStringLiteral("quavon_de"), ":/i18n"));
        QCoreApplication::installTranslator(&german);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&german); }
    QTranslator german;
};

TEST_F(GermanReasonTexts, TakeEveryReasonOfOursWithItsValues) {
    // Values with the marks an expression or a placeholder could take for their own.
    const std::vector<std::string> values{"Input/output error (5); [a.b*c]", "50% of %1",
                                          "take (2).wav.old"};
    std::vector<const char*> reasons(FileReason::all.begin(), FileReason::all.end());
    reasons.insert(reasons.end(), SoundReason::all.begin(), SoundReason::all.end());
    for (const char* reason : reasons) {
        SCOPED_TRACE(reason);
        const QString translation = german.translate("Reason", reason);
        ASSERT_FALSE(translation.isEmpty());
        EXPECT_NE(translation, QString::fromUtf8(reason));
        EXPECT_EQ(translatedReason(filledIn(reason, values)),
                  filledIn(translation.toStdString(), values));
    }
}

TEST_F(GermanReasonTexts, LeaveEveryOtherTextAsItIs) {
    for (const std::string text :
         {"No such file or directory", "Too long ago", "Not a regular file, says the system",
          "a file that is Not a regular file", "the file became shorter",
          "Couldn't open /nonexistent-folder/sound.raw", "%1; the old contents", ""}) {
        EXPECT_EQ(translatedReason(text), text);
    }
}

// German names its B "H"; the sharps keep their signs.
TEST(GermanNoteMenu, NamesBAsH) {
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral("quavon_de"), ":/i18n"));
    for (const Note& note : noteTable()) {
        SCOPED_TRACE(note.name);
        const QString name = german.translate("NoteMenu", note.name);
        EXPECT_EQ(name, QString::fromLatin1(note.name) == u"B" ? QStringLiteral("H")
                                                               : QString::fromLatin1(note.name));
    }
}

} // namespace
