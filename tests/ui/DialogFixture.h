#pragma once

#include <QTest>
#include <gtest/gtest.h>

#include "MainDialog.h"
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

    BoxAnswers boxes;
    MainDialog dialog;
};
