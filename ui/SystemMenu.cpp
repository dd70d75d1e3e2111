// SPDX-License-Identifier: MIT
// The window's system menu. Qt cannot add to the window manager's, so the window has its own:
// Minimize, Close and the About item.

#include "MainDialog.h"

#include <QMenu>
#include <QShortcut>

#include "AboutDialog.h"
#include "DialogLayout.h"
#include "ResourceIds.h"

namespace {

constexpr int minimizeCommand = 0xF020;
constexpr int closeCommand = 0xF060;

} // namespace

void MainDialog::createSystemMenu() {
    systemMenu_ = new QMenu(this);
    connect(systemMenu_->addAction(tr("Mi&nimize")), &QAction::triggered, this,
            [this] { onSysCommand(minimizeCommand, 0); });
    connect(systemMenu_->addAction(tr("&Close")), &QAction::triggered, this,
            [this] { onSysCommand(closeCommand, 0); });
    // Alt+Space opens it, where the window manager lets the keys through, whichever control
    // has the focus.
    connect(new QShortcut(QKeySequence(Qt::AltModifier | Qt::Key_Space), this),
            &QShortcut::activated, this, [this] { systemMenu_->popup(mapToGlobal(QPoint(0, 0))); });
}

void MainDialog::onSysCommand(int id, int) {
    // The low four bits of a system command belong to the window system.
    if ((id & 0xFFF0) == Res::aboutCommandId)
        showAbout();
    else if ((id & 0xFFF0) == minimizeCommand)
        showMinimized();
    else if ((id & 0xFFF0) == closeCommand)
        reject();
}

void MainDialog::addAboutItem() {
    const QString text = loadString(Res::aboutMenuText);
    if (text.isEmpty())
        return;
    systemMenu_->addSeparator();
    connect(systemMenu_->addAction(text), &QAction::triggered, this,
            [this] { onSysCommand(Res::aboutCommandId, 0); });
}

void MainDialog::showAbout() {
    AboutDialog about(this);
    about.exec();
}
