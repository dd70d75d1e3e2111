// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ModalBoxes.h"
#include "SoundFixtures.h"
#include "SoundRecordings.h"

// Stands in for the person who answers the modal boxes while it lives: every error box and
// whole-number message is recorded instead of shown, and each file dialog takes the next answer
// from `files` (an empty string cancels). A file dialog with no answer left fails the test.
struct BoxAnswers {
    BoxAnswers();
    ~BoxAnswers();
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;

    QStringList errors;
    int wholeNumberMessages = 0;
    std::deque<QString> files;
    std::vector<FileRequest> fileRequests;
};

// The private folder of this test process (config, sound capture, fixtures).
QString testFolder();

// A path inside testFolder().
std::string testPath(const std::string& name);
