// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

// The About box: the program's name, version and its two halves. It holds nothing and changes
// nothing; OK, Escape and its close box close it.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* owner);
};
