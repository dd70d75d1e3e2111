// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include "SoundFiles.h"

// A file command's result as a test reads it: success, or the whole text of the failure.
inline testing::AssertionResult succeeded(const FileError& error) {
    if (!error) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << error.text();
}
