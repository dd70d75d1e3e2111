// SPDX-License-Identifier: MIT
#include "Accessibility.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <iterator>

#include "ResourceIds.h"
#include "SliderScales.h"

namespace {

// How one slider is read out: in its readout's unit, with `after` following the readout's text.
struct Reading {
    int sliderId;
    const char* after;
    double minimum;
    double maximum;
    double step;
    double (*value)(int position);
    int (*position)(double value); // the slider position that shows this value, clamped
};

const Reading readings[] = {
    {
        Res::frequencySlider,
        "",
        FrequencyScale::lowestHertz,
        FrequencyScale::highestHertz,
        double(FrequencyScale::positions.arrowStep) / FrequencyScale::perHertz,
        [](int position) { return double(FrequencyScale::hertzAt(position)); },
        [](double hz) { return FrequencyScale::positionFor(hz); },
    },
    {
        Res::gateSlider,
        "",
        GateScale::decibelsAt(GateScale::positions.highest),
        GateScale::decibelsAt(GateScale::positions.lowest),
        double(GateScale::positions.arrowStep) / GateScale::perDecibel,
        [](int position) { return double(GateScale::decibelsAt(position)); },
        &GateScale::nearestPosition,
    },
    {
        Res::mixSlider,
        QT_TRANSLATE_NOOP("Accessibility", " wet"),
        double(MixScale::wetAt(MixScale::positions.highest)),
        double(MixScale::wetAt(MixScale::positions.lowest)),
        double(MixScale::positions.arrowStep),
        [](int position) { return double(MixScale::wetAt(position)); },
        &MixScale::nearestPosition,
    },
};

// Which of the readings a slider of the main window has, kept on the slider itself.
const char* const readingProperty = "quavonReading";
// Its value text as tellReading last told it: the description less its note.
const char* const valueTextProperty = "quavonValueText";

const Reading* readingOf(const QObject* slider) {
    const QVariant index = slider->property(readingProperty);
    return index.isValid() ? &readings[index.toInt()] : nullptr;
}

// A slider of the main window. Its values are the settings its positions stand for, so a screen
// reader hears 440 (Hz) rather than the position 44000, and -12.5 (dB) rather than the
// upside-down 125; its value text and its description are what its readout shows. A slider
// without a reading (the window may be queried before describeControls has run) gives its
// positions.
class ReadoutSlider : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit ReadoutSlider(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value && reading())
            return widget()->property(valueTextProperty).toString();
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
    const Reading* reading() const { return readingOf(widget()); }
};

QAccessibleInterface* interfaceFor(const QString& className, QObject* object) {
    if (className == QLatin1String("QSlider"))
        return new ReadoutSlider(static_cast<QSlider*>(object));
    return nullptr;
}

void name(QWidget* control, const QString& name, const QString& description = QString()) {
    control->setAccessibleName(name);
    if (!description.isEmpty())
        control->setAccessibleDescription(description);
}

// The names, descriptions and states as the screen reader says them, in the user's language.
struct Spoken {
    Q_DECLARE_TR_FUNCTIONS(Accessibility)
};

void tellLampState(QLabel* lamp, const QString& state) {
    // A repaint that changes nothing stays quiet.
    if (lamp->accessibleDescription() != state)
        lamp->setAccessibleDescription(state);
}

} // namespace

void describeControls(const std::map<int, QWidget*>& controls, QLabel* playLamp,
                      QLabel* previewLamp) {
    static const bool installed = (QAccessible::installFactory(interfaceFor), true);
    (void)installed;
    const auto control = [&](int id) { return controls.at(id); };

    for (size_t i = 0; i < std::size(readings); ++i)
        control(readings[i].sliderId)->setProperty(readingProperty, int(i));
    // The sliders' descriptions are their readings (tellReading).
    name(control(Res::frequencySlider), Spoken::tr("Frequency"));
    name(control(Res::gateSlider), Spoken::tr("Gate"));
    name(control(Res::mixSlider), Spoken::tr("Mix"));
    name(control(Res::lengthBox), Spoken::tr("Export length in seconds"));
    QWidget* spin = control(Res::lengthSpin);
    name(spin, Spoken::tr("Export length"));
    name(spin->findChild<QToolButton*>(QStringLiteral("up")), Spoken::tr("One second longer"));
    name(spin->findChild<QToolButton*>(QStringLiteral("down")), Spoken::tr("One second shorter"));
    // The readouts and the input labels are named by their texts; these say what they show.
    name(control(Res::frequencyReadout), QString(), Spoken::tr("Frequency"));
    name(control(Res::gateReadout), QString(), Spoken::tr("Gate level"));
    name(control(Res::wetReadout), QString(), Spoken::tr("Wet share"));
    name(control(Res::dryReadout), QString(), Spoken::tr("Dry share"));
    name(control(Res::inputNameLabel), QString(), Spoken::tr("Input file"));
    name(control(Res::inputLengthLabel), QString(), Spoken::tr("Input file length"));

    name(playLamp, Spoken::tr("Play lamp"), Spoken::tr("Stopped"));
    name(previewLamp, Spoken::tr("Preview lamp"), Spoken::tr("Stopped"));
}

void tellReading(QSlider* slider, const QString& readout, const QString& note) {
    const Reading* reading = readingOf(slider);
    const char* after = reading ? reading->after : "";
    const QString value =
        readout + (*after ? QCoreApplication::translate("Accessibility", after) : QString());
    slider->setProperty(valueTextProperty, value);
    slider->setAccessibleDescription(value + note);
}

void tellLampStates(QLabel* playLamp, bool playing, QLabel* previewLamp, bool previewing) {
    tellLampState(playLamp, playing ? Spoken::tr("Playing") : Spoken::tr("Stopped"));
    tellLampState(previewLamp, previewing ? Spoken::tr("Previewing") : Spoken::tr("Stopped"));
}
