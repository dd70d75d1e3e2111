// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

// Puts recording handlers in place of the program's modal boxes for the life of a BoxAnswers, and
// builds paths inside the test folder. The handlers hold a pointer to the object they record into.
BoxAnswers::BoxAnswers() {
    ModalBoxes& boxes = modalBoxes();
    boxes.error = [this](QWidget*, const QString& text) { errors << text; };
    boxes.wholeNumber = [this](QWidget*) { ++wholeNumberMessages; };
    boxes.chooseFile = [this](QWidget*, const FileRequest& request) {
        fileRequests.push_back(request);
        if (files.empty()) {
            ADD_FAILURE() << "a file dialog opened that the test did not expect";
            return QString();
        }
        QString answer = files.front();
        files.pop_front();
        return answer;
    };
}

BoxAnswers::~BoxAnswers() {
    // Replaces the whole set, since the handlers would otherwise point at a destroyed object.
    modalBoxes() = realModalBoxes();
}

QString testFolder() {
    return qEnvironmentVariable("QUAVON_TEST_FOLDER");
}

std::string testPath(const std::string& name) {
    return QDir(testFolder()).filePath(QString::fromStdString(name)).toStdString();
}
