// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QSlider>

// Controls of the layouts that draw themselves in the palette's colours, so that a dark colour
// scheme shows them as clearly as the light one does. On a light scheme they look exactly as
// the plain Qt controls do.

// A one-colour picture (drawn black on a transparent ground): drawn in the window's text colour,
// and in the disabled text colour while it is disabled. It can follow the control it stands
// beside, greyed while that control is disabled. As a QLabel with its pixmap it is still a
// picture to a screen reader.
class MonochromePicture : public QLabel {
    Q_OBJECT

  public:
    explicit MonochromePicture(QWidget* parent) : QLabel(parent) {}

    // Enabled and disabled with `control` from now on.
    void follow(QWidget* control);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* followed_ = nullptr;
};

// A lamp: its picture, and where the lamp stands out from the window by less than lampContrast
// (a dark lamp on a dark scheme), an outline over its edge in a colour between the window and
// its text that does.
class Lamp : public QLabel {
    Q_OBJECT

  public:
    explicit Lamp(QWidget* parent) : QLabel(parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A slider whose ticks, on a dark scheme, are drawn towards the text colour from the window
// rather than darker than the window (where the style's own would all but vanish); the style
// still decides where they go. On a light scheme the style draws it all.
class PaletteSlider : public QSlider {
    Q_OBJECT

  public:
    PaletteSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};
