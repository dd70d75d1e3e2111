// SPDX-License-Identifier: MIT
#include "WindowWaits.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <atomic>
#include <functional>
#include <thread>

#include "JobStop.h"
#include "OutputFile.h"
#include "SoundThread.h"

namespace {

// While it is installed on the application: the user's input goes nowhere, and with
// `escapeGivesUp` Escape gives up the wait and ends `loop`.
class InputGate : public QObject {
  public:
    InputGate(QEventLoop& loop, bool escapeGivesUp) : loop_(loop), escapeGivesUp_(escapeGivesUp) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputGate() override { QCoreApplication::instance()->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (escapeGivesUp_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                JobStop::giveUpWaiting();
                loop_.quit();
            }
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close:
            // The close box is input like the others; the program's own close, once it is asked
            // to end, goes through, also when the end was asked before this wait began. (Qt
            // delivers both alike, as from the window system.)
            return !JobStop::endAsked();
        default:
            return false;
        }
    }

  private:
    QEventLoop& loop_;
    bool escapeGivesUp_;
};

// Until `fd` can take more, Escape gives up, or an end signal comes: its handler asks the job
// to stop before it tells the event loop, so every wake-up looks at the stop request again.
bool waitWritable(int fd, const std::function<bool()>& stop) {
    const auto stopped = [&] { return stop && stop(); };
    if (stopped())
        return false;
    QEventLoop loop;
    QSocketNotifier writable(fd, QSocketNotifier::Write);
    QObject::connect(&writable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &loop,
                     [&] {
                         if (stopped())
                             loop.quit();
                     });
    const InputGate gate(loop, true);
    loop.exec();
    return !stopped();
}

// The step on a thread of its own, while the windows go on being drawn; the end signals stay
// with the window's thread, which takes them meanwhile.
int stepAside(const std::function<int()>& step) {
    QEventLoop loop;
    const InputGate gate(loop, false);
    std::atomic<bool> done = false;
    int result = 0;
    std::function<void()> work = [&] {
        result = step();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    std::thread worker = threadWithoutEndSignals(work);
    if (!worker.joinable())
        return step(); // no thread to be had: the step here, the windows unpainted meanwhile
    if (!done)
        loop.exec();
    worker.join();
    return result;
}

} // namespace

void keepWindowsAnsweringInWrites() {
    setWriteWaits({waitWritable, stepAside});
}
