// SPDX-License-Identifier: MIT
#include "AboutDialog.h"

#include <QPushButton>

#include "DialogLayout.h"
#include "ResourceIds.h"

// Builds the box from its layout resource, which must hold the OK button, as at() throws for a
// missing number.
AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    const auto controls = buildDialog(*this, loadLayout(Res::aboutLayout));
    connect(qobject_cast<QPushButton*>(controls.at(Res::aboutOkButton)), &QPushButton::clicked,
            this, &QDialog::accept);
}
