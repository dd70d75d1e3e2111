// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the program as its close box would, so that the settings are
// still saved: the handler asks a running job to stop at its next block and tells the event
// loop through a pipe, which emits `received` there. While it lives, SIGPIPE is ignored, so that
// a FIFO whose reader went away fails the write instead of ending the program.
class EndSignals : public QObject {
    Q_OBJECT

  public:
    EndSignals();
    ~EndSignals() override;

  signals:
    void received();

  private:
    QSocketNotifier* notifier_ = nullptr;
};

class MainDialog;

// What the end signals do to the window: the boxes a person would answer are closed unanswered
// and the window ends its run, once a running job has stopped.
void endTheRun(MainDialog& dialog);
