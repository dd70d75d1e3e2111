// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <cstdint>

#include "Progress.h"

class QProgressBar;

// The "Boring..." window of a long job: a bar of 0..1000 that the job moves by the progress
// rule. It shows itself when made and goes when destroyed. The job runs without returning to the
// event loop, so the window takes the events it needs to appear and repaint while the bar moves,
// and it blocks the rest of the program's windows meanwhile: input meant for them is dropped, also
// what arrives after the bar's last step, while the job completes its file. The job runs to its
// end unless the program ends (JobStop::endAll) or, while its write waits for a slow reader, the
// user presses Escape (WindowWaits.h).
class ProgressDialog : public QDialog {
    Q_OBJECT

  public:
    ProgressDialog(QWidget* owner, uint32_t total);
    ~ProgressDialog() override;

    // The rule by which the job moves the bar.
    ProgressSteps& steps() { return steps_; }

    QProgressBar* progressBar = nullptr;

  public slots:
    void reject() override {} // Escape does not cancel the job

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void setPosition(int position);

    ProgressSteps steps_;
};
