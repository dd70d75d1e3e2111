// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "MainDialog.h"
#include "ResourceIds.h"
#include "ToneApp.h"

// The whole program in the test process: ToneApp's start-up, its window's run and the settings'
// save, with the boxes a person answers stood in for by the test.

inline MainDialog* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<MainDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Runs the whole program; once its window is up, `act` does to it what a person would.
// A window still open after `act` is closed by a watchdog, and the test fails.
inline void runProgram(const std::function<void(MainDialog&)>& act) {
    QTimer::singleShot(0, [&] {
        MainDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (MainDialog* dialog = shownDialog()) {
            ADD_FAILURE() << "the window did not close";
            dialog->reject();
        }
    });
    watchdog.start(20000);
    EXPECT_FALSE(static_cast<ToneApp*>(qApp)->startUp());
}

template <typename T> T* control(MainDialog& dialog, int id) {
    return qobject_cast<T*>(dialog.control(id));
}

// Changes through the controls that take effect at once, as the user makes them; saved as
// zebWaveType 2, zebFreq 261, zebModGate 12 and zebModMix 30.
inline void changeSomeSettings(MainDialog& dialog) {
    control<QRadioButton>(dialog, Res::squareRadio)->click();
    control<QSlider>(dialog, Res::gateSlider)->setValue(125);
    control<QSlider>(dialog, Res::mixSlider)->setValue(70);
    control<QSlider>(dialog, Res::frequencySlider)->setValue(26163);
}
