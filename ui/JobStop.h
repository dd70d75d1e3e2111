// SPDX-License-Identifier: MIT
#pragma once

// Whether a running job (Export..., Modulate...) is to stop: the program is ending (an end
// signal), or the user gave up a write that waits for a slow reader (Escape). Made when the job
// begins; what was asked before that does not count.
class JobStop {
  public:
    JobStop();

    // Either of the two since the job began.
    bool requested() const;
    // The program is ending: a job stopped for that says nothing.
    bool ending() const;

    // Asks every running job to stop at its next block. Safe in a signal handler, and from any
    // thread.
    static void endAll();
    // Whether the program has been asked to end at any time, before any job too.
    static bool endAsked();
    // Asks the job that waits for a slow reader to give up.
    static void giveUpWaiting();

  private:
    int endsBefore_;
    int giveUpsBefore_;
};
