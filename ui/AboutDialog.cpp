#include "AboutDialog.h"

#include <QMenu>
#include <QPushButton>

#include "DialogLayout.h"
#include "MainDialog.h"
#include "ResourceIds.h"

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    const auto controls = buildDialog(*this, loadLayout(Res::aboutLayout));
    connect(qobject_cast<QPushButton*>(controls.at(Res::quitButton)), &QPushButton::clicked, this,
            &QDialog::accept);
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
