// SPDX-License-Identifier: MIT
// Every text of the windows fits the box its layout gives it, in every language: no label,
// button, radio or group title is cut off. ctest runs these once more on a screen scaled to
// 200 % (QT_SCALE_FACTOR=2), where the fonts are measured at twice the pixels.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTranslator>

#include "AboutDialog.h"
#include "DialogFixture.h"
#include "DialogLayout.h"
#include "ProgressDialog.h"

namespace {

QString withoutMnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    return text.replace(u'\x01', u'&');
}

// What of each visible text of `window` does not fit, as "TEXT: why".
QStringList cutTexts(QWidget* window) {
    QStringList cut;
    const auto report = [&](const QString& text, const QString& why) {
        cut << text + QStringLiteral(": ") + why;
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window))
            continue;
        const QFontMetrics metrics = widget->fontMetrics();
        const int width = widget->width();
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            if (radio->sizeHint().width() > width)
                report(radio->text(), QStringLiteral("radio needs %1 of %2 pixels")
                                          .arg(radio->sizeHint().width())
                                          .arg(width));
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // The label is drawn inside the button's frame.
            const int room = width - 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            const int needed = metrics.horizontalAdvance(withoutMnemonic(button->text()));
            if (needed > room)
                report(button->text(),
                       QStringLiteral("needs %1 of %2 pixels").arg(needed).arg(room));
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            // The title sits on the frame, indented from its corner on either side.
            const int needed = metrics.horizontalAdvance(group->title()) + 2 * metrics.height();
            if (needed > width)
                report(group->title(),
                       QStringLiteral("title needs %1 of %2 pixels").arg(needed).arg(width));
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            // A wrapped label breaks only between words: each word must fit across, and the
            // lines must fit down.
            const QStringList words =
                label->wordWrap()
                    ? label->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)
                    : QStringList{label->text()};
            for (const QString& word : words)
                if (metrics.horizontalAdvance(word) > width)
                    report(label->text(), QStringLiteral("\"%1\" needs %2 of %3 pixels")
                                              .arg(word)
                                              .arg(metrics.horizontalAdvance(word))
                                              .arg(width));
            if (label->wordWrap() && label->heightForWidth(width) > label->height())
                report(label->text(), QStringLiteral("lines need %1 of %2 pixels down")
                                          .arg(label->heightForWidth(width))
                                          .arg(label->height()));
        }
    }
    return cut;
}

void expectAllFit(QWidget* window) {
    const QStringList cut = cutTexts(window);
    EXPECT_TRUE(cut.isEmpty()) << window->windowTitle().toStdString() << ":\n  "
                               << cut.join(QStringLiteral("\n  ")).toStdString();
}

class TextsFit : public DialogTest, public testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        if (*GetParam()) {
            ASSERT_TRUE(translation.load(QStringLiteral("quavon_") + GetParam(), ":/i18n"));
            QCoreApplication::installTranslator(&translation);
        }
    }
    void TearDown() override {
        DialogTest::TearDown();
        QCoreApplication::removeTranslator(&translation);
    }
    QTranslator translation;
};

TEST_P(TextsFit, InTheMainWindowTheAboutBoxAndTheProgressWindow) {
    open();
    // The run at twice the scale measures at twice the pixels indeed.
    EXPECT_EQ(dialog.devicePixelRatio(),
              qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2 ? 2.0 : 1.0);
    expectAllFit(&dialog);
    // The input labels once a file is chosen.
    const std::string take = testPath("a take of ten seconds.wav");
    writeWav(take, std::vector<int16_t>(441000, 1));
    dialog.takeInputFile(QString::fromStdString(take));
    expectAllFit(&dialog);
    AboutDialog about(&dialog);
    about.show();
    expectAllFit(&about);
    ProgressDialog progress(&dialog, 100);
    expectAllFit(&progress);
}

INSTANTIATE_TEST_SUITE_P(, TextsFit, testing::Values("", "de"), [](const auto& info) {
    return std::string(*info.param ? info.param : "en");
});

// The layout's own English texts fit as they are: nothing is moved or widened for them.
using EnglishLayout = DialogTest;

TEST_F(EnglishLayout, WidensNoRadioForItsOwnTexts) {
    open();
    for (const ControlSpec& spec : loadLayout(Res::mainLayout).controls) {
        if (spec.id < 0 || spec.kind != "radio")
            continue;
        SCOPED_TRACE(spec.text.toStdString());
        EXPECT_EQ(dialog.control(spec.id)->geometry(), dialogUnitsToPixels(spec.units));
    }
}

} // namespace
