// SPDX-License-Identifier: MIT
#include "ToneApp.h"

#include <QStyle>
#include <QStyleFactory>
#include <cmath>

#include "EndSignals.h"
#include "FixedSizeWindows.h"
#include "FocusFrame.h"
#include "LayoutFit.h"
#include "MainDialog.h"
#include "Profile.h"

namespace {

const QString section = QStringLiteral("Zeb Info");

// Beside the settings: where the file dialogs open.
const QString filesSection = QStringLiteral("Files");
const QString folderKey = QStringLiteral("lastFolder");

// Truncation toward zero into 32 bits. Only a value that never reached the controls (the window
// could not be shown) can lie outside; it wraps instead of being undefined.
int32_t truncated(float value) {
    const double t = std::trunc(static_cast<double>(value));
    if (!(std::fabs(t) < 9.0e18))
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(t)));
}

} // namespace

ToneApp::ToneApp(int& argc, char** argv) : QApplication(argc, argv) {
    // Lets the desktop match the window to its entry and icon.
    setDesktopFileName(QStringLiteral("org.quavon.Quavon"));
    showFocusFrameFromTheFirstKey(*this);
    keepFixedSizeWindowsWhole(*this);
}

bool ToneApp::startUp() {
    // The style the user chose for their desktop, where the layouts' texts fit in it; else one
    // look for the controls on every desktop, in which they fit as laid out.
    if (style()->name() != QLatin1String("fusion") && !layoutsFitTheStyle())
        setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // One read of the profile at the start and one write at the end, however many keys.
    OpenProfile profile;
    MainDialog dialog;
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, [&dialog] { endTheRun(dialog); });
    loadSettings(dialog);
    dialog.fileFolder = readProfileString(filesSection, folderKey);
    if (!inputFromCommandLine.isEmpty())
        dialog.takeInputWhenShown(inputFromCommandLine);
    dialog.runModal();
    saveSettings(dialog);
    if (!dialog.fileFolder.isEmpty())
        writeProfileString(filesSection, folderKey, dialog.fileFolder);
    return false;
}

Settings readSettings() {
    Settings settings;
    settings.waveType = static_cast<int32_t>(readProfileInt(section, "zebWaveType", 0));
    settings.frequencyHz = static_cast<float>(readProfileInt(section, "zebFreq", 440));
    settings.saveLengthSeconds = readProfileInt(section, "zebSaveLength", 3);
    settings.gateDb = -static_cast<float>(readProfileInt(section, "zebModGate", 80));
    settings.mixPercent = readProfileInt(section, "zebModMix", 50);
    // A flag: any value other than 1 leaves the whole-sample period in place.
    settings.exactPitch = readProfileInt(section, "zebExactPitch", 0) == 1;
    return settings;
}

void writeSettings(const Settings& settings) {
    writeProfileInt(section, "zebWaveType", settings.waveType);
    writeProfileInt(section, "zebFreq", truncated(settings.frequencyHz));
    writeProfileInt(section, "zebSaveLength", static_cast<int32_t>(settings.saveLengthSeconds));
    writeProfileInt(section, "zebModGate", truncated(-settings.gateDb));
    writeProfileInt(section, "zebModMix", static_cast<int32_t>(settings.mixPercent));
    // Only once the box has been ticked: a profile that never knew it keeps the five keys alone.
    if (settings.exactPitch || profileHasKey(section, "zebExactPitch"))
        writeProfileInt(section, "zebExactPitch", settings.exactPitch ? 1 : 0);
}

void loadSettings(MainDialog& dialog) {
    dialog.applySettings(readSettings());
}

void saveSettings(const MainDialog& dialog) {
    writeSettings(dialog.settings());
}
