// SPDX-License-Identifier: MIT
#include "UpDownControl.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace {

// Takes the Up and Down keys of the box, without modifiers, for the arrows.
class ArrowKeys : public QObject {
  public:
    ArrowKeys(QLineEdit* box, std::function<void(int)> step)
        : QObject(box), step_(std::move(step)) {
        box->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers != Qt::NoModifier || (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down))
            return QObject::eventFilter(watched, event);
        step_(key->key() == Qt::Key_Up ? +1 : -1);
        return true;
    }

  private:
    std::function<void(int)> step_;
};

} // namespace

void UpDownControl::attach(QWidget* arrows, QLineEdit* buddy) {
    buddy_ = buddy;
    // A click on the arrows gives the focus to the box, so that the spun value is checked and
    // taken when the focus moves on, as a typed one is.
    QObject::connect(arrows->findChild<QToolButton*>("up"), &QToolButton::clicked, buddy, [this] {
        buddy_->setFocus(Qt::MouseFocusReason);
        step(+1);
    });
    QObject::connect(arrows->findChild<QToolButton*>("down"), &QToolButton::clicked, buddy, [this] {
        buddy_->setFocus(Qt::MouseFocusReason);
        step(-1);
    });
    new ArrowKeys(buddy, [this](int delta) { step(delta); });
}

void UpDownControl::setRange(int low, int high) {
    low_ = low;
    high_ = high;
    position_ = std::clamp(position_, low_, high_);
}

void UpDownControl::setPosition(int position) {
    position_ = std::clamp(position, low_, high_);
    if (buddy_)
        buddy_->setText(QString::number(position_));
}

void UpDownControl::step(int delta) {
    bool isNumber = false;
    const long long typed = buddy_ ? buddy_->text().trimmed().toLongLong(&isNumber) : 0;
    if (isNumber)
        position_ = static_cast<int>(std::clamp<long long>(typed, low_, high_));
    setPosition(position_ + delta);
    if (buddy_)
        buddy_->setModified(true);
}
