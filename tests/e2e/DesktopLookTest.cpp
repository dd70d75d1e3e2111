// SPDX-License-Identifier: MIT
// The window as a desktop's settings have it drawn: a dark colour scheme and a large general
// font, set through qt6ct as a user of a desktop without Qt settings of its own sets them, at
// 1x and on a screen scaled to 2x. The contrast is measured on the screenshot.

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>

#include "DesktopSession.h"
#include "DialogLayout.h"
#include "PaletteColours.h"

namespace {

struct Look {
    const char* name;
    const char* qt6ct; // the [Appearance] and [Fonts] of qt6ct.conf
    int scale;         // QT_SCALE_FACTOR
};

void PrintTo(const Look& look, std::ostream* out) {
    *out << look.name;
}

// qt6ct's "darker" scheme, with the font at the layouts' 8 points (qt6ct's own is 12).
const char* darker = "[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                     "custom_palette=true\nstyle=Fusion\n[Fonts]\n"
                     "general=\"Liberation Sans,8,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n";
const char* sixteenPoints = "[Appearance]\nstyle=Fusion\n[Fonts]\n"
                            "general=\"Liberation Sans,16,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n";

class E2eDesktopLook : public DesktopSession, public testing::WithParamInterface<Look> {
  protected:
    // A screen as much larger as it is scaled, so that a large font has room at 2x as at 1x.
    E2eDesktopLook() { screenSize = GetParam().scale * QSize(1024, 768); }
    void SetUp() override {
        DesktopSession::SetUp();
        QDir().mkpath(QString::fromStdString(path("config/qt6ct")));
        QFile settings(QString::fromStdString(path("config/qt6ct/qt6ct.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(GetParam().qt6ct);
    }
    void adjustEnvironment(QProcessEnvironment& environment) const override {
        environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("qt6ct"));
        if (GetParam().scale != 1)
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"),
                               QString::number(GetParam().scale));
    }
    int scale() const { return GetParam().scale; }
    // A point of the window in pixels of its 1x layout, on the screen.
    QPoint at(QPoint window, QPoint layoutPixels) const { return window + scale() * layoutPixels; }
};

using E2eDarkScheme = E2eDesktopLook;

// The contrast against the window of the pixels of a picture's opaque part, drawn at `place` on
// the screen from its 1x art, or from its 2x art on a screen scaled to 2x: the least of them.
double pictureContrast(const QImage& screen, QPoint place, int scale, QString art,
                       const QColor& window) {
    if (scale == 2)
        art.replace(QLatin1String(".png"), QLatin1String("@2x.png"));
    const QImage picture = QImage(QStringLiteral(QUAVON_RESOURCE_DIR "/") + art)
                               .convertToFormat(QImage::Format_ARGB32);
    double least = 21;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                least = std::min(least,
                                 contrastRatio(QColor(screen.pixel(place + QPoint(x, y))), window));
    return least;
}

TEST_P(E2eDarkScheme, PicturesTicksAndLampsStandOutFromTheWindow) {
    start();
    const QPoint window = geometry(mainWindow).topLeft();
    EXPECT_EQ(geometry(mainWindow).size(), scale() * QSize(294, 362));
    const QImage screen = screenshot(QStringLiteral("dark-main-window"));
    const QColor background(screen.pixel(at(window, {2, 2})));
    EXPECT_EQ(background, QColor("#222020")) << "the scheme's window colour";

    // The wave pictures, in the text colour: white.
    const struct {
        const char* art;
        QPoint place;
    } waves[] = {{"bitmaps/142.png", {15, 18}},
                 {"bitmaps/144.png", {15, 37}},
                 {"bitmaps/146.png", {15, 55}}};
    for (const auto& wave : waves) {
        const double contrast = pictureContrast(screen, at(window, wave.place), scale(),
                                                QString::fromLatin1(wave.art), background);
        std::printf("%s: contrast %.2f:1 against the window\n", wave.art, contrast);
        EXPECT_GE(contrast, 3.0) << wave.art;
    }

    // Each lamp's edge: the ring of pixels between 7 and 8 of the lamp's pixels from its middle.
    for (const QPoint lamp : {playLamp, previewLamp}) {
        int ring = 0, kept = 0;
        double best = 1;
        for (int y = 0; y < 16 * scale(); ++y) {
            for (int x = 0; x < 16 * scale(); ++x) {
                const double distance =
                    std::hypot((x + 0.5) / scale() - 8, (y + 0.5) / scale() - 8);
                if (distance <= 7.0 || distance >= 8.0)
                    continue;
                const double contrast = contrastRatio(
                    QColor(screen.pixel(at(window, lamp) + QPoint(x, y))), background);
                ++ring;
                kept += contrast >= 3.0;
                best = std::max(best, contrast);
            }
        }
        std::printf("lamp at %d,%d: %d of %d edge pixels at 3:1 or more, the best %.2f:1\n",
                    lamp.x(), lamp.y(), kept, ring, best);
        EXPECT_GE(kept * 2, ring) << "lamp at " << lamp.x() << "," << lamp.y();
    }

    // The gate slider's ticks: the most contrasting pixel of its left tick column.
    double ticks = 1;
    for (int y = 101 * 13 / 8; y < 158 * 13 / 8; ++y)
        for (int x = 22; x < 28; ++x)
            ticks = std::max(ticks,
                             contrastRatio(QColor(screen.pixel(at(window, {x, y}))), background));
    std::printf("gate slider ticks: %.2f:1 against the window\n", ticks);
    EXPECT_GE(ticks, 2.0);

    // While Play sounds the radios are disabled, and their pictures grey with them: the
    // square's first opaque pixel in the scheme's disabled text colour.
    const QImage square = QImage(QStringLiteral(QUAVON_RESOURCE_DIR "/bitmaps/146%1.png")
                                     .arg(scale() == 2 ? QStringLiteral("@2x") : QString()))
                              .convertToFormat(QImage::Format_ARGB32);
    QPoint opaque;
    for (int i = 0; i < square.width() * square.height() && opaque.isNull(); ++i)
        if (qAlpha(square.pixel(i % square.width(), i / square.width())) == 255)
            opaque = QPoint(i % square.width(), i / square.width());
    const QPoint squarePixel = at(window, QPoint(15, 55)) + opaque;
    waitForFocus(mainWindow);
    keys({"alt+p"});
    waitForScreen(QStringLiteral("dark-main-window-playing"), [&](const QImage& s) {
        return QColor(s.pixel(squarePixel)) == QColor("#808080");
    });
    keys({"alt+p"});

    // The About box, on the same scheme.
    click(mainWindow, scale() * middleOf(140, 23, 50, 12));
    const QString about = waitForWindow(QStringLiteral("Here's zeb 411..."));
    screenshot(QStringLiteral("dark-about-box"));
    waitForFocus(about);
    keys({"Return"});
    waitUntilGone(about);
    quit();
}

INSTANTIATE_TEST_SUITE_P(, E2eDarkScheme,
                         testing::Values(Look{"At1x", darker, 1}, Look{"At2x", darker, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

using E2eLargeFont = E2eDesktopLook;

TEST_P(E2eLargeFont, TheWindowGrowsWithTheDesktopsFont) {
    start();
    const QRect window = geometry(mainWindow);
    // 16 points, twice the layouts' own, as far as the screen (1024 x 768 to the layouts) holds the
    // main window of 196 x 223 units: a little less.
    const int centipoints = centipointsFittingTheScreen(1600, QSize(196, 223), QSize(1024, 768));
    EXPECT_EQ(centipoints, 1520);
    EXPECT_EQ(window.size(), scale() * dialogUnitsToPixels(QSize(196, 223), centipoints));
    EXPECT_GE(window.width(), 1.6 * scale() * 294);
    screenshot(QStringLiteral("large-font-main-window"));
    click(mainWindow, scale() * dialogUnitsToPixels(QRect(140, 23, 50, 12), centipoints).center());
    const QString about = waitForWindow(QStringLiteral("Here's zeb 411..."));
    EXPECT_EQ(geometry(about).size(), scale() * dialogUnitsToPixels(QSize(220, 116), centipoints));
    screenshot(QStringLiteral("large-font-about-box"));
    waitForFocus(about);
    keys({"Return"});
    waitUntilGone(about);
    quit();
    EXPECT_EQ(readProfile(), defaultProfile());
}

INSTANTIATE_TEST_SUITE_P(, E2eLargeFont,
                         testing::Values(Look{"At1x", sixteenPoints, 1},
                                         Look{"At2x", sixteenPoints, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
