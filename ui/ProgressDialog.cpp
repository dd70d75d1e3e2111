// SPDX-License-Identifier: MIT
#include "ProgressDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

#include "DialogLayout.h"
#include "ResourceIds.h"

namespace {

// Ends `loop` when the window it watches is exposed.
class ExposeWatch : public QObject {
  public:
    explicit ExposeWatch(QEventLoop& loop) : loop_(loop) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            loop_.quit();
        return false;
    }

  private:
    QEventLoop& loop_;
};

} // namespace

ProgressDialog::ProgressDialog(QWidget* owner, uint32_t total)
    : QDialog(owner), steps_(total, [this](int position) { setPosition(position); }) {
    const auto controls = buildDialog(*this, loadLayout(Res::progressLayout));
    progressBar = qobject_cast<QProgressBar*>(controls.at(Res::progressBar));
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    setWindowModality(Qt::ApplicationModal);
    show();
    // A window shown just before a blocking job is not on screen until the window system has
    // mapped it; give it that moment (at most half a second), or the job would run with nothing
    // to watch. What is there already is taken first.
    QCoreApplication::processEvents();
    if (!windowHandle() || windowHandle()->isExposed())
        return;
    QEventLoop wait;
    ExposeWatch watch(wait);
    windowHandle()->installEventFilter(&watch);
    QTimer::singleShot(500, &wait, &QEventLoop::quit);
    wait.exec();
    windowHandle()->removeEventFilter(&watch);
}

ProgressDialog::~ProgressDialog() {
    // Clicks and keys that came while the job completed its file (the bar already full) are
    // still waiting: taken now, while this window is modal, they are dropped, instead of
    // reaching the main window once it is gone.
    QCoreApplication::processEvents();
    // A click on the owner while this window was up gave the owner the window system's focus,
    // which Qt passed on to this modal window. The window manager sees no reason to focus the
    // owner again when this one goes, so without a word here no window would take the keys.
    QWidget* owner = parentWidget();
    const bool active = isActiveWindow();
    hide();
    if (owner && active && !QApplication::activeWindow())
        QApplication::setActiveWindow(owner);
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void ProgressDialog::setPosition(int position) {
    progressBar->setValue(position);
    // Input meant for the other windows is refused while this one is modal, so letting events
    // through here repaints both windows without letting anything else run.
    QCoreApplication::processEvents();
}
