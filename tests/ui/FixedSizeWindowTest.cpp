// SPDX-License-Identifier: MIT
// A fixed-size window that a compositor makes larger all the same: it takes the size, puts
// itself back, and while it stays larger shows its controls in its middle. On the offscreen
// platform, where the window's size can be set as a compositor would set it.

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWindow>
#include <optional>

#include "DialogFixture.h"
#include "FixedSizeWindows.h"
#include "ResourceIds.h"

namespace {

using namespace Res;

TEST(CentredOffset, PutsTheContentInTheMiddleRoundingDown) {
    const struct {
        QSize window;
        QSize content;
        QPoint offset;
    } cases[] = {
        {{294, 284}, {294, 284}, {0, 0}},    {{800, 568}, {294, 284}, {253, 142}},
        {{295, 285}, {294, 284}, {0, 0}},    {{297, 287}, {294, 284}, {1, 1}},
        {{200, 284}, {294, 284}, {0, 0}}, // smaller: at the corner
        {{1280, 284}, {294, 284}, {493, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(centredOffset(c.window, c.content), c.offset)
            << c.window.width() << "x" << c.window.height();
}

// Stands in for a compositor like weston: it maximises a window by giving it that state and a
// larger size (the offscreen platform then takes its screen's), and gives it its normal size
// again when the window asks to be put back.
class Compositor {
  public:
    explicit Compositor(QWindow* window) : window_(window), normal_(window->size()) {
        QObject::connect(window, &QWindow::windowStateChanged, window, [this](Qt::WindowState s) {
            if (s == Qt::WindowNoState && window_->size() != normal_)
                window_->resize(normal_);
        });
    }
    void maximise() {
        window_->setWindowStates(Qt::WindowMaximized);
        window_->resize(800, 568);
    }

  private:
    QWindow* window_;
    QSize normal_;
};

class FixedSizeWindow : public DialogTest {
  protected:
    void openGuarded() {
        open();
        fixed = dialog.size();
        keepFixedSizeWindowWhole(dialog);
        QCoreApplication::processEvents();
        compositor.emplace(handle());
    }
    QWindow* handle() { return dialog.windowHandle(); }
    void maximise() { compositor->maximise(); }
    bool settlesAt(QSize size, Qt::WindowStates states) {
        return QTest::qWaitFor(
            [&] { return dialog.size() == size && handle()->windowStates() == states; });
    }
    QSize fixed; // the window's own size
    std::optional<Compositor> compositor;
};

TEST_F(FixedSizeWindow, TakesTheSizeItIsGivenAndPutsItselfBack) {
    openGuarded();
    // Qt no longer holds the window to its size against a compositor.
    EXPECT_EQ(handle()->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(dialog.minimumSize(), fixed);
    EXPECT_EQ(dialog.maximumSize(), fixed);
    maximise();
    EXPECT_TRUE(settlesAt(fixed, Qt::WindowNoState));
    EXPECT_EQ(contentOffset(dialog), QPoint(0, 0));
    EXPECT_EQ(dialog.control(sineRadio)->geometry(), QRect(35, 21, 42, 16));

    // Made larger without a maximise (a compositor that let its edges be dragged): undone.
    handle()->resize(400, 300);
    EXPECT_TRUE(settlesAt(fixed, Qt::WindowNoState));
}

TEST_F(FixedSizeWindow, ACompositorThatInsistsHasItsControlsInTheMiddle) {
    openGuarded();
    maximise();
    ASSERT_TRUE(settlesAt(fixed, Qt::WindowNoState));
    maximise(); // again at once: it insists
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return handle()->windowStates() == Qt::WindowMaximized && dialog.width() > 600; }));
    QCoreApplication::processEvents();
    const QPoint offset = centredOffset(dialog.size(), fixed);
    EXPECT_GT(offset.x(), 150);
    EXPECT_EQ(contentOffset(dialog), offset);
    EXPECT_EQ(dialog.control(sineRadio)->geometry(), QRect(35, 21, 42, 16).translated(offset));
    EXPECT_EQ(dialog.lampRect(false), MainDialog::playLampRect.translated(offset));
    // The lamp is drawn where it moved to.
    const QImage shown = dialog.grab().toImage();
    const QImage lamp = QImage(":/icons/132.png").convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(QColor(shown.pixel(dialog.lampRect(false).topLeft() + QPoint(8, 8))),
              QColor(lamp.pixel(8, 8)));

    // And when it lets the window go, everything is back at its place.
    handle()->setWindowStates(Qt::WindowNoState);
    handle()->resize(fixed);
    ASSERT_TRUE(settlesAt(fixed, Qt::WindowNoState));
    EXPECT_EQ(contentOffset(dialog), QPoint(0, 0));
    EXPECT_EQ(dialog.control(sineRadio)->geometry(), QRect(35, 21, 42, 16));
    EXPECT_EQ(dialog.lampRect(false), MainDialog::playLampRect);
}

// A message box lays itself out: it is put back to its size too, and where the compositor
// insists, it spreads its layout over the size it is given.
TEST_F(FixedSizeWindow, AMessageBoxIsPutBackOrSpreadsOverTheSize) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Too bad..."),
                    QStringLiteral("Sorry length must be between one\nand sixty seconds."),
                    QMessageBox::Ok);
    keepFixedSizeWindowWhole(box);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QCoreApplication::processEvents();
    const QSize size = box.size();
    ASSERT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_EQ(box.windowHandle()->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    Compositor compositor(box.windowHandle());
    QSignalSpy states(box.windowHandle(), &QWindow::windowStateChanged);
    compositor.maximise();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !states.isEmpty() &&
               states.last().at(0).value<Qt::WindowState>() == Qt::WindowNoState;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.size() == size; }));
    compositor.maximise(); // insisted on
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.width() > 600; }));
    QCoreApplication::processEvents();
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(box.rect().contains(text->geometry()));
    EXPECT_TRUE(text->isVisible());
}

} // namespace
