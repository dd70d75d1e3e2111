// SPDX-License-Identifier: MIT
#include "Accessibility.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "MainDialog.h"
#include "ResourceIds.h"
#include "SliderScales.h"

namespace {

// How one slider is read out: its readout's text, and its position in the readout's unit.
struct Reading {
    int readoutId;
    const char* after; // follows the readout's text when it is read out
    double minimum;
    double maximum;
    double step;
    double (*value)(int position);
    int (*position)(double value); // the slider position that shows this value, clamped
};

const Reading frequencyReading{
    Res::frequencyReadout,
    "",
    FrequencyScale::lowestHertz,
    FrequencyScale::highestHertz,
    double(FrequencyScale::positions.arrowStep) / FrequencyScale::perHertz,
    [](int position) { return double(FrequencyScale::hertzAt(position)); },
    [](double hz) { return FrequencyScale::positionFor(hz); },
};
const Reading gateReading{
    Res::gateReadout,
    "",
    GateScale::decibelsAt(GateScale::positions.highest),
    GateScale::decibelsAt(GateScale::positions.lowest),
    double(GateScale::positions.arrowStep) / GateScale::perDecibel,
    [](int position) { return double(GateScale::decibelsAt(position)); },
    &GateScale::nearestPosition,
};
const Reading mixReading{
    Res::wetReadout,
    " wet",
    double(MixScale::wetAt(MixScale::positions.highest)),
    double(MixScale::wetAt(MixScale::positions.lowest)),
    double(MixScale::positions.arrowStep),
    [](int position) { return double(MixScale::wetAt(position)); },
    &MixScale::nearestPosition,
};

const char* const lampNames[2] = {"playLamp", "previewLamp"};

MainDialog* dialogOf(QWidget* widget) {
    return qobject_cast<MainDialog*>(widget->window());
}

// A slider of the main window. Its values are the settings its positions stand for, so a screen
// reader hears 440 (Hz) rather than the position 44000, and -12.5 (dB) rather than the
// upside-down 125.
class ReadoutSlider : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit ReadoutSlider(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if ((t == QAccessible::Value || t == QAccessible::Description) && reading())
            return readingText();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override {
        return reading() ? reading()->value(slider()->value()) : QVariant(slider()->value());
    }
    void setCurrentValue(const QVariant& value) override {
        if (reading())
            slider()->setValue(reading()->position(value.toDouble()));
    }
    QVariant maximumValue() const override {
        return reading() ? reading()->maximum : QVariant(slider()->maximum());
    }
    QVariant minimumValue() const override {
        return reading() ? reading()->minimum : QVariant(slider()->minimum());
    }
    QVariant minimumStepSize() const override {
        return reading() ? reading()->step : QVariant(slider()->singleStep());
    }

  private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }

    // Looked up at each call: the dialog attaches its sliders only after it has built them.
    const Reading* reading() const {
        const MainDialog* dialog = dialogOf(widget());
        if (!dialog)
            return nullptr;
        if (slider() == dialog->frequencySlider)
            return &frequencyReading;
        if (slider() == dialog->gateSlider)
            return &gateReading;
        if (slider() == dialog->mixSlider)
            return &mixReading;
        return nullptr;
    }

    QString readingText() const {
        const auto* readout =
            qobject_cast<QLabel*>(dialogOf(widget())->control(reading()->readoutId));
        return readout ? readout->text() + QLatin1String(reading()->after) : QString();
    }
};

// A lamp beside Play or Preview. The dialog paints it; this object only tells its state.
class LampInterface : public QAccessibleWidget {
  public:
    LampInterface(QWidget* lamp, bool preview)
        : QAccessibleWidget(lamp, QAccessible::Graphic), preview_(preview) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value || t == QAccessible::Description)
            return lampState(*dialogOf(widget()), preview_);
        return QAccessibleWidget::text(t);
    }

  private:
    bool preview_;
};

QAccessibleInterface* interfaceFor(const QString& className, QObject* object) {
    if (className == QLatin1String("QSlider")) {
        auto* slider = static_cast<QSlider*>(object);
        if (dialogOf(slider))
            return new ReadoutSlider(slider);
    }
    if (className == QLatin1String("QWidget")) {
        auto* widget = static_cast<QWidget*>(object);
        for (int i = 0; i < 2; ++i)
            if (widget->objectName() == QLatin1String(lampNames[i]) && dialogOf(widget))
                return new LampInterface(widget, i == 1);
    }
    return nullptr;
}

void name(QWidget* control, const QString& name, const QString& description = QString()) {
    control->setAccessibleName(name);
    if (!description.isEmpty())
        control->setAccessibleDescription(description);
}

// The lamps' state as last told, so that the repaints in between stay quiet.
const char* const toldState = "toldState";

} // namespace

void describeControls(MainDialog& dialog) {
    static const bool installed = (QAccessible::installFactory(interfaceFor), true);
    (void)installed;

    // The sliders' descriptions are their readings (ReadoutSlider).
    name(dialog.control(Res::frequencySlider), QStringLiteral("Frequency"));
    name(dialog.control(Res::gateSlider), QStringLiteral("Gate"));
    name(dialog.control(Res::mixSlider), QStringLiteral("Mix"));
    name(dialog.control(Res::lengthBox), QStringLiteral("Export length in seconds"));
    QWidget* spin = dialog.control(Res::lengthSpin);
    name(spin, QStringLiteral("Export length"));
    name(spin->findChild<QToolButton*>(QStringLiteral("up")), QStringLiteral("One second longer"));
    name(spin->findChild<QToolButton*>(QStringLiteral("down")),
         QStringLiteral("One second shorter"));
    // The readouts and the input labels are named by their texts; these say what they show.
    name(dialog.control(Res::frequencyReadout), QString(), QStringLiteral("Frequency"));
    name(dialog.control(Res::gateReadout), QString(), QStringLiteral("Gate level"));
    name(dialog.control(Res::wetReadout), QString(), QStringLiteral("Wet share"));
    name(dialog.control(Res::dryReadout), QString(), QStringLiteral("Dry share"));
    name(dialog.control(Res::inputNameLabel), QString(), QStringLiteral("Input file"));
    name(dialog.control(Res::inputLengthLabel), QString(), QStringLiteral("Input file length"));

    // The lamps are painted by the dialog; these empty widgets over them carry their names.
    const QRect places[2] = {dialog.lampRect(false), dialog.lampRect(true)};
    const QString names[2] = {QStringLiteral("Play lamp"), QStringLiteral("Preview lamp")};
    for (int i = 0; i < 2; ++i) {
        auto* lamp = new QWidget;
        lamp->setObjectName(QLatin1String(lampNames[i])); // before the factory can see it
        lamp->setParent(&dialog);
        lamp->setAttribute(Qt::WA_TransparentForMouseEvents);
        lamp->setGeometry(places[i]);
        lamp->setAccessibleName(names[i]);
        lamp->setProperty(toldState, lampState(dialog, i == 1));
        lamp->show();
    }
}

void announceReading(QWidget* slider) {
    QAccessibleEvent event(slider, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void announceLamps(MainDialog& dialog) {
    for (int i = 0; i < 2; ++i) {
        QWidget* lamp =
            dialog.findChild<QWidget*>(QLatin1String(lampNames[i]), Qt::FindDirectChildrenOnly);
        const QString state = lampState(dialog, i == 1);
        if (!lamp || lamp->property(toldState).toString() == state)
            continue;
        lamp->setProperty(toldState, state);
        QAccessibleEvent event(lamp, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString lampState(const MainDialog& dialog, bool previewLamp) {
    if (previewLamp)
        return dialog.previewing ? QStringLiteral("Previewing") : QStringLiteral("Stopped");
    return dialog.playing ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}
