// SPDX-License-Identifier: MIT
// The window's own drawings in the palette's colours: the contrast arithmetic, and the wave
// pictures, slider ticks and lamps on a dark scheme and on the light one.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <cmath>

#include "DialogFixture.h"
#include "PaletteColours.h"
#include "PaletteWidgets.h"
#include "ResourceIds.h"

namespace {

using namespace Res;

// The sRGB luminance the long way round: each channel's byte looked up in a table of the
// standard's formula, worked out once per byte.
double luminanceByTable(const QColor& colour) {
    static const std::vector<double> table = [] {
        std::vector<double> t(256);
        for (int byte = 0; byte < 256; ++byte) {
            const double c = byte / 255.0;
            t[size_t(byte)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    const QColor rgb = colour.toRgb();
    return 0.2126 * table[size_t(rgb.red())] + 0.7152 * table[size_t(rgb.green())] +
           0.0722 * table[size_t(rgb.blue())];
}

TEST(PaletteColours, ContrastIsTheGuidelinesRatio) {
    const struct {
        const char* a;
        const char* b;
        double ratio;
    } cases[] = {
        {"#000000", "#ffffff", 21.0},   {"#ffffff", "#000000", 21.0}, // either order
        {"#ffffff", "#ffffff", 1.0},    {"#777777", "#ffffff", 4.478},
        {"#767676", "#ffffff", 4.542}, // the lightest grey that passes 4.5:1 on white
        {"#222020", "#000000", 1.2955}, {"#ff0000", "#ffffff", 3.998},
        {"#0a0a0a", "#000000", 1.061}, // below the linear part's end (0.04045)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_NEAR(contrastRatio(QColor(c.a), QColor(c.b)), c.ratio, 0.0005);
    }
    for (int grey = 0; grey < 256; grey += 5)
        for (const QColor colour : {QColor(grey, 0, 0), QColor(0, grey, 0), QColor(0, 0, grey),
                                    QColor(grey, 255 - grey, grey / 2)})
            EXPECT_NEAR(relativeLuminance(colour), luminanceByTable(colour), 1e-12);
}

TEST(PaletteColours, DarkSchemesAndTheColoursTakenFromThem) {
    EXPECT_FALSE(isDarkScheme(QColor("#efefef"), Qt::black));
    EXPECT_TRUE(isDarkScheme(QColor("#222020"), Qt::white));
    EXPECT_EQ(mixed(QColor("#222020"), Qt::white, 0.0), QColor("#222020"));
    EXPECT_EQ(mixed(QColor("#222020"), Qt::white, 1.0), QColor(Qt::white));
    // Fusion's ticks on its light window: darker(140), the same distance as a tick towards the
    // text on a dark one.
    const QColor light("#efefef");
    const QColor fusionTick = light.darker(140);
    EXPECT_LE(std::abs(tickColour(light, Qt::black).red() - fusionTick.red()), 1);
    EXPECT_EQ(tickColour(QColor("#222020"), Qt::white), QColor("#616060"));

    // The least step that reaches the ratio.
    for (const auto& [window, text] : {std::pair{QColor("#222020"), QColor(Qt::white)},
                                       std::pair{QColor("#efefef"), QColor(Qt::black)},
                                       std::pair{QColor("#3d3d3d"), QColor("#e7e4e0")}}) {
        SCOPED_TRACE(window.name().toStdString());
        const QColor outline = outlineColour(window, text, 4.5);
        EXPECT_GE(contrastRatio(outline, window), 4.5);
        int step = 1;
        while (mixed(window, text, step / 16.0) != outline)
            ++step;
        EXPECT_LT(contrastRatio(mixed(window, text, (step - 1) / 16.0), window), 4.5);
    }
    // A text too close to the window to reach the ratio at all: the text.
    EXPECT_EQ(outlineColour(QColor("#404040"), QColor("#505050"), 4.5), QColor("#505050"));
}

TEST(PaletteColours, AMeanColourWeighsEachPixelByItsOpacity) {
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(200, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(0, 0, 200, 85));
    EXPECT_EQ(meanColour(picture), QColor(150, 0, 50));
    picture.fill(Qt::transparent);
    EXPECT_EQ(meanColour(picture).alpha(), 0);
}

// The main window on a dark scheme, as qt6ct's "darker" sets it.
class DarkScheme : public DialogTest {
  protected:
    void openIn(const QPalette& palette) {
        dialog.setPalette(palette);
        open();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    static QPalette darker() {
        QPalette p = QApplication::palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Window, QColor("#222020"));
            p.setColor(group, QPalette::WindowText, Qt::white);
            p.setColor(group, QPalette::Button, QColor("#302f2e"));
            p.setColor(group, QPalette::Base, QColor("#3d3d3d"));
        }
        p.setColor(QPalette::Disabled, QPalette::Window, QColor("#222020"));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#808080"));
        return p;
    }
    // As the widget draws itself now. A widget that has never been shown is polished first, as
    // showing it would.
    QImage shown(QWidget* widget) {
        widget->ensurePolished();
        return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The wave pictures, in the layout's order: square, sawtooth, sine.
    QList<MonochromePicture*> pictures() {
        return dialog.findChildren<MonochromePicture*>(QString(), Qt::FindDirectChildrenOnly);
    }
};

// Every fully opaque pixel of the art shows `colour`.
void expectDrawnIn(const QImage& shown, const QImage& art, const QColor& colour) {
    const QImage a = art.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (qAlpha(a.pixel(x, y)) == 255) {
                ++opaque;
                EXPECT_EQ(QColor(shown.pixel(x, y)), colour) << x << "," << y;
            }
        }
    }
    EXPECT_GT(opaque, 0);
}

TEST_F(DarkScheme, TheWavePicturesTakeTheTextColourAndGreyWithTheirRadios) {
    openIn(darker());
    const auto waves = pictures();
    ASSERT_EQ(waves.size(), 3);
    for (MonochromePicture* wave : waves)
        expectDrawnIn(shown(wave), wave->pixmap().toImage(), Qt::white);

    control<QPushButton>(playButton)->click(); // the radios are disabled while Play sounds
    for (MonochromePicture* wave : waves) {
        EXPECT_FALSE(wave->isEnabled());
        expectDrawnIn(shown(wave), wave->pixmap().toImage(), QColor("#808080"));
    }
    control<QPushButton>(playButton)->click();
    for (MonochromePicture* wave : waves)
        EXPECT_TRUE(wave->isEnabled());
}

TEST_F(DarkScheme, TheTicksStandOutFromTheWindowAndTheLampsHaveAnOutline) {
    openIn(darker());
    const QColor window("#222020");
    for (int id : {frequencySlider, gateSlider, mixSlider}) {
        SCOPED_TRACE(id);
        const QImage slider = shown(dialog.control(id));
        int tickPixels = 0;
        for (int y = 0; y < slider.height(); ++y)
            for (int x = 0; x < slider.width(); ++x)
                tickPixels += QColor(slider.pixel(x, y)) == tickColour(window, Qt::white);
        EXPECT_GT(tickPixels, 20);
    }
    // The lamps' edges: a ring that keeps 3:1 against the window.
    const QImage window_ = shown(&dialog);
    for (const QRect& lamp : {MainDialog::playLampRect, MainDialog::previewLampRect}) {
        int ring = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double distance = std::hypot(x + 0.5 - 8, y + 0.5 - 8);
                if (distance > 7.0 && distance < 8.0)
                    ring += contrastRatio(QColor(window_.pixel(lamp.topLeft() + QPoint(x, y))),
                                          window) >= 3.0;
            }
        EXPECT_GE(ring, 30) << "pixels at the edge that keep 3:1";
    }
}

// On the light default nothing of this shows: the window is drawn as the plain controls draw.
TEST_F(DarkScheme, OnTheLightSchemeEverythingIsDrawnAsThePlainControlsDrawIt) {
    open();
    for (MonochromePicture* wave : pictures()) {
        QLabel plain;
        plain.setPixmap(wave->pixmap());
        plain.resize(wave->size());
        EXPECT_EQ(shown(wave), shown(&plain));
    }
    for (int id : {frequencySlider, gateSlider, mixSlider}) {
        SCOPED_TRACE(id);
        const auto* inWindow = control<QSlider>(id);
        PaletteSlider ours(inWindow->orientation(), nullptr);
        QSlider plain(inWindow->orientation());
        for (QSlider* s : {static_cast<QSlider*>(&ours), &plain}) {
            s->setRange(inWindow->minimum(), inWindow->maximum());
            s->setValue(inWindow->value());
            s->setTickPosition(inWindow->tickPosition());
            s->setTickInterval(inWindow->tickInterval());
            s->setInvertedAppearance(inWindow->invertedAppearance());
            s->resize(inWindow->size());
        }
        // Fusion's ticks take the pen its groove left behind, which differs the first time a
        // groove of a size is drawn (blue) from later times, when it comes from Fusion's cache
        // (grey): each is compared once the style has drawn it before.
        for (bool enabled : {true, false}) {
            ours.setEnabled(enabled);
            plain.setEnabled(enabled);
            shown(&ours);
            shown(&plain);
            EXPECT_EQ(shown(&ours), shown(&plain)) << "enabled " << enabled;
        }
    }
    // The lamps are their pictures alone, without a ring.
    const QImage window = shown(&dialog);
    const QImage lamp = QImage(":/icons/132.png").convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (qAlpha(lamp.pixel(x, y)) == 255) {
                EXPECT_EQ(window.pixel(MainDialog::playLampRect.topLeft() + QPoint(x, y)),
                          lamp.pixel(x, y));
            }
        }
    }
}

} // namespace
