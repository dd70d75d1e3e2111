// SPDX-License-Identifier: MIT
// The window on a screen scaled to 200 %: the wave pictures, the lamps and the About picture are
// drawn from their 2x art pixel for pixel, not blown up from the 1x pictures.

#include <QFile>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DesktopSession.h"

namespace {

// How far a part of the screen is from a picture drawn over the background there: the mean and
// the largest difference of a colour channel, over every pixel of the picture.
struct Difference {
    double mean = 0;
    int largest = 0;
};

QRgb over(QRgb picture, QRgb background) {
    const double a = qAlpha(picture) / 255.0;
    const auto mix = [a](int p, int b) {
        return static_cast<int>(std::lround(a * p + (1 - a) * b));
    };
    return qRgb(mix(qRed(picture), qRed(background)), mix(qGreen(picture), qGreen(background)),
                mix(qBlue(picture), qBlue(background)));
}

// The background is taken from the screen at the picture's first fully transparent pixel.
Difference difference(const QImage& screen, QPoint at, const QImage& picture) {
    const QImage art = picture.convertToFormat(QImage::Format_ARGB32);
    QRgb background = qRgb(0, 0, 0);
    for (int i = 0; i < art.width() * art.height(); ++i) {
        const QPoint p(i % art.width(), i / art.width());
        if (qAlpha(art.pixel(p)) == 0) {
            background = screen.pixel(at + p);
            break;
        }
    }
    Difference d;
    long total = 0;
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) {
            const QRgb want = over(art.pixel(x, y), background);
            const QRgb got = screen.pixel(at + QPoint(x, y));
            for (int channel :
                 {std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                  std::abs(qBlue(want) - qBlue(got))}) {
                total += channel;
                d.largest = std::max(d.largest, channel);
            }
        }
    }
    d.mean = double(total) / (3.0 * art.width() * art.height());
    return d;
}

QImage resource(const QString& file) {
    QImage image(QStringLiteral(QUAVON_RESOURCE_DIR "/") + file);
    if (image.isNull())
        throw std::runtime_error("no picture " + file.toStdString());
    return image;
}

// One picture of a window: its file (without ".png") and its top-left corner in the window at
// 1x, in pixels.
struct Picture {
    const char* name;
    const char* file;
    QPoint at;
};

class E2eHighDpi : public DesktopSession {
  protected:
    void adjustEnvironment(QProcessEnvironment& environment) const override {
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    }

    // The 2x picture must be on the screen as it is; the 1x picture blown up, smoothly or pixel
    // by pixel, must not be what is there (a blurred or blocky picture would be).
    void expectSharp(const QImage& screen, QPoint window, const Picture& picture) {
        SCOPED_TRACE(picture.name);
        const QImage sharp = resource(picture.file + QStringLiteral("@2x.png"));
        const QImage small = resource(picture.file + QStringLiteral(".png"));
        ASSERT_EQ(sharp.size(), 2 * small.size());
        const QPoint at = window + 2 * picture.at;
        const Difference drawn = difference(screen, at, sharp);
        const Difference smooth =
            difference(screen, at,
                       small.scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        const Difference blocky = difference(screen, at, small.scaled(sharp.size()));
        std::printf("%s: mean difference from the 2x art %.2f (largest %d), from the 1x picture "
                    "smoothly enlarged %.2f, pixel by pixel %.2f\n",
                    picture.name, drawn.mean, drawn.largest, smooth.mean, blocky.mean);
        // Blending a half-covered pixel over the background may round differently by a step.
        EXPECT_LE(drawn.largest, 2);
        EXPECT_GT(smooth.mean, drawn.mean + 1.0);
        // The square's lines are whole pixels at 1x, so pixel by pixel is what the 2x art is too.
        if (QLatin1String(picture.file) != QLatin1String("bitmaps/146")) {
            EXPECT_GT(blocky.mean, drawn.mean + 1.0);
        }
    }
};

TEST_F(E2eHighDpi, PicturesAndLampsAreDrawnFromTheirSharpArt) {
    start();
    const QRect window = geometry(mainWindow);
    EXPECT_EQ(window.size(), QSize(2 * 294, 2 * 362));
    const QImage screen = screenshot(QStringLiteral("main-window-2x"));
    // Where the layout puts the wave pictures, and where the lamps are drawn.
    for (const Picture& picture :
         {Picture{"sine", "bitmaps/142", {15, 18}}, Picture{"sawtooth", "bitmaps/144", {15, 37}},
          Picture{"square", "bitmaps/146", {15, 55}}, Picture{"play lamp", "icons/132", playLamp},
          Picture{"preview lamp", "icons/160", previewLamp}})
        expectSharp(screen, window.topLeft(), picture);

    // About, from its button (in device pixels at this scale).
    click(mainWindow, 2 * middleOf(140, 23, 50, 12));
    const QString about = waitForWindow(QStringLiteral("Here's zeb 411..."));
    const QImage withAbout = screenshot(QStringLiteral("about-box-2x"));
    expectSharp(withAbout, geometry(about).topLeft(), Picture{"about", "bitmaps/158", {12, 13}});
    waitForFocus(about);
    keys({"Return"});
    waitUntilGone(about);
    quit();
}

} // namespace
