// SPDX-License-Identifier: MIT
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>

#include "AboutDialog.h"
#include "DialogFixture.h"
#include "DialogLayout.h"
#include "LayoutFit.h"
#include "ResourceIds.h"

namespace {

using MainWindow = DialogTest;

// Checks each readout, box and field as it stands right after open(), before any input. A chosen
// default has to agree in both places where it shows, such as the path "/none/" in inputPath with
// "None" as the name and an empty length label.
TEST_F(MainWindow, OpensWithTheDefaultSettings) {
    open();
    EXPECT_EQ(dialog.windowTitle(), "Quavon");
    EXPECT_TRUE(control<QRadioButton>(Res::sineRadio)->isChecked());
    EXPECT_EQ(control<QLabel>(Res::frequencyReadout)->text(), "440.00 Hz");
    EXPECT_EQ(control<QLabel>(Res::gateReadout)->text(), "-80.0 dB");
    EXPECT_EQ(control<QLabel>(Res::wetReadout)->text(), "50 %");
    EXPECT_EQ(control<QLabel>(Res::dryReadout)->text(), "50 %");
    EXPECT_EQ(control<QLineEdit>(Res::lengthBox)->text(), "3");
    EXPECT_EQ(control<QLabel>(Res::inputNameLabel)->text(), "None");
    EXPECT_EQ(control<QLabel>(Res::inputLengthLabel)->text(), "");
    EXPECT_EQ(dialog.inputPath, "/none/");
    // The test of the Tab order starts from this focus without setting it, so a change of the
    // first focused control breaks that test too.
    EXPECT_EQ(QApplication::focusWidget(), dialog.control(Res::sineRadio));
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(MainWindow, IsAFixedSizeWindowWithAMinimiseBoxAndNoMaximiseBox) {
    open();
    // 196 by 175 dialog units, and 48 more below them for the level view.
    EXPECT_EQ(dialog.size(), QSize(294, 362));
    // Equal minimum and maximum sizes are how Qt holds a window at one size. The height checked
    // above comes from 175 + 48 = 223 units, and 223 * 1.625 = 362.4 rounds to 362.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // The type bits are masked and compared whole because Qt::Dialog contains the Qt::Window bit,
    // so a plain & test would pass for a dialog as well.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window); // a normal window, shown in the task bar
    EXPECT_FALSE(dialog.windowIcon().isNull());
}

TEST_F(MainWindow, ControlsSitAtTheirPlacesInPixels) {
    open();
    // Worked out by hand from the layout's dialog units: 1.5 pixels across, 1.625 down.
    const struct {
        int id;
        QRect pixels;
    } places[] = {
        {Res::sineRadio, {35, 21, 42, 16}},       {Res::frequencySlider, {17, 91, 180, 36}},
        {Res::gateSlider, {21, 164, 41, 93}},     {Res::playButton, {231, 60, 54, 23}},
        {Res::previewButton, {230, 224, 54, 23}}, {Res::inputNameLabel, {215, 153, 63, 13}},
        {Res::lengthBox, {210, 86, 41, 20}},      {Res::lengthSpin, {251, 86, 9, 20}},
    };
    // These rectangles are written out rather than computed, so a mistake in the unit conversion
    // can't cancel itself out. The spin control starts at x = 251, exactly where the length box
    // ends (210 + 41).
    for (const auto& place : places) {
        SCOPED_TRACE(place.id);
        EXPECT_EQ(dialog.control(place.id)->geometry(), place.pixels);
    }

    // The lamps are drawn at fixed pixels; they must sit just left of their buttons.
    for (const auto& [lamp, button] : {std::pair{QRect(212, 64, 16, 16), Res::playButton},
                                       std::pair{QRect(212, 227, 16, 16), Res::previewButton}}) {
        // QRect::right() is the last pixel inside, left + width - 1, so both lamps end at 212 + 16
        // - 1 = 227. The play button starts at 231, which uses up the whole allowance of 4, and
        // the preview button at 230 leaves a distance of 3.
        const QRect b = dialog.control(button)->geometry();
        EXPECT_LT(lamp.right(), b.left());
        EXPECT_LE(b.left() - lamp.right(), 4);
        EXPECT_GE(lamp.top(), b.top());
        EXPECT_LE(lamp.bottom(), b.bottom());
    }
}

TEST_F(MainWindow, HiddenWaveRadiosStayHiddenAndOutsideTheWaveGroup) {
    open();
    QButtonGroup* waves = control<QRadioButton>(Res::sineRadio)->group();
    // The list is compared whole and in order, so an additional member fails here as surely as a
    // missing one.
    EXPECT_EQ(waves->buttons(), (QList<QAbstractButton*>{control<QRadioButton>(Res::sineRadio),
                                                         control<QRadioButton>(Res::sawtoothRadio),
                                                         control<QRadioButton>(Res::squareRadio)}));
    for (int id : {Res::triangleRadio, Res::pulseRadio, Res::noiseRadio}) {
        EXPECT_FALSE(dialog.control(id)->isVisible());
        EXPECT_FALSE(waves->buttons().contains(control<QRadioButton>(id)));
    }
}

TEST_F(MainWindow, TabVisitsTheControlsInLayoutOrder) {
    open();
    // The walk begins at the sine radio, which has the focus after open(), and its last step must
    // wrap round to it. The group's other two visible radios are no stops of their own.
    const int order[] = {Res::frequencySlider, Res::gateSlider,   Res::mixSlider,
                         Res::quitButton,      Res::aboutButton,  Res::playButton,
                         Res::lengthBox,       Res::exportButton, Res::modulateButton,
                         Res::previewButton,   Res::selectButton, Res::levelView,
                         Res::exactPitchBox,   Res::sineRadio};
    for (int id : order) {
        // The key goes to whichever control has the focus at that moment, so one wrong stop
        // usually makes the following ones fail too; the first failure is the one to read.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog.control(id)) << "expected control " << id;
    }
}

// Every text of a window in the layout's font, and wholly inside its control.
void expectTextsFit(QWidget& window) {
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // A hidden widget is passed over, which leaves out the three hidden wave radios. It also
        // means that a window must be shown before this check, or nothing in it is examined.
        if (!widget->isVisible())
            continue;
        EXPECT_EQ(widget->font().family(), "Liberation Sans");
        EXPECT_EQ(widget->font().pointSize(), 8);
        const QFontMetrics metrics = widget->fontMetrics();
        QStyle* style = widget->style();
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            // The width needed is the indicator, the gap after it and the text. The '&' is taken
            // out because it marks the shortcut letter and isn't drawn; text() returns a copy, so
            // the control keeps its own.
            const int needed =
                style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio) +
                metrics.horizontalAdvance(radio->text().remove('&'));
            EXPECT_LE(needed, radio->width()) << radio->text().toStdString();
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            const int needed = metrics.horizontalAdvance(button->text().remove('&')) +
                               2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            EXPECT_LE(needed, button->width()) << button->text().toStdString();
            EXPECT_LE(metrics.height(), button->height()) << button->text().toStdString();
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            // The text is wrapped at the label's own width, with 10000 pixels of height so that no
            // line is cut off. Too many lines then show up as excess height, and a single word
            // that can't be broken as excess width.
            const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                                      Qt::TextWordWrap, label->text());
            EXPECT_LE(needed.width(), label->width()) << label->text().toStdString();
            EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_LE(metrics.horizontalAdvance(group->title()) + 16, group->width());
        }
    }
}

TEST_F(MainWindow, EveryTextFitsItsControl) {
    open();
    expectTextsFit(dialog);
}

TEST_F(MainWindow, EveryTextOfTheAboutBoxFitsToo) {
    open();
    AboutDialog about(&dialog);
    // Needed before the check, since expectTextsFit skips widgets that aren't visible and would
    // pass without measuring a single text.
    about.show();
    expectTextsFit(about);
}

TEST_F(MainWindow, ExchangeShowsTheWaveTypeAndReadsItBack) {
    open();
    const struct {
        int32_t waveType;
        int checked; // control id, or 0 for none
        int32_t readBack;
    } cases[] = {
        {0, Res::sineRadio, 0},
        {1, Res::sawtoothRadio, 1},
        {2, Res::squareRadio, 2},
        {3, 0, -1},
        {7, 0, -1},
        {-1, 0, -1},
    };
    // The cases share one window, so their order matters: type 3 follows type 2, and the square
    // radio is still checked when the exchange has to clear all three. Any type outside 0 to 2
    // comes back as -1, not as the number put in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waveType);
        dialog.waveType = c.waveType;
        EXPECT_TRUE(dialog.exchangeData(MainDialog::toControls));
        // All three are checked for each case, because an exclusive QButtonGroup doesn't let its
        // checked button be unchecked by setChecked(false) alone; a stale radio would show here.
        for (int id : {Res::sineRadio, Res::sawtoothRadio, Res::squareRadio})
            EXPECT_EQ(control<QRadioButton>(id)->isChecked(), id == c.checked);
        EXPECT_TRUE(dialog.exchangeData(MainDialog::fromControls));
        EXPECT_EQ(dialog.waveType, c.readBack);
    }
}

TEST_F(MainWindow, ExchangeTakesTheLengthBoxAsAnUnsignedWholeNumber) {
    open();
    const struct {
        const char* text;
        std::optional<uint32_t> length;
    } cases[] = {
        {"12", 12u},        {" 7 ", 7u}, {"0", 0u},   {"4294967295", 4294967295u},
        {"abc", {}},        {"", {}},    {"-1", {}},  {"1.5", {}},
        {"4294967296", {}}, {"+3", {}},  {"3 4", {}},
    };
    // Spaces around the digits are accepted, but a sign, a fraction or a space between digits is
    // refused. The upper limit is that of uint32_t: 4294967295 passes and 4294967296, one more, is
    // refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No case has 42 as its length, so finding it afterwards proves that a refused text left
        // the old value alone.
        dialog.saveLengthSeconds = 42;
        // The counter runs on through all cases, so each one looks at the difference: one message
        // for a refused text, none for an accepted one.
        const int messagesBefore = boxes.wholeNumberMessages;
        auto* box = control<QLineEdit>(Res::lengthBox);
        box->setText(c.text);
        EXPECT_EQ(dialog.exchangeData(MainDialog::fromControls), c.length.has_value());
        EXPECT_EQ(dialog.saveLengthSeconds, c.length.value_or(42));
        EXPECT_EQ(boxes.wholeNumberMessages - messagesBefore, c.length ? 0 : 1);
        if (!c.length) {
            // After a refusal the box has the focus with its whole text selected, so typing
            // replaces it. For the empty text both sides of the selection check are empty.
            EXPECT_EQ(QApplication::focusWidget(), box);
            EXPECT_EQ(box->selectedText(), box->text());
        }
    }
    // The box still holds "3 4" from the last refused case, so this also shows that the exchange
    // towards the controls overwrites a bad text.
    dialog.saveLengthSeconds = 60;
    dialog.exchangeData(MainDialog::toControls);
    EXPECT_EQ(control<QLineEdit>(Res::lengthBox)->text(), "60");
}

TEST_F(MainWindow, MinimisedItDrawsItsSmallIconInTheMiddle) {
    open();
    dialog.setWindowState(Qt::WindowMinimized);
    QImage image(dialog.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Empty flags leave out both the child controls and the window background, which the default
    // flags would draw. What the window doesn't paint itself stays transparent, as in the expected
    // image.
    dialog.render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // the window alone
    const int size = dialog.style()->pixelMetric(QStyle::PM_LargeIconSize);
    // The + 1 rounds an odd remainder up. In a width of 294, an icon of 32 would start at (262 +
    // 1) / 2 = 131, and one of 31 at (263 + 1) / 2 = 132.
    const QRect icon((dialog.width() - size + 1) / 2, (dialog.height() - size + 1) / 2, size, size);
    // The same size, format and transparent fill as the part cut from the rendered image, because
    // the comparison covers every pixel, alpha included.
    QImage expected(size, size, QImage::Format_ARGB32);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    dialog.smallIcon.paint(&painter, 0, 0, size, size);
    painter.end();
    EXPECT_EQ(image.copy(icon), expected);
    dialog.setWindowState(Qt::WindowNoState);
}

// The desktop's general font, as a platform theme sets it, while it lives.
class DesktopFont {
  public:
    // The old font is saved in the initializer, before the body replaces it, and the destructor
    // puts it back, so later tests don't inherit the changed font even when an assertion returns
    // early.
    explicit DesktopFont(const QFont& font) : before_(QApplication::font()) {
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(before_); }

  private:
    QFont before_;
};

TEST(LayoutFont, GrowsWithTheDesktopsFontWhenThatIsLarger) {
    const struct {
        const char* name;
        QFont desktop;
        int centipoints;
    } cases[] = {
        {"Qt's own when no desktop names one", QFont("Sans Serif", 9), 800},
        {"smaller than the layouts' own", QFont("DejaVu Sans", 7), 800},
        {"the layouts' own", QFont("Liberation Sans", 8), 800},
        {"the same family but larger", QFont("Sans Serif", 10), 1000},
        {"another family", QFont("DejaVu LGC Sans", 12), 1200},
        {"16 points", QFont("Liberation Sans", 16), 1600},
        {"a half point",
         [] {
             QFont f("Cantarell");
             f.setPointSizeF(10.5);
             return f;
         }(),
         1050},
        {"in pixels, at 96 dpi",
         [] {
             QFont f("Cantarell");
             f.setPixelSize(24);
             return f;
         }(),
         1800},
        {"beyond any screen", QFont("Liberation Sans", 200), 7200},
    };
    // The result is the desktop's size in hundredths of a point, held between 800 and 7200. A size
    // in pixels is converted first: 24 * 72 / 96 = 18 points, so 1800. "Sans Serif" at 9 points
    // counts as no choice and gives 800, though the same family at 10 points is followed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layoutCentipoints(c.desktop), c.centipoints);
    }
    // Dialog units and the lamps' pixels grow in proportion, each edge rounded on its own; at the
    // layouts' own size they are the pixels worked out by hand.
    EXPECT_EQ(dialogUnitsToPixels(QRect(23, 13, 28, 10), 800), QRect(35, 21, 42, 16));
    // At double size the top edge is 13 * 3.25 = 42.25, so 42, and the bottom edge 23 * 3.25 =
    // 74.75, so 75, which makes the height 33.
    EXPECT_EQ(dialogUnitsToPixels(QRect(23, 13, 28, 10), 1600), QRect(69, 42, 84, 33));
    EXPECT_EQ(dialogUnitsToPixels(QSize(196, 175), 1600), QSize(588, 569));
    EXPECT_EQ(dialogUnitsToPixels(QSize(196, 175), 1050), QSize(386, 373));
    EXPECT_EQ(scaledPixels(QRect(212, 64, 16, 16), 800), QRect(212, 64, 16, 16));
    EXPECT_EQ(scaledPixels(QRect(212, 64, 16, 16), 1200), QRect(318, 96, 24, 24));

    // The largest size at which a layout of 196 x 175 units leaves a tenth of the screen for the
    // frames.
    const struct {
        int centipoints;
        QSize screen;
        int fitting;
    } screens[] = {
        {1600, {1024, 768}, 1600}, // 588 x 569
        {1600, {512, 384}, 970},   // 1024 x 768 at 200 %: 356 x 345
        {1600, {200, 200}, 800},   // the layouts' own size, even where it does not fit
        {800, {200, 200}, 800},    {7200, {3840, 2160}, 5470}, // 2010 x 1944
    };
    // Height decides the reduced cases. On 512 x 384 nine tenths are 345.6 pixels: 970 gives 345
    // and 980 would give 348. As 971 would still round to 345, the expected 970 also fixes that
    // sizes go in steps of ten. The result never exceeds the size asked for.
    for (const auto& s : screens) {
        SCOPED_TRACE(s.fitting);
        EXPECT_EQ(centipointsFittingTheScreen(s.centipoints, QSize(196, 175), s.screen), s.fitting);
    }
}

// With a larger desktop font every window of a layout grows with it, its texts still fit, and
// the lamps stay just left of their buttons.
TEST(LayoutFont, EveryTextFitsAtEveryDesktopSize) {
    BoxAnswers boxes;
    // The offscreen screen is 800 x 800: from 16 points on the layouts stop where they fit it.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QSize mainUnits = loadLayout(Res::mainLayout).units;
    for (double points : {9.0, 10.0, 10.5, 11.0, 12.0, 13.0, 14.0, 16.0, 18.0, 20.0, 24.0}) {
        SCOPED_TRACE(points);
        // Nine tenths of 800 are 720 pixels. The main layout is 362.4 high at 8 points, so 634 at
        // 14 points, which fits, and 725 at 16, which doesn't. The listed sizes are whole or half
        // points, so the cast to int loses nothing.
        const int centipoints = centipointsFittingTheScreen(int(points * 100), mainUnits, screen);
        EXPECT_EQ(centipoints == int(points * 100), points < 16);
        QFont desktop("Noto Sans");
        desktop.setPointSizeF(points);
        // Must be set before the dialog is created, which takes its size from it. Being declared
        // first, it is also destroyed last, after the dialog is gone.
        const DesktopFont font(desktop);
        MainDialog dialog;
        dialog.createWindow();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.size(), dialogUnitsToPixels(mainUnits, centipoints));
        EXPECT_EQ(dialog.font().family(), "Liberation Sans");
        EXPECT_EQ(dialog.font().pointSizeF(), centipoints / 100.0);
        EXPECT_EQ(textsThatDoNotFit(dialog), QStringList());
        for (const auto& [preview, button] :
             {std::pair{false, Res::playButton}, std::pair{true, Res::previewButton}}) {
            const QRect lamp = dialog.lampRect(preview);
            const QRect b = dialog.control(button)->geometry();
            EXPECT_LT(lamp.right(), b.left());
            // The allowance of 4 pixels grows with the layout, since the lamp and the button are
            // both scaled.
            EXPECT_LE(b.left() - lamp.right(), scaledPixels(4, centipoints));
            EXPECT_GE(lamp.top(), b.top());
            EXPECT_LE(lamp.bottom(), b.bottom());
        }
        {
            // The inner block ends the about box before its parent window is destroyed.
            AboutDialog about(&dialog);
            about.show();
            EXPECT_EQ(textsThatDoNotFit(about), QStringList());
            // The about box follows the size found for the main window, not one of its own. At 16
            // points it would be 660 pixels wide and fit within 720, yet it is expected at the
            // smaller size that the main window was held to.
            EXPECT_EQ(about.size(), dialogUnitsToPixels(QSize(220, 116), centipoints));
        }
        dialog.destroyWindow();
    }
}

// What the fit check sees: a text that runs over its control.
TEST(LayoutFont, TheFitCheckFindsATextThatRunsOver) {
    QDialog window;
    buildDialog(window, loadLayout(Res::mainLayout));
    // The untouched layout must give an empty list first, so that the entries found below can come
    // only from the texts lengthened here.
    EXPECT_EQ(textsThatDoNotFit(window), QStringList());
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "&Quit")
            button->setText("&Quit the program now");
    for (QRadioButton* radio : window.findChildren<QRadioButton*>())
        if (radio->text() == "Square")
            radio->setText("Square wave");
    for (QCheckBox* box : window.findChildren<QCheckBox*>())
        box->setText(box->text() + " of the oscillator");
    // The lists are compared in order, and the order isn't that of the edits above: the radio
    // comes before the button. Each entry names the kind of control and its text with the '&'
    // kept.
    EXPECT_EQ(textsThatDoNotFit(window),
              (QStringList{"radio: Square wave", "button: &Quit the program now",
                           "check box: E&xact pitch of the oscillator"}));
}

} // namespace
