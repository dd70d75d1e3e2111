// SPDX-License-Identifier: MIT
// A file dragged onto the window from the desktop is taken exactly as Select... takes a chosen
// one, while Select... could be pressed; it is never taken as a move.

#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <sndfile.h>

#include "DialogFixture.h"
#include "DroppedFile.h"

namespace {

using namespace Res;

QMimeData* urls(const QList<QUrl>& list) {
    auto* data = new QMimeData;
    data->setUrls(list);
    return data;
}

TEST(DroppedFile, IsTheOneLocalFileADragBrings) {
    const QString folder = QString::fromStdString(testPath(""));
    const QString file = QString::fromStdString(testPath("take.wav"));
    const struct {
        const char* name;
        QList<QUrl> urls;
        QString taken;
    } cases[] = {
        {"a local file", {QUrl::fromLocalFile(file)}, file},
        {"a name with blanks", {QUrl::fromLocalFile("/tmp/my take 1.wav")}, "/tmp/my take 1.wav"},
        {"two files", {QUrl::fromLocalFile(file), QUrl::fromLocalFile("/tmp/b.wav")}, ""},
        {"a folder", {QUrl::fromLocalFile(folder)}, ""},
        {"a web address", {QUrl("https://example.org/take.wav")}, ""},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMimeData> data(urls(c.urls));
        EXPECT_EQ(droppedFile(*data), c.taken);
    }
    QMimeData text;
    text.setText(file);
    EXPECT_EQ(droppedFile(text), QString());
}

TEST(DroppedFile, IsTakenAsACopyOrALinkNeverAsAMove) {
    EXPECT_EQ(takenDropAction(Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
    EXPECT_EQ(takenDropAction(Qt::CopyAction | Qt::LinkAction), Qt::CopyAction);
    EXPECT_EQ(takenDropAction(Qt::LinkAction | Qt::MoveAction), Qt::LinkAction);
    EXPECT_EQ(takenDropAction(Qt::MoveAction), std::nullopt);
    EXPECT_EQ(takenDropAction(Qt::IgnoreAction), std::nullopt);
}

// What the window holds after taking an input one way or the other.
struct Outcome {
    QStringList errors;
    QString inputPath, inputName, nameLabel, lengthLabel;
    float inputSeconds;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
    *out << "errors " << o.errors.join(" | ").toStdString() << ", input "
         << o.inputPath.toStdString() << " (" << o.nameLabel.toStdString() << ", "
         << o.lengthLabel.toStdString() << ")";
}

class FileDrop : public DialogTest {
  protected:
    Outcome outcome() {
        return {boxes.errors,
                dialog.inputPath,
                dialog.inputName,
                control<QLabel>(inputNameLabel)->text(),
                control<QLabel>(inputLengthLabel)->text(),
                dialog.inputSeconds};
    }

    // Drags `data` over the window and lets go, as a file manager would; whether the window
    // took it.
    bool drop(QMimeData* data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
        const std::unique_ptr<QMimeData> owned(data);
        const QPointF at(dialog.width() / 2.0, dialog.height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), offered, data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &enter);
        if (!enter.isAccepted())
            return false;
        EXPECT_NE(enter.dropAction(), Qt::MoveAction);
        QDropEvent dropped(at, offered, data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        EXPECT_NE(dropped.dropAction(), Qt::MoveAction);
        QCoreApplication::processEvents(); // the file is taken once the drop is over
        return true;
    }
    bool dropFile(const std::string& path) {
        return drop(urls({QUrl::fromLocalFile(QString::fromStdString(path))}));
    }
};

struct InputCase {
    const char* name;
    std::function<void(const std::string&)> write;
    const char* message; // the first line of the message, or "" when the file is taken
};

void PrintTo(const InputCase& c, std::ostream* out) {
    *out << c.name;
}

class FileDropAsSelect : public FileDrop, public testing::WithParamInterface<InputCase> {};

// The same file, chosen with Select... in one window and dropped on another: the same message
// or none, the same input and the same labels.
TEST_P(FileDropAsSelect, TakesTheFileWithTheSameChecksAndMessages) {
    const std::string path = testPath("dropped.wav");
    std::filesystem::remove(path);
    if (GetParam().write)
        GetParam().write(path);

    Outcome selected;
    {
        MainDialog other;
        other.createWindow();
        other.show();
        boxes.files.push_back(QString::fromStdString(path));
        qobject_cast<QPushButton*>(other.control(selectButton))->click();
        selected = {boxes.errors,
                    other.inputPath,
                    other.inputName,
                    qobject_cast<QLabel*>(other.control(inputNameLabel))->text(),
                    qobject_cast<QLabel*>(other.control(inputLengthLabel))->text(),
                    other.inputSeconds};
        other.destroyWindow();
        boxes.errors.clear();
    }
    EXPECT_EQ(selected.errors.join("").section(u'\n', 0, 0), GetParam().message);
    open();
    EXPECT_TRUE(dropFile(path));
    EXPECT_EQ(outcome(), selected);
    std::filesystem::remove(path);
}

// Fixture files, written through libsndfile.
void mono(const std::string& p) {
    writeWav(p, std::vector<int16_t>(441000, 7));
}
void stereo(const std::string& p) {
    writeSoundFile(p, std::vector<int16_t>(2000, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
}
void at22050(const std::string& p) {
    writeSoundFile(p, std::vector<int16_t>(2000, 1), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050);
}
void floats(const std::string& p) {
    writeSoundFile(p, std::vector<int16_t>(2000, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}
void text(const std::string& p) {
    writeBytes(p, {'h', 'e', 'l', 'l', 'o'});
}

INSTANTIATE_TEST_SUITE_P(
    , FileDropAsSelect,
    testing::Values(InputCase{"TenSeconds", mono, ""},
                    InputCase{"Stereo", stereo, "Error : Input file must be a"},
                    InputCase{"At22050Hz", at22050, "Error : Input file must be a"},
                    InputCase{"FloatSamples", floats,
                              "Error : Input file is not a valid WAV file."},
                    InputCase{"NotASoundFile", text, "Error in opening file."},
                    InputCase{"Missing", {}, "Error in opening file."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileDrop, ARefusedFileLeavesTheInputThatWasThere) {
    const std::string good = testPath("good.wav");
    const std::string twoChannels = testPath("stereo.wav");
    writeWav(good, std::vector<int16_t>(44100, 3));
    stereo(twoChannels);
    open();
    ASSERT_TRUE(dropFile(good));
    const Outcome before = outcome();
    EXPECT_EQ(before.nameLabel, "good.wav");
    EXPECT_EQ(before.lengthLabel, "1.00 secs");
    ASSERT_TRUE(dropFile(twoChannels));
    Outcome after = outcome();
    EXPECT_EQ(after.errors,
              QStringList{"Error : Input file must be a\n44100 Hz, 16-bit, mono file.\n"
                          "stereo.wav: 44100 Hz, 16-bit, 2 channels"});
    after.errors.clear();
    EXPECT_EQ(after, before);
}

TEST_F(FileDrop, IsRefusedWhileSelectCannotBePressedAndWhatCannotBeAFile) {
    const std::string good = testPath("good.wav");
    writeWav(good, std::vector<int16_t>(44100, 3));
    open();
    control<QPushButton>(playButton)->click();
    ASSERT_TRUE(dialog.playing);
    ASSERT_FALSE(control<QPushButton>(selectButton)->isEnabled());
    EXPECT_FALSE(dropFile(good));
    control<QPushButton>(playButton)->click();
    ASSERT_FALSE(dialog.playing);

    EXPECT_FALSE(drop(urls({QUrl::fromLocalFile(QString::fromStdString(good))}), Qt::MoveAction));
    EXPECT_FALSE(drop(urls({QUrl::fromLocalFile(QString::fromStdString(testPath("")))})));
    EXPECT_FALSE(drop(urls({QUrl::fromLocalFile(QString::fromStdString(good)),
                            QUrl::fromLocalFile(QString::fromStdString(good))})));
    EXPECT_EQ(dialog.inputPath, "/none/");
    EXPECT_TRUE(boxes.errors.isEmpty());
    // Offered only as a link, it is taken as one; the file stays where it was.
    EXPECT_TRUE(drop(urls({QUrl::fromLocalFile(QString::fromStdString(good))}), Qt::LinkAction));
    EXPECT_EQ(dialog.inputPath, QString::fromStdString(good));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(good)));
}

// A file dropped just before a click on Modulate... that was already waiting: the drop is
// taken only after the command, whose Save dialog runs a modal loop of its own, and the output
// is compared with the input the command opened, not with the file dropped meanwhile.
TEST_F(FileDrop, ADropTakenLateNeverLetsModulateWriteOverItsInput) {
    const std::string first = testPath("first.wav");
    const std::string dropped = testPath("dropped.wav");
    const std::vector<int16_t> firstSamples(44100, 1000);
    writeWav(first, firstSamples);
    writeWav(dropped, std::vector<int16_t>(22050, 5));
    open();
    ASSERT_TRUE(dropFile(first));
    ASSERT_EQ(dialog.inputPath, QString::fromStdString(first));

    // The Save dialog, answered with the input the command opened, from its own modal loop.
    QStringList inputWhileSaving;
    modalBoxes().chooseFile = [&](QWidget* owner, const FileRequest&) {
        QDialog box(owner);
        box.setWindowModality(Qt::ApplicationModal);
        QTimer::singleShot(0, &box, &QDialog::accept);
        box.exec();
        inputWhileSaving << dialog.inputPath;
        return QString::fromStdString(first);
    };
    const QPointF at(dialog.width() / 2.0, dialog.height() / 2.0);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    ASSERT_TRUE(drop.isAccepted());
    control<QPushButton>(modulateButton)->click();

    EXPECT_EQ(inputWhileSaving, QStringList{QString::fromStdString(first)});
    EXPECT_EQ(boxes.errors, QStringList{"Error : Input and output filenames are the same.\n\n"});
    EXPECT_EQ(readSamples(first), firstSamples);
    // Once the command is over, the dropped file is the input.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.inputPath, QString::fromStdString(dropped), 5000);
}

// A recording named on the command line, to be taken once the window is shown.
class FileToTake : public testing::Test {
  protected:
    void SetUp() override {
        writeWav(good, std::vector<int16_t>(44100, 3));
        dialog.takeInputWhenShown(QString::fromStdString(good));
    }

    const BoxAnswers boxes;
    const std::string good = testPath("good.wav");
    MainDialog dialog;
};

// The run ends before the window ever ran (the program asked to end while it was set up):
// nothing is taken into the window that is gone.
TEST_F(FileToTake, IsDroppedWithTheRunThatEndedBeforeItBegan) {
    dialog.endRun();
    EXPECT_EQ(dialog.runModal(), QDialog::Rejected);
    QTest::qWait(100);
    EXPECT_EQ(dialog.inputPath, "/none/");
    EXPECT_TRUE(boxes.errors.isEmpty());
}

// A file named on the command line while a box is up over the window at the start (the sound
// output could not be had, say): taken once the box is closed, not under it.
TEST_F(FileToTake, WaitsForTheBoxThatIsUpWhenTheWindowIsShown) {
    // The box comes up first thing in the run, and is closed a while later.
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    QStringList inputUnderTheBox;
    QTimer::singleShot(0, &box, [&] {
        QTimer::singleShot(300, &box, [&] {
            inputUnderTheBox << dialog.inputPath;
            box.accept();
        });
        box.exec();
    });
    // The run ends once the file is taken, or after a while without it.
    QElapsedTimer running;
    running.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (dialog.inputPath != "/none/" || running.elapsed() > 5000)
            dialog.accept();
    });
    watch.start(20);
    EXPECT_EQ(dialog.runModal(), QDialog::Accepted);
    EXPECT_EQ(inputUnderTheBox, QStringList{"/none/"});
    EXPECT_EQ(dialog.inputPath, QString::fromStdString(good));
    EXPECT_TRUE(boxes.errors.isEmpty());
}

} // namespace
