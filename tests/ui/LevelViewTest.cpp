// SPDX-License-Identifier: MIT
// The strip below the window's controls that shows where the gate opens: what it says and draws
// before and after Select..., as the gate slider moves, while a long recording is read and while
// Preview sounds. Its figures are checked against a plain count of the samples the gate lets
// through.
#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <algorithm>
#include <filesystem>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <sndfile.h>

#include "DialogFixture.h"
#include "DialogLayout.h"
#include "DirectFormula.h"
#include "GateLevels.h"
#include "LevelView.h"
#include "Modulation.h"

namespace {

using namespace Res;

// The description a reader hears, worked out from the samples themselves.
QString expectedText(const std::vector<int16_t>& samples, int position) {
    return QString::fromStdString(shareSentenceDirect(samples, position));
}

QString hint() {
    return QStringLiteral("Select... a recording to see where the gate opens");
}

// The descriptions Qt hands a screen reader's bridge while it lives.
struct DescriptionLog {
    DescriptionLog() {
        log = this;
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::DescriptionChanged && event->accessibleInterface() &&
                qobject_cast<LevelView*>(event->object()))
                log->told << event->accessibleInterface()->text(QAccessible::Description);
        });
    }
    ~DescriptionLog() {
        QAccessible::installUpdateHandler(nullptr);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        log = nullptr;
    }
    QStringList told;
    static inline DescriptionLog* log = nullptr;
};

class LevelStrip : public DialogTest {
  protected:
    LevelView* view() { return dialog.levelView(); }
    QAccessibleInterface* accessible() { return QAccessible::queryAccessibleInterface(view()); }

    void select(const std::string& path) {
        boxes.files.push_back(QString::fromStdString(path));
        control<QPushButton>(selectButton)->click();
        ASSERT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join(u'\n').toStdString();
    }
    void waitForTheEnd() {
        QTRY_VERIFY_WITH_TIMEOUT(view()->state() != LevelView::State::reading, 60000);
    }
    void selectAndRead(const std::string& path) {
        select(path);
        waitForTheEnd();
        ASSERT_EQ(view()->state(), LevelView::State::read);
    }

    // The strip as the screen shows it, at this pixel ratio, with this palette.
    QImage picture(qreal ratio = 1) {
        QImage image(view()->size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(dialog.palette().color(QPalette::Window));
        view()->render(&image);
        return image;
    }
};

TEST_F(LevelStrip, SitsBelowEveryControlAsTheLastTabStopAndSaysHowToGetAView) {
    open();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->geometry(), dialogUnitsToPixels(QRect(6, 173, 184, 44)));
    for (QWidget* widget : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (widget != view() && widget->isVisible()) {
            EXPECT_LE(widget->geometry().bottom(), view()->geometry().top() - 8)
                << dialog.controlId(widget);
        }
    }
    EXPECT_EQ(view()->state(), LevelView::State::noInput);
    EXPECT_EQ(accessible()->role(), QAccessible::Chart);
    EXPECT_EQ(accessible()->text(QAccessible::Name), "Input level");
    EXPECT_EQ(accessible()->text(QAccessible::Description), hint());
    EXPECT_TRUE(accessible()->state().focusable);
    control<QPushButton>(selectButton)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view());

    // Nothing but the line of text: the graph's place is the window's own colour.
    const QImage strip = picture();
    const QRect graph = view()->graphArea();
    for (int x = graph.left(); x <= graph.right(); x += 7)
        for (int y = graph.top(); y <= graph.bottom(); y += 5)
            ASSERT_EQ(strip.pixel(x, y), dialog.palette().color(QPalette::Window).rgb());
}

TEST_F(LevelStrip, AfterSelectItGivesTheExactShareAndFollowsTheGateSliderMovedByKeys) {
    open();
    DescriptionLog log;
    const std::vector<int16_t> words = spokenWords();
    const std::string input = testPath("words.wav");
    writeWav(input, words);
    selectAndRead(input);
    EXPECT_EQ(accessible()->text(QAccessible::Description), expectedText(words, 800));
    EXPECT_EQ(view()->levels().columns(), 274u); // one to a pixel across the strip
    ASSERT_FALSE(log.told.isEmpty());
    EXPECT_EQ(log.told.back(), expectedText(words, 800));

    QSlider* gate = control<QSlider>(gateSlider);
    gate->setFocus();
    const struct {
        Qt::Key key;
        int position;
    } steps[] = {{Qt::Key_Up, 799},      {Qt::Key_PageUp, 789}, {Qt::Key_Home, 0},
                 {Qt::Key_PageDown, 10}, {Qt::Key_Down, 11},    {Qt::Key_End, 800}};
    for (const auto& step : steps) {
        QTest::keyClick(gate, step.key);
        ASSERT_EQ(gate->value(), step.position);
        EXPECT_EQ(accessible()->text(QAccessible::Description), expectedText(words, step.position));
        EXPECT_EQ(log.told.back(), expectedText(words, step.position));
    }
    // Some gates between open for part of the words only.
    EXPECT_NE(expectedText(words, 300), expectedText(words, 0));
}

// Every figure the strip draws is the profile's: the columns that the gate opens wholly are in
// the highlight colour, those it shuts wholly are not, and the line stands where the scale puts
// the gate. Checked on a light and a dark palette at 1x and 2x, whose pictures are kept.
struct Look {
    const char* name;
    bool dark;
    qreal ratio;
};

void PrintTo(const Look& l, std::ostream* out) {
    *out << l.name;
}

QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    return dark;
}

class LevelStripLook : public LevelStrip, public testing::WithParamInterface<Look> {};

TEST_P(LevelStripLook, DrawsTheColumnsInTheHighlightWhereTheGateOpens) {
    const Look& look = GetParam();
    open();
    if (look.dark)
        dialog.setPalette(darkPalette());
    // Loud and quiet halves, then the spoken words: at -40 dB the loud half opens wholly.
    std::vector<int16_t> samples(44100, 20000);
    std::fill(samples.begin() + 22050, samples.end(), int16_t(100));
    const std::vector<int16_t> words = spokenWords();
    samples.insert(samples.end(), words.begin(), words.end());
    writeWav(testPath("look.wav"), samples);
    selectAndRead(testPath("look.wav"));
    control<QSlider>(gateSlider)->setValue(400);
    const QImage strip = picture(look.ratio);
    const QString folder = QStringLiteral(E2E_ARTIFACTS_DIR "/LevelStrip");
    QDir().mkpath(folder);
    strip.save(folder + QStringLiteral("/strip-%1.png").arg(QLatin1String(look.name)));
    QImage whole(dialog.size() * look.ratio, QImage::Format_ARGB32);
    whole.setDevicePixelRatio(look.ratio);
    dialog.render(&whole);
    whole.save(folder + QStringLiteral("/window-%1.png").arg(QLatin1String(look.name)));

    const QPalette colours = dialog.palette();
    const LevelProfile& levels = view()->levels();
    const QRect inside = view()->graphArea();
    const int bottom = int((inside.bottom() + 1) * look.ratio) - 1;
    auto columnX = [&](uint32_t c) {
        return int(inside.left() * look.ratio +
                   (c + 0.5) * inside.width() * look.ratio / levels.columns());
    };
    int wholly = 0, shut = 0;
    for (uint32_t c = 0; c < levels.columns(); ++c) {
        const QRgb seen = strip.pixel(columnX(c), bottom);
        const double share = levels.columnShare(c, 400);
        if (share == 1.0) {
            EXPECT_EQ(seen, colours.color(QPalette::Highlight).rgb()) << "column " << c;
            ++wholly;
        } else if (levels.columnPeak(c) < gateThresholdAtPosition(400) &&
                   gateScaleHeight(levels.columnPeak(c)) > 0.2) {
            EXPECT_NE(seen, colours.color(QPalette::Highlight).rgb()) << "column " << c;
            EXPECT_NE(seen, colours.color(QPalette::Base).rgb()) << "column " << c;
            ++shut;
        }
    }
    EXPECT_GT(wholly, 50);
    EXPECT_GT(shut, 20);
    // The gate line crosses the strip in the text colour, where the scale puts -40 dB.
    const int lineY =
        int((inside.bottom() + 1) * look.ratio) -
        int(std::lround(gateScaleHeightAtPosition(400) * inside.height() * look.ratio));
    EXPECT_EQ(strip.pixel(columnX(levels.columns() - 1), lineY),
              colours.color(QPalette::Text).rgb());
    // The text stands out from the window behind it.
    const QColor text = colours.color(QPalette::WindowText);
    const QColor window = colours.color(QPalette::Window);
    EXPECT_GT(std::abs(text.lightness() - window.lightness()), 128);
}

INSTANTIATE_TEST_SUITE_P(, LevelStripLook,
                         testing::Values(Look{"Light1x", false, 1}, Look{"Light2x", false, 2},
                                         Look{"Dark1x", true, 1}, Look{"Dark2x", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ten minutes of speech: Select... returns before the samples are read, the strip fills in
// piece by piece, the window taking its events in between, and is whole well within a second.
TEST_F(LevelStrip, TenMinutesFillInWhileTheWindowAnswers) {
    open();
    const std::vector<int16_t> speech = longSpeech(600);
    const std::string input = testPath("ten-minutes.wav");
    writeWav(input, speech);

    std::vector<uint32_t> columnsSeen;
    QObject::connect(view(), &LevelView::levelsChanged,
                     [&] { columnsSeen.push_back(view()->levels().columns()); });
    // A timer of the window's thread, as any event of the window would be served.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        ++ticks;
    });

    QElapsedTimer clock;
    clock.start();
    select(input);
    const qint64 selectReturned = clock.elapsed();
    EXPECT_EQ(view()->state(), LevelView::State::reading);
    EXPECT_TRUE(columnsSeen.empty()) << "the strip was filled before Select... returned";
    sinceTick.start();
    ticker.start(1);
    waitForTheEnd();
    const qint64 whole = clock.elapsed();
    ticker.stop();
    ASSERT_EQ(view()->state(), LevelView::State::read);
    EXPECT_EQ(view()->levels().columns(), 274u);
    EXPECT_EQ(view()->levels().samples(), speech.size());
    EXPECT_EQ(view()->text(), expectedText(speech, 800));
    // It came in pieces, each drawn before the next.
    ASSERT_GE(columnsSeen.size(), 10u);
    EXPECT_TRUE(std::is_sorted(columnsSeen.begin(), columnsSeen.end()));
    EXPECT_LT(columnsSeen.front(), 274u);
    EXPECT_GT(ticks, 0);
    // The window's thread was never held up for long: generous for a loaded machine, yet far
    // below what a reading on this thread would take.
    EXPECT_LT(longestGap, 250);
    std::printf("ten minutes: Select... returned after %lld ms, drawn whole after %lld ms, "
                "in %zu pieces; the window's longest wait between two ticks %lld ms\n",
                static_cast<long long>(selectReturned), static_cast<long long>(whole),
                columnsSeen.size(), static_cast<long long>(longestGap));
    // Generous for a machine under load; the real figure is printed above.
    EXPECT_LT(whole, 10000);
}

// Six hours (a sparse file of silence, 1.9 GB): the strip shows how far the reading has got.
// Another file chosen meanwhile takes the strip over; the first reading's news are dropped.
TEST_F(LevelStrip, SixHoursShowTheirProgressAndGiveWayToTheNextChoice) {
    open();
    const std::string six = testPath("six-hours.wav");
    writeSilentWav(six, 6 * 3600 * 44100);
    select(six);
    QTRY_VERIFY_WITH_TIMEOUT(view()->levels().columns() > 0, 30000);
    ASSERT_EQ(view()->state(), LevelView::State::reading);
    EXPECT_LT(view()->levels().columns(), 274u);
    EXPECT_TRUE(view()->text().startsWith(QStringLiteral("Reading the recording's levels... ")));
    EXPECT_TRUE(view()->text().endsWith(QStringLiteral(" %")));
    EXPECT_EQ(accessible()->text(QAccessible::Description), view()->text());
    // The strip draws what has come so far.
    const QImage partly = picture();
    const QRect graph = view()->graphArea();
    EXPECT_EQ(partly.pixel(graph.center()), dialog.palette().color(QPalette::Base).rgb());

    const std::vector<int16_t> words = spokenWords();
    writeWav(testPath("words.wav"), words);
    selectAndRead(testPath("words.wav"));
    EXPECT_EQ(view()->text(), expectedText(words, 800));
    QTest::qWait(50); // any news of the first reading still queued are taken now, and dropped
    EXPECT_EQ(view()->levels().samples(), words.size());
}

// A file that is cut or removed while its levels are read gives the strip's own note, and no
// message box: the chosen input stays, as Select... accepted it.
struct Mishap {
    const char* name;
    void (*befall)(const std::string& path);
    const char* note;
};

void PrintTo(const Mishap& m, std::ostream* out) {
    *out << m.name;
}

class LevelStripMishap : public LevelStrip, public testing::WithParamInterface<Mishap> {};

TEST_P(LevelStripMishap, GivesTheStripsOwnNote) {
    open();
    const std::string six = testPath("six-hours.wav");
    writeSilentWav(six, 6 * 3600 * 44100);
    select(six);
    QTRY_VERIFY_WITH_TIMEOUT(view()->levels().columns() > 0, 30000);
    GetParam().befall(six);
    waitForTheEnd();
    EXPECT_EQ(view()->text(), GetParam().note);
    EXPECT_EQ(accessible()->text(QAccessible::Description), GetParam().note);
    EXPECT_EQ(view()->levels().columns(), 0u);
    EXPECT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(dialog.inputPath.toStdString(), six);
}

INSTANTIATE_TEST_SUITE_P(
    , LevelStripMishap,
    testing::Values(
        Mishap{"CutShort",
               [](const std::string& path) { std::filesystem::resize_file(path, 1000000); },
               "The recording changed while it was read: Select... it again"},
        Mishap{"Removed", [](const std::string& path) { std::filesystem::remove(path); },
               "The recording is no longer there: Select... it again"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelStrip, ARefusedFirstChoiceLeavesTheHint) {
    open();
    writeSoundFile(testPath("stereo.wav"), {1, 2, 3, 4}, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100,
                   2);
    boxes.files.push_back(QString::fromStdString(testPath("stereo.wav")));
    control<QPushButton>(selectButton)->click();
    ASSERT_EQ(boxes.errors.size(), 1);
    EXPECT_EQ(view()->state(), LevelView::State::noInput);
    EXPECT_EQ(view()->text(), hint());
}

TEST_F(LevelStrip, WhilePreviewSoundsAPlayheadFollowsTheLoop) {
    open();
    std::vector<int16_t> samples = longSpeech(4);
    writeWav(testPath("loop.wav"), samples);
    selectAndRead(testPath("loop.wav"));
    EXPECT_FALSE(view()->playhead());
    control<QPushButton>(previewButton)->click();
    ASSERT_TRUE(dialog.previewing);
    QTRY_VERIFY_WITH_TIMEOUT(view()->playhead() && *view()->playhead() > 0, 10000);
    const uint64_t first = *view()->playhead();
    EXPECT_LT(first, samples.size());
    QTRY_VERIFY_WITH_TIMEOUT(view()->playhead() && *view()->playhead() != first, 10000);
    control<QPushButton>(previewButton)->click();
    EXPECT_FALSE(dialog.previewing);
    EXPECT_FALSE(view()->playhead());
}

} // namespace
