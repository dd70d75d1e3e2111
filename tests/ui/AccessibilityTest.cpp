// SPDX-License-Identifier: MIT
// What a screen reader learns about the main window, through Qt's accessibility interfaces on
// the offscreen window: the same objects the AT-SPI bridge serves on a desktop.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtGui/private/qguiapplication_p.h>
#include <algorithm>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <tuple>

#include "Accessibility.h"
#include "DialogFixture.h"

namespace {

using namespace Res;

// One object of the window as a reader sees it.
struct Seen {
    QAccessible::Role role;
    QString name;
    QString value;
    QString description;
    bool focusable;

    auto operator<=>(const Seen& other) const {
        return std::tie(role, name, value, description, focusable) <=>
               std::tie(other.role, other.name, other.value, other.description, other.focusable);
    }
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* out) {
    *out << "{role " << s.role << ", \"" << s.name.toStdString() << "\", value \""
         << s.value.toStdString() << "\", description \"" << s.description.toStdString() << "\""
         << (s.focusable ? ", focusable" : "") << "}";
}

Seen seen(QAccessibleInterface* object) {
    return {object->role(), object->text(QAccessible::Name), object->text(QAccessible::Value),
            object->text(QAccessible::Description), object->state().focusable != 0};
}

// Every event Qt hands to the platform's bridge while it lives.
struct EventLog {
    EventLog() {
        log = this;
        // As when a reader is running; else Qt sends no events at all.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QAccessibleInterface* object = event->accessibleInterface();
            log->events.push_back({event->object(), event->type(),
                                   object ? object->text(QAccessible::Value) : QString(),
                                   object ? object->text(QAccessible::Name) : QString(),
                                   object ? object->text(QAccessible::Description) : QString()});
        });
    }
    ~EventLog() {
        QAccessible::installUpdateHandler(nullptr);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        log = nullptr;
    }

    struct Event {
        QObject* object;
        QAccessible::Event type;
        QString valueThen; // the object's value text when the event was sent
        QString nameThen;
        QString descriptionThen;
    };
    // The events of this type for this object.
    std::vector<Event> of(QObject* object, QAccessible::Event type) const {
        std::vector<Event> found;
        for (const Event& e : events)
            if (e.object == object && e.type == type)
                found.push_back(e);
        return found;
    }

    std::vector<Event> events;
    static inline EventLog* log = nullptr;
};

class Accessibility : public DialogTest {
  protected:
    QAccessibleInterface* accessible(int id) {
        return QAccessible::queryAccessibleInterface(dialog.control(id));
    }
    QAccessibleInterface* lamp(const QString& name) {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
        for (int i = 0; i < window->childCount(); ++i)
            if (window->child(i)->text(QAccessible::Name) == name)
                return window->child(i);
        return nullptr;
    }
};

TEST_F(Accessibility, EveryVisibleObjectOfTheWindowHasItsNameRoleAndValue) {
    open();
    using R = QAccessible::Role;
    // In the order of the window's children; the unnamed ones are the wave pictures, which
    // only repeat the radios' words.
    std::vector<Seen> expected = {
        {R::RadioButton, "Sine", "", "", true},
        {R::RadioButton, "Sawtooth", "", "", true},
        {R::RadioButton, "Square", "", "", true},
        // The whole-sample period of 440 Hz is 100 samples long.
        {R::Slider, "Frequency", "440.00 Hz", "440.00 Hz, sounds at 441.00 Hz", true},
        {R::Slider, "Gate", "-80.0 dB", "-80.0 dB", true},
        {R::Slider, "Mix", "50 % wet", "50 % wet", true},
        {R::Button, "Quit", "", "", true},
        {R::Button, "About", "", "", true},
        {R::Button, "Play", "", "", true},
        {R::EditableText, "Export length in seconds", "3", "", true},
        {R::Client, "Export length", "", "", false},
        {R::Button, "Export...", "", "", true},
        {R::Button, "Modulate...", "", "", true},
        {R::StaticText, "Secs.", "", "", false},
        {R::Grouping, "Oscillator Parameters", "", "", false},
        {R::StaticText, "Frequency:", "", "", false},
        {R::StaticText, "440.00 Hz", "", "Frequency", false},
        {R::Grouping, "Modulation Parameters", "", "", false},
        {R::StaticText, "Gate", "", "", false},
        {R::StaticText, "-80.0 dB", "", "Gate level", false},
        {R::StaticText, "Wet", "", "", false},
        {R::StaticText, "50 %", "", "Wet share", false},
        {R::StaticText, "50 %", "", "Dry share", false},
        {R::StaticText, "Dry", "", "", false},
        {R::Graphic, "", "", "", false},
        {R::Graphic, "", "", "", false},
        {R::Graphic, "", "", "", false},
        {R::Button, "Preview", "", "", true},
        {R::Button, "Select...", "", "", true},
        {R::StaticText, "None", "", "Input file", false},
        {R::StaticText, "", "", "Input file length", false},
        {R::Grouping, "Input File", "", "", false},
        {R::CheckBox, "Exact pitch", "", "", true},
        // Pictures, like the wave glyphs: their state is their description.
        {R::Graphic, "Play lamp", "", "Stopped", false},
        {R::Graphic, "Preview lamp", "", "Stopped", false},
        {R::Chart, "Input level", "", "Select... a recording to see where the gate opens", true},
    };
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), "Quavon");
    std::vector<Seen> shown;
    for (int i = 0; i < window->childCount(); ++i)
        if (!window->child(i)->state().invisible)
            shown.push_back(seen(window->child(i)));
    // In no particular order: the group frames stand behind the controls, so they come first.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
}

TEST_F(Accessibility, TheLengthSpinArrowsAreNamed) {
    open();
    QAccessibleInterface* spin = accessible(lengthSpin);
    ASSERT_EQ(spin->childCount(), 2);
    EXPECT_EQ(spin->child(0)->text(QAccessible::Name), "One second longer");
    EXPECT_EQ(spin->child(1)->text(QAccessible::Name), "One second shorter");
}

// A slider's value, bounds and step in the unit of its readout, and a value set by a reader
// moving the slider as the keys would.
struct SliderCase {
    const char* name;
    int slider;
    double minimum, maximum, step;
    double set;
    int position;
    double value;
    const char* reading;
};

void PrintTo(const SliderCase& c, std::ostream* out) {
    *out << c.name;
}

class AccessibleSlider : public Accessibility, public testing::WithParamInterface<SliderCase> {};

TEST_P(AccessibleSlider, GivesItsValueInTheReadoutsUnitAndTakesOne) {
    open();
    const SliderCase& c = GetParam();
    QAccessibleValueInterface* value = accessible(c.slider)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), c.minimum);
    EXPECT_EQ(value->maximumValue().toDouble(), c.maximum);
    EXPECT_EQ(value->minimumStepSize().toDouble(), c.step);

    value->setCurrentValue(c.set);
    EXPECT_EQ(control<QSlider>(c.slider)->value(), c.position);
    EXPECT_EQ(value->currentValue().toDouble(), c.value);
    EXPECT_EQ(accessible(c.slider)->text(QAccessible::Value), c.reading);
}

INSTANTIATE_TEST_SUITE_P(
    , AccessibleSlider,
    testing::Values(
        SliderCase{"FrequencyInWholeHertz", frequencySlider, 1, 5000, 1, 261.6, 26100, 261,
                   "261.00 Hz"},
        SliderCase{"FrequencyTopEnd", frequencySlider, 1, 5000, 1, 5000, 500000, 5000,
                   "5000.00 Hz"},
        SliderCase{"GateUpsideDownInDecibels", gateSlider, -80, 0, 0.1, -12.5, 125, -12.5,
                   "-12.5 dB"},
        SliderCase{"GateOneStepBelowTheTop", gateSlider, -80, 0, 0.1, -0.1, 1, -0.1f, "-0.1 dB"},
        SliderCase{"MixAsTheWetShare", mixSlider, 0, 100, 1, 70, 30, 70, "70 % wet"},
        SliderCase{"MixAllDry", mixSlider, 0, 100, 1, 0, 100, 0, "0 % wet"},
        // A reader's value far outside is clamped to the nearer end, as the keys
        // would stop there.
        SliderCase{"FrequencyFarAboveTheTop", frequencySlider, 1, 5000, 1, 1e8, 500000, 5000,
                   "5000.00 Hz"},
        SliderCase{"FrequencyBelowTheBottom", frequencySlider, 1, 5000, 1, -1, 100, 1, "1.00 Hz"},
        SliderCase{"GateFarBelowTheBottom", gateSlider, -80, 0, 0.1, -1e300, 800, -80, "-80.0 dB"},
        SliderCase{"GateAboveZero", gateSlider, -80, 0, 0.1, 1e12, 0, 0, "0.0 dB"},
        SliderCase{"MixFarAboveAllWet", mixSlider, 0, 100, 1, 1e19, 0, 100, "100 % wet"},
        SliderCase{"MixBelowAllDry", mixSlider, 0, 100, 1, -1e19, 100, 0, "0 % wet"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Accessibility, AMovedSliderIsAnnouncedWithTheReadoutItNowShows) {
    open();
    EventLog log;
    QSlider* gate = control<QSlider>(gateSlider);
    gate->setFocus();
    QTest::keyClick(gate, Qt::Key_Up); // one step up from the bottom: -79.9 dB
    const auto changes = log.of(gate, QAccessible::DescriptionChanged);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().valueThen, "-79.9 dB");
    EXPECT_FALSE(log.of(gate, QAccessible::ValueChanged).empty());
    // The readout beside it is a label named by its text, and says so when the text changes.
    const auto renamed = log.of(dialog.control(gateReadout), QAccessible::NameChanged);
    ASSERT_FALSE(renamed.empty());
    EXPECT_EQ(renamed.back().nameThen, "-79.9 dB");
}

TEST_F(Accessibility, TheLampsTellTheirStateWhenItChanges) {
    open();
    EventLog log;
    QWidget* playLamp = static_cast<QWidget*>(lamp("Play lamp")->object());
    dialog.repaint(); // a repaint alone changes nothing a reader should hear
    EXPECT_TRUE(log.of(playLamp, QAccessible::DescriptionChanged).empty());

    control<QPushButton>(playButton)->click();
    ASSERT_TRUE(dialog.playing);
    EXPECT_EQ(lamp("Play lamp")->text(QAccessible::Description), "Playing");
    EXPECT_EQ(lamp("Preview lamp")->text(QAccessible::Description), "Stopped");
    auto told = log.of(playLamp, QAccessible::DescriptionChanged);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].descriptionThen, "Playing");

    control<QPushButton>(playButton)->click();
    told = log.of(playLamp, QAccessible::DescriptionChanged);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].descriptionThen, "Stopped");
}

TEST_F(Accessibility, TheInputLabelsTellTheChosenFile) {
    open();
    EventLog log;
    const std::string input = testPath("voice.wav");
    writeWav(input, std::vector<int16_t>(44100 * 7 / 2, 100)); // 3.5 seconds
    boxes.files.push_back(QString::fromStdString(input));
    control<QPushButton>(selectButton)->click();
    ASSERT_TRUE(boxes.errors.isEmpty());
    EXPECT_EQ(accessible(inputNameLabel)->text(QAccessible::Name), "voice.wav");
    EXPECT_EQ(accessible(inputLengthLabel)->text(QAccessible::Name), "3.50 secs");
    const auto named = log.of(dialog.control(inputNameLabel), QAccessible::NameChanged);
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(named.back().nameThen, "voice.wav");
    EXPECT_FALSE(log.of(dialog.control(inputLengthLabel), QAccessible::NameChanged).empty());
}

} // namespace
