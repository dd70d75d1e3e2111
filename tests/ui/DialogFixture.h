// SPDX-License-Identifier: MIT
#pragma once

#include <QTest>
#include <gtest/gtest.h>

#include "MainDialog.h"
#include "ResourceIds.h"
#include "TestSupport.h"

// The main window open on the offscreen screen, with the boxes a person answers stood in for.
class DialogTest : public ::testing::Test {
  protected:
    void open() {
        dialog.createWindow();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    void TearDown() override { dialog.destroyWindow(); }

    template <typename T> T* control(int id) { return qobject_cast<T*>(dialog.control(id)); }

    // The commands and controls of the window that are enabled now, in this order.
    std::vector<int> enabledControls() {
        using namespace Res;
        std::vector<int> ids;
        for (int id : {quitButton, aboutButton, exportButton, modulateButton, playButton,
                       previewButton, sineRadio, sawtoothRadio, squareRadio, selectButton,
                       gateSlider, mixSlider, frequencySlider, lengthBox, lengthSpin})
            if (dialog.control(id)->isEnabled())
                ids.push_back(id);
        return ids;
    }

    BoxAnswers boxes;
    MainDialog dialog;
};
