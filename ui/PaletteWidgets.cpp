// SPDX-License-Identifier: MIT
#include "PaletteWidgets.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionSlider>

#include "PaletteColours.h"

namespace {

QPalette::ColorGroup groupOf(QStyle::State state) {
    // Tested before the window's activity, so a disabled control takes the disabled colours in an
    // active window too.
    if (!(state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

QPalette::ColorGroup groupOf(const QWidget& widget) {
    if (!widget.isEnabled())
        return QPalette::Disabled;
    return widget.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
}

// `colour` where the picture is opaque, as opaque as the picture is there.
QPixmap inColour(const QPixmap& picture, const QColor& colour) {
    QPixmap tinted(picture.size());
    // Set before the painter opens, so that it works in device-independent units: a picture 64
    // pixels wide at ratio 2 is 32 units wide, and the fill below is measured in those same units.
    tinted.setDevicePixelRatio(picture.devicePixelRatio());
    // A new pixmap's contents are undefined, and the picture is blended over whatever is there.
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, picture);
    // SourceIn replaces the colour but scales it by the alpha already drawn, so a half-opaque edge
    // pixel stays half opaque and a transparent one stays transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(), picture.deviceIndependentSize().toSize()), colour);
    return tinted;
}

} // namespace

void MonochromePicture::follow(QWidget* control) {
    // One control is followed at a time: the filter comes off the earlier one, so its changes no
    // longer reach this picture. The new control must not be null, as it is used at once.
    if (followed_)
        followed_->removeEventFilter(this);
    followed_ = control;
    control->installEventFilter(this);
    // The filter hears only of later changes, so the present state is copied here.
    setEnabled(control->isEnabled());
}

bool MonochromePicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == followed_ && event->type() == QEvent::EnabledChange)
        setEnabled(followed_->isEnabled());
    return QLabel::eventFilter(watched, event);
}

// The label's own painting is not called, as it would draw the pixmap in its original colours;
// only the tinted copy is drawn.
void MonochromePicture::paintEvent(QPaintEvent*) {
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    QPainter painter(this);
    // Where a label puts its pixmap.
    style()->drawItemPixmap(&painter, contentsRect(), alignment(),
                            inColour(picture, palette().color(groupOf(*this), foregroundRole())));
}

void Lamp::paintEvent(QPaintEvent* event) {
    // The label paints first, and its painter is finished before the one for the ring opens on the
    // same widget.
    QLabel::paintEvent(event);
    const QPixmap lamp = pixmap();
    const QColor window = palette().color(QPalette::Window);
    if (lamp.isNull() || contrastRatio(meanColour(lamp.toImage()), window) >= lampContrast)
        return;
    // Antialiasing softens the ring's edges: aimed at well above the contrast it must keep.
    const QColor outline = outlineColour(window, palette().color(QPalette::WindowText), 7.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half a unit of inset keeps the ring inside: in a lamp 20
    // wide the path runs from 0.5 to 19.5 and the ring from 0 to 20.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void PaletteSlider::paintEvent(QPaintEvent* event) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QPalette::ColorGroup group = groupOf(option.state);
    const QColor window = option.palette.color(group, QPalette::Window);
    const QColor text = option.palette.color(group, QPalette::WindowText);
    if (tickPosition() == NoTicks || !isDarkScheme(window, text)) {
        QSlider::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // In the style's own order: the groove, the ticks, the handle over them.
    option.subControls = QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);

    const qreal ratio = devicePixelRatioF();
    // The ticks get a transparent layer of their own because the recolouring below affects all
    // that is already drawn; on the widget itself it would paint over the groove. The layer is
    // sized in physical pixels to stay sharp: 200 by 30 at ratio 1.5 makes 300 by 45.
    QImage ticks(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    ticks.setDevicePixelRatio(ratio);
    ticks.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is drawn onto the widget.
        QPainter tickPainter(&ticks);
        option.subControls = QStyle::SC_SliderTickmarks;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &tickPainter, this);
        tickPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tickPainter.fillRect(rect(), tickColour(window, text));
    }
    painter.drawImage(0, 0, ticks);

    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
