// SPDX-License-Identifier: MIT
#include "FixedSizeWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#if QUAVON_WAYLAND_CLIENT
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <wayland-client.h>
#endif

namespace {

constexpr const char* offsetProperty = "quavonContentOffset";
const QSize unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

// A compositor that maximises a window again within this long after it was put back insists.
constexpr int insistsWithinMs = 1000;

bool isFixedSize(const QWidget& window) {
    return window.minimumSize() == window.maximumSize() && !window.minimumSize().isEmpty();
}

bool isLarge(Qt::WindowStates states) {
    return states & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

// Tells the compositor the window's least and largest size, both the fixed size, in the
// surface's coordinates and with the title bar Qt draws around the window.
void tellCompositorTheSize(QWindow& window, QSize size) {
#if QUAVON_WAYLAND_CLIENT
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QPlatformWindow* platform = window.handle();
    if (!native || !platform || window.width() <= 0 || window.height() <= 0)
        return;
    auto* toplevel =
        static_cast<wl_proxy*>(native->nativeResourceForWindow("xdg_toplevel", &window));
    if (!toplevel)
        return;
    // Qt's own scaling (QT_SCALE_FACTOR) lies between the window's pixels and the surface's.
    const double across = platform->geometry().width() / double(window.width());
    const double down = platform->geometry().height() / double(window.height());
    const QMargins frame = platform->frameMargins();
    const int width = int(size.width() * across + 0.5) + frame.left() + frame.right();
    const int height = int(size.height() * down + 0.5) + frame.top() + frame.bottom();
    // The stable xdg-shell protocol's xdg_toplevel requests 7 and 8: set_max_size and
    // set_min_size. Like Qt's own, they take effect with the window's next frame.
    constexpr uint32_t setMaxSize = 7;
    constexpr uint32_t setMinSize = 8;
    for (uint32_t request : {setMaxSize, setMinSize})
        wl_proxy_marshal_flags(toplevel, request, nullptr, wl_proxy_get_version(toplevel), 0, width,
                               height);
#else
    (void)window;
    (void)size;
#endif
}

class FixedSizeGuard : public QObject {
  public:
    explicit FixedSizeGuard(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(QStringLiteral("quavon-fixed-size-guard"));
        window.installEventFilter(this);
        attach();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_) {
            switch (event->type()) {
            case QEvent::Show:
                attach();
                // The window may fix its size while it is shown (a message box does).
                QTimer::singleShot(0, this, [this] { holdLimits(); });
                break;
            case QEvent::WinIdChange:
            case QEvent::LayoutRequest:
                attach();
                holdLimits();
                break;
            case QEvent::Resize:
                holdLimits();
                placeContent();
                break;
            default:
                break;
            }
        } else if (watched == handle_ && event->type() == QEvent::Expose) {
            holdLimits();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void attach() {
        QWindow* handle = window_.windowHandle();
        if (!handle || handle == handle_)
            return;
        handle_ = handle;
        handle->installEventFilter(this);
        holdLimits();
    }

    // Qt would hold the window to its size against the compositor: lifted, while the
    // compositor is told the size.
    void holdLimits() {
        if (!handle_ || !isFixedSize(window_))
            return;
        if (handle_->maximumSize() != unlimited)
            handle_->setMaximumSize(unlimited);
        tellCompositorTheSize(*handle_, window_.minimumSize());
    }

    // Made large by the compositor (its maximise is in effect only once the window has the
    // size; asked for from Qt's own title bar, it is not yet): put back, unless it insists.
    void putBack() {
        if (putBack_.isValid() && putBack_.elapsed() < insistsWithinMs)
            return; // the window stays large, its controls in the middle
        putBack_.start();
        const QPointer<QWindow> handle(handle_);
        QTimer::singleShot(0, this, [handle] {
            if (handle)
                handle->setWindowStates(handle->windowStates() &
                                        ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        });
    }

    void placeContent() {
        if (!isFixedSize(window_))
            return;
        const QSize size = window_.minimumSize();
        if (window_.size() != size && handle_ && isLarge(handle_->windowStates()))
            putBack();
        if (window_.size() != size && handle_ && !isLarge(handle_->windowStates())) {
            // Made larger other than by a maximise: back to its size.
            const QPointer<QWidget> window(&window_);
            QTimer::singleShot(0, this, [window, size] {
                if (window && !isLarge(window->windowState()) && window->size() != size)
                    window->resize(size);
            });
        }
        // A window with a layout of its own (a message box) spreads it over the size; a layout's
        // size feeds back into a message box's own, so it is left to do so.
        if (window_.layout())
            return;
        const QPoint offset = centredOffset(window_.size(), size);
        const QPoint before = contentOffset(window_);
        if (offset == before)
            return;
        window_.setProperty(offsetProperty, offset);
        for (QWidget* child : window_.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                child->move(child->pos() + offset - before);
        window_.update();
    }

    QWidget& window_;
    QWindow* handle_ = nullptr;
    QElapsedTimer putBack_;
};

// Puts a guard on every top-level window when it is first shown; menus and tooltips are
// popups, which are never maximised.
class FixedSizeWindowsWatch : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip)
                keepFixedSizeWindowWhole(*widget);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void keepFixedSizeWindowsWhole(QApplication& app) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    app.installEventFilter(new FixedSizeWindowsWatch(&app));
}

void keepFixedSizeWindowWhole(QWidget& window) {
    if (!window.findChild<FixedSizeGuard*>(QStringLiteral("quavon-fixed-size-guard"),
                                           Qt::FindDirectChildrenOnly))
        new FixedSizeGuard(window);
}

QPoint centredOffset(QSize window, QSize content) {
    return QPoint(std::max(0, (window.width() - content.width()) / 2),
                  std::max(0, (window.height() - content.height()) / 2));
}

QPoint contentOffset(const QWidget& window) {
    return window.property(offsetProperty).toPoint();
}
