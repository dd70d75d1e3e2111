// SPDX-License-Identifier: MIT
// The 2x art is the 1x picture drawn again with more detail, and the window has its icon in every
// size from 16 to 256 pixels.
#include <QIcon>
#include <QImage>
#include <cmath>

#include "DialogFixture.h"

namespace {

// The mean difference of a colour channel (alpha included) between a picture and its 2x art
// shrunk by averaging each 2 x 2 block.
double shrunkDifference(const QImage& small, const QImage& sharp) {
    const QImage a = small.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = sharp.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    long total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb quad[4] = {b.pixel(2 * x, 2 * y), b.pixel(2 * x + 1, 2 * y),
                                  b.pixel(2 * x, 2 * y + 1), b.pixel(2 * x + 1, 2 * y + 1)};
            const auto mean = [&](int (*channel)(QRgb)) {
                return (channel(quad[0]) + channel(quad[1]) + channel(quad[2]) + channel(quad[3]) +
                        2) /
                       4;
            };
            const QRgb p = a.pixel(x, y);
            total += std::abs(qRed(p) - mean(qRed)) + std::abs(qGreen(p) - mean(qGreen)) +
                     std::abs(qBlue(p) - mean(qBlue)) + std::abs(qAlpha(p) - mean(qAlpha));
        }
    }
    return double(total) / (4.0 * a.width() * a.height());
}

TEST(Artwork, EveryPictureHasTwoTimesArtOfTheSameDrawing) {
    for (const char* file :
         {":/bitmaps/142", ":/bitmaps/144", ":/bitmaps/146", ":/bitmaps/158", ":/icons/131",
          ":/icons/132", ":/icons/153", ":/icons/159", ":/icons/160"}) {
        SCOPED_TRACE(file);
        const QImage small(QString::fromLatin1(file) + ".png");
        const QImage sharp(QString::fromLatin1(file) + "@2x.png");
        ASSERT_FALSE(small.isNull());
        ASSERT_EQ(sharp.size(), 2 * small.size());
        // Shrunk back, the 2x art differs from the 1x picture about as much as antialiasing does
        // (up to 2.75 for the hand-drawn sawtooth); another picture's art by far more.
        EXPECT_LT(shrunkDifference(small, sharp), 5.0);
    }
}

TEST(Artwork, ShrinkingCatchesTheArtOfAnotherPicture) {
    EXPECT_GT(shrunkDifference(QImage(":/icons/131.png"), QImage(":/icons/159@2x.png")), 5.0);
    EXPECT_GT(shrunkDifference(QImage(":/bitmaps/144.png"), QImage(":/bitmaps/146@2x.png")), 5.0);
}

using WindowIcon = DialogTest;

TEST_F(WindowIcon, ComesInEverySizeFromSixteenToTwoHundredFiftySix) {
    open();
    const QList<QSize> sizes = dialog.windowIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

} // namespace
