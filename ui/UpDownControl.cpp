// SPDX-License-Identifier: MIT
#include "UpDownControl.h"

#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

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
}
