// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

#include "Settings.h"

class MainDialog;

// The application object: startUp loads the settings into the main dialog, runs it as the
// program's only window, and saves the settings once the window has closed.
class ToneApp : public QApplication {
  public:
    ToneApp(int& argc, char** argv);

    // Runs the whole program. Returns false: nothing is left to run afterwards.
    bool startUp();

    // A file named on the command line: taken as the input once the window is up, as if it had
    // been chosen with Select.... Empty for none.
    QString inputFromCommandLine;
};

// The settings in the profile's section "Zeb Info", "zebExactPitch" among them.
Settings readSettings();
void writeSettings(const Settings& settings);

// The same between the profile and the dialog's fields.
void loadSettings(MainDialog& dialog);
void saveSettings(const MainDialog& dialog);
