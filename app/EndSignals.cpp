// SPDX-License-Identifier: MIT
#include "EndSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "JobStop.h"
#include "MainDialog.h"
#include "ProgressDialog.h"

namespace {

constexpr int endSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the handler to the event loop.
int ends[2] = {-1, -1};

void onEndSignal(int) {
    JobStop::endAll();
    const int saved = errno;
    const char byte = 1;
    (void)!::write(ends[1], &byte, 1);
    errno = saved;
}

} // namespace

EndSignals::EndSignals() {
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(ends[0], bytes, sizeof bytes) > 0) {
        }
        emit received();
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : endSignals)
        ::sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

EndSignals::~EndSignals() {
    for (const int signal : endSignals)
        std::signal(signal, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    delete notifier_;
    for (int& end : ends) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void endTheRun(MainDialog& dialog) {
    // A job's progress window refuses to close; the job stops by itself at its next block, and
    // the window's run ends when the job's handler returns.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &dialog && window->isVisible() && !qobject_cast<ProgressDialog*>(window))
            window->close();
    }
    dialog.endRun();
}
