#pragma once

#include <QApplication>

class MainDialog;

// The application object: startUp loads the settings into the main dialog, runs it as the
// program's only window, and saves the settings once the window has closed.
class ToneApp : public QApplication {
  public:
    ToneApp(int& argc, char** argv);

    // Runs the whole program. Returns false: nothing is left to run afterwards.
    bool startUp();
};

// The five settings between the profile's section "Zeb Info" and the dialog's fields.
void loadSettings(MainDialog& dialog);
void saveSettings(const MainDialog& dialog);
