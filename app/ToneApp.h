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
};

// The settings in the profile's section "Zeb Info", "zebExactPitch" among them.
Settings readSettings();
void writeSettings(const Settings& settings);

// The same between the profile and the dialog's fields.
void loadSettings(MainDialog& dialog);
void saveSettings(const MainDialog& dialog);
