// SPDX-License-Identifier: MIT
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <set>

#include "DialogFixture.h"
#include "NoteTable.h"
#include "ResourceIds.h"

namespace {

TEST(NoteTable, HoldsSeventyTwoNotesWithDistinctIdsInMenuOrder) {
    const auto notes = noteTable();
    ASSERT_EQ(notes.size(), 72u);
    std::set<int> ids;
    const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (size_t i = 0; i < notes.size(); ++i) {
        ids.insert(notes[i].commandId);
        EXPECT_STREQ(notes[i].octave, std::to_string(6 - i / 12).c_str());
        EXPECT_STREQ(notes[i].name, names[i % 12]);
        EXPECT_GE(notes[i].position, 100);
        EXPECT_LE(notes[i].position, 500000);
        EXPECT_EQ(findNote(notes[i].commandId), &notes[i]);
    }
    EXPECT_EQ(ids.size(), 72u);
    // Octave "4" skips these ids; they belong to no item.
    for (int unused : {32782, 32784, 32787, 32789, 32792, 32793, 32794, 32795})
        EXPECT_EQ(findNote(unused), nullptr) << unused;
}

TEST(NoteTable, SpotValues) {
    const struct {
        const char* name;
        const char* octave;
        int commandId;
        int position;
    } spots[] = {
        {"A", "3", 32886, 44000}, {"C", "3", 32877, 26162},  {"C#", "3", 32878, 27668},
        {"C", "1", 32901, 6540},  {"B", "6", 32876, 395108}, {"C#", "4", 32796, 55437},
        {"B", "4", 32791, 98777}, {"F", "5", 32834, 139712}, {"C#", "1", 32902, 6892},
    };
    for (const auto& spot : spots) {
        SCOPED_TRACE(std::string(spot.name) + spot.octave);
        const Note* note = findNote(spot.commandId);
        ASSERT_NE(note, nullptr);
        EXPECT_STREQ(note->name, spot.name);
        EXPECT_STREQ(note->octave, spot.octave);
        EXPECT_EQ(note->position, spot.position);
    }
}

class NotePicker : public DialogTest {
  protected:
    // Sends a right-click at a point of the frequency slider (pixels from its top-left corner),
    // and reports whether a menu came up; `pick` chooses from it when it does.
    bool rightClick(QPoint inSlider, const std::function<void(QMenu*)>& pick = {}) {
        QSlider* slider = control<QSlider>(Res::frequencySlider);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = true;
                if (pick)
                    pick(menu);
                menu->close();
            }
        });
        const QPoint local = slider->mapTo(&dialog, inSlider);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, dialog.mapToGlobal(local));
        QApplication::sendEvent(&dialog, &event);
        QCoreApplication::processEvents();
        return shown;
    }
};

TEST_F(NotePicker, APickSetsTheSliderAndTheWholeHertzFrequency) {
    open();
    const struct {
        const char* octave;
        const char* note;
        int position;
        float hz;
        const char* readout;
    } picks[] = {
        {"3", "C", 26162, 261, "261.00 Hz"},    {"3", "C#", 27668, 276, "276.00 Hz"},
        {"3", "A", 44000, 440, "440.00 Hz"},    {"1", "C", 6540, 65, "65.00 Hz"},
        {"6", "B", 395108, 3951, "3951.00 Hz"},
    };
    for (const auto& p : picks) {
        SCOPED_TRACE(std::string(p.note) + p.octave);
        const bool shown = rightClick(QPoint(5, 5), [&](QMenu* menu) {
            QStringList octaves;
            QMenu* octave = nullptr;
            for (QAction* action : menu->actions()) {
                octaves << action->text();
                if (action->text() == p.octave)
                    octave = action->menu();
            }
            EXPECT_EQ(octaves, (QStringList{"6", "5", "4", "3", "2", "1"}));
            ASSERT_NE(octave, nullptr);
            for (QAction* action : octave->actions())
                if (action->text() == p.note)
                    action->trigger();
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(control<QSlider>(Res::frequencySlider)->value(), p.position);
        EXPECT_EQ(dialog.frequencyHz, p.hz);
        EXPECT_EQ(control<QLabel>(Res::frequencyReadout)->text(), p.readout);
    }
}

TEST_F(NotePicker, OffersTheMenuOnlyInsideTheSlider) {
    open();
    const QSize size = control<QSlider>(Res::frequencySlider)->size();
    EXPECT_TRUE(rightClick(QPoint(0, 0)));                                // top-left corner
    EXPECT_TRUE(rightClick(QPoint(size.width() - 1, size.height() - 1))); // last pixel inside
    EXPECT_FALSE(rightClick(QPoint(size.width(), 5)));                    // right edge
    EXPECT_FALSE(rightClick(QPoint(5, size.height())));                   // bottom edge
    EXPECT_FALSE(rightClick(QPoint(-1, 5)));
    EXPECT_FALSE(rightClick(QPoint(5, -40)));
}

TEST_F(NotePicker, NoMenuForAKeyboardRequestOrWhileTheToneSounds) {
    open();
    bool shown = false;
    QTimer::singleShot(0, [&] { shown = QApplication::activePopupWidget() != nullptr; });
    const QPoint inSlider = dialog.control(Res::frequencySlider)->geometry().center();
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, inSlider, dialog.mapToGlobal(inSlider));
    QApplication::sendEvent(&dialog, &keyboard);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);

    control<QPushButton>(Res::playButton)->click();
    ASSERT_TRUE(dialog.playing);
    EXPECT_FALSE(rightClick(QPoint(5, 5)));
}

TEST_F(NotePicker, OtherCommandsPassUnchanged) {
    open();
    const int before = control<QSlider>(Res::frequencySlider)->value();
    EXPECT_FALSE(dialog.onCommand(32782)); // an id between octave "4"'s notes
    EXPECT_FALSE(dialog.onCommand(1234));
    EXPECT_EQ(control<QSlider>(Res::frequencySlider)->value(), before);
    EXPECT_EQ(dialog.frequencyHz, 440.0f);
    // A note changes the frequency, and no handler takes its command afterwards.
    EXPECT_FALSE(dialog.onCommand(32910)); // "A" of "1"
    EXPECT_EQ(dialog.frequencyHz, 110.0f);
}

// The note menu asked for from the keyboard: the Menu key (which the platform turns into a
// keyboard context-menu request to the focused control) or Shift+F10.
struct KeyRequest {
    const char* name;
    bool menuKey; // else Shift+F10
};

void PrintTo(const KeyRequest& k, std::ostream* out) {
    *out << k.name;
}

class KeyboardNotePicker : public NotePicker, public testing::WithParamInterface<KeyRequest> {
  protected:
    // Asks for the menu from the keyboard while `focused` has the focus; `pick` runs on the menu
    // that came up, and its position is kept in menuAt. Reports whether a menu came up.
    bool request(QWidget* focused, const std::function<void(QMenu*)>& pick = {}) {
        focused->setFocus();
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = true;
                menuAt = menu->pos();
                if (pick)
                    pick(menu);
                if (menu->isVisible())
                    menu->close();
            }
        });
        if (GetParam().menuKey) {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    focused->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(focused, &event);
        } else {
            QTest::keyClick(focused, Qt::Key_F10, Qt::ShiftModifier);
        }
        QCoreApplication::processEvents();
        return shown;
    }

    // The middle of the frequency slider's thumb on the screen.
    QPoint thumb() {
        QSlider* slider = control<QSlider>(Res::frequencySlider);
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        option.tickPosition = slider->tickPosition();
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                             QStyle::SC_SliderHandle, slider);
        return slider->mapToGlobal(handle.center());
    }

    QPoint menuAt;
};

// The keys a person presses in an open menu, one at a time, each once its menu is up.
void press(QMenu* menu, std::initializer_list<Qt::Key> keys) {
    for (Qt::Key key : keys) {
        QWidget* popup = QApplication::activePopupWidget();
        QTest::keyClick(popup ? popup : menu, key);
        const auto submenuUp = [&] { return QApplication::activePopupWidget() != popup; };
        if (key == Qt::Key_Right) {
            ASSERT_TRUE(QTest::qWaitFor(submenuUp));
        }
    }
}

TEST_P(KeyboardNotePicker, OpensAtTheThumbOfTheFocusedSliderAndPicksWithArrowsAndEnter) {
    open();
    QSlider* slider = control<QSlider>(Res::frequencySlider);
    slider->setValue(100000); // 1000 Hz: the thumb well away from the slider's middle
    const QPoint thumbBefore = thumb();
    const bool shown = request(slider, [](QMenu* menu) {
        // Octaves 6, 5, 4, 3; into 3; "C#": 276.68 Hz on the slider.
        press(menu, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right,
                     Qt::Key_Down, Qt::Key_Return});
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(menuAt, thumbBefore); // its top-left corner, as at a right-click there
    EXPECT_NE(thumbBefore, slider->mapToGlobal(slider->rect().center()));
    EXPECT_EQ(slider->value(), 27668);
    EXPECT_EQ(dialog.frequencyHz, 276.0f);
    EXPECT_EQ(control<QLabel>(Res::frequencyReadout)->text(), "276.00 Hz");
}

TEST_P(KeyboardNotePicker, OffersNoMenuForAnotherControlOrWhileTheToneSounds) {
    open();
    EXPECT_FALSE(request(dialog.control(Res::gateSlider)));
    EXPECT_FALSE(request(dialog.control(Res::sineRadio)));

    QSlider* slider = control<QSlider>(Res::frequencySlider);
    slider->setFocus();
    control<QPushButton>(Res::playButton)->click();
    ASSERT_TRUE(dialog.playing);
    // The slider is disabled now and has lost the focus; a request finds it refused either way.
    EXPECT_FALSE(request(slider));
    EXPECT_EQ(dialog.frequencyHz, 440.0f);
}

INSTANTIATE_TEST_SUITE_P(, KeyboardNotePicker,
                         testing::Values(KeyRequest{"MenuKey", true},
                                         KeyRequest{"ShiftF10", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
