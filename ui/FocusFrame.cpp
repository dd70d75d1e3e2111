// SPDX-License-Identifier: MIT
#include "FocusFrame.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

void showFocusFrame(QWidget* window) {
    // The attribute also records that the frame is already on, so each later key stops here
    // without a repaint.
    if (window->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    // The focused control is asked to repaint so that its frame appears with this key; a window
    // may have no focused control.
    if (QWidget* focused = window->focusWidget())
        focused->update();
}

class FocusFrameOnKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application sees the events of non-widget objects too, and the cast
        // below holds for widgets alone.
        if (event->type() == QEvent::KeyPress && watched->isWidgetType())
            showFocusFrame(static_cast<QWidget*>(watched)->window());
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void showFocusFrameFromTheFirstKey(QApplication& app) {
    app.installEventFilter(new FocusFrameOnKeys(&app));
}
