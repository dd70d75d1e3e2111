// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

#include "DialogLayout.h"
#include "ModalBoxes.h"
#include "Settings.h"
#include "SoundOutput.h"
#include "UpDownControl.h"

class LevelView;
class QAbstractButton;
class QLabel;
class QMenu;
class QSlider;

// The program's one window and the holder of all its run-time state. The object outlives its
// window: runModal builds the window, runs it and destroys it again, and the settings fields
// stay readable afterwards.
class MainDialog : public QDialog {
    Q_OBJECT

  public:
    enum Direction { toControls, fromControls };

    MainDialog();
    ~MainDialog() override;

    // Builds the window from its layout, sets it up, runs it modally until Quit, Escape or the
    // close box ends it, then destroys the window (which releases the sound device).
    int runModal();
    // Ends the run from outside (the program is asked to end): at once while it runs, or before
    // it starts while the window is still being set up.
    void endRun();

    // The two ends of the window's life, which runModal wraps around its modal run: the window
    // built from its layout and set up (initDialog), and the window destroyed again.
    void createWindow();
    void destroyWindow();

    // The control with this number while the window exists, else nullptr.
    QWidget* control(int id) const;
    // The number of this control, or 0 for anything that is not one of the window's controls.
    int controlId(const QWidget* widget) const;
    // The strip below the controls that shows where the gate opens in the input.
    LevelView* levelView() const;

    // The one binding table between the controls and the fields. False when the length box holds
    // text that is not a whole number (the toolkit's message has then been shown).
    bool exchangeData(Direction direction);

    // Every command of the dialog (buttons, menu items) passes through here: the note picker
    // sees it first, then it goes to its handler. True when a handler took it.
    bool onCommand(int id);

    // The window's system menu: each item's command arrives here.
    void onSysCommand(int id, int parameter);

    // The five settings fields, taken from and handed back to the profile or a caller.
    Settings settings() const;
    void applySettings(const Settings& settings);

    // Settings (loaded and saved by ToneApp) and run-time state, as plain values.
    bool previewing = false;
    bool soundEnabled = true;
    bool bufferCreated = false;
    SoundOutput soundDevice; // holds the one sound buffer as well
    uint32_t mixPercent = 50;
    float gateDb = -80.0f;
    float frequencyHz = 440.0f;
    QSlider* mixSlider = nullptr;
    UpDownControl lengthSpin;
    QSlider* gateSlider = nullptr;
    QSlider* frequencySlider = nullptr;
    int32_t waveType = 0;
    uint32_t saveLengthSeconds = 3;
    float inputSeconds = 0.0f;
    QString inputPath;
    QString inputName;
    bool playing = false;
    // The folder of the file last chosen in a file dialog, where the next one opens; empty
    // before any. Kept in the profile beside the settings.
    QString fileFolder;
    bool exactPitch = false; // the exact oscillator for every producer, from check box 1027
    QIcon bigIcon;
    QIcon smallIcon;

    // Set-up and window services.
    void initDialog();
    void onPaint();
    void onQuit();

    // Parameter controls and readouts.
    void configureParameterControls();
    void readFrequencySlider();
    void readLevelSliders();
    void onWaveRadio();
    void onExactPitch();
    // True when the length was taken without a message.
    bool checkLength();

    // The frequency typed into an edit in place of the readout (F2 on the slider, or a
    // double-click on the readout); Return takes it, Escape or the focus leaving puts the
    // readout back.
    void openFrequencyEditor();
    void takeTypedFrequency();
    void closeFrequencyEditor();

    // Note picker.
    void showNoteMenu(QWidget* window, QPoint point);
    void applyNoteCommand(int command);
    // Where a note menu asked for from the keyboard (Menu key, Shift+F10) opens: at the thumb of
    // the frequency slider when it has the focus, else at (-1, -1), outside every control.
    QPoint keyboardMenuPoint() const;

    // About box.
    void addAboutItem();
    void showAbout();

    // Sound output, Play and Preview, lamps and control enabling.
    void openSoundDevice();
    void closeSoundDevice();
    bool createPlaybackBuffer(size_t samples);
    void startLoopPlayback();
    void stopPlayback();
    void togglePlay();
    void togglePreview();
    void refreshIndicators();
    void updateControlStates();
    // Looks at what the sound output has answered: the device's answer when it was still
    // awaited, an output that appeared after it was missing, and while a loop sounds, a lost
    // output, a stream refused late or a fill that failed, which end the loop with a message.
    void checkSoundOutput();

    // Sound files.
    void selectInputFile();
    // Select...'s checks of a chosen file and what follows them: the file becomes the input, or
    // its message is shown and the input stays as it was. A file dropped on the window or named
    // on the command line is taken here too.
    void takeInputFile(const QString& path);
    // Takes this file as the input once the modal run has shown the window.
    void takeInputWhenShown(const QString& path);
    void exportOscillator();
    void modulateToFile();

    // Where the lamps are shown with the layout's 8-point font, and where they are shown now, as
    // much further out and larger as the font is (and moved with the controls).
    static constexpr QRect playLampRect{212, 64, 16, 16};
    static constexpr QRect previewLampRect{212, 227, 16, 16};
    QRect lampRect(bool previewLamp) const;

    // The system menu while the window exists.
    QMenu* systemMenu() const { return systemMenu_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A file dragged from the desktop, taken as Select... would take it while Select... is
    // enabled.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void connectCommands();
    bool clickAtOnce(QAbstractButton* button);
    void addNoteMenuKeys();
    void addFrequencyEditorKeys();
    // The editor's keys and its focus, F2 on the slider and a double-click on the readout; true
    // when the event was taken.
    bool frequencyEditorEvent(QObject* watched, QEvent* event);
    void createSystemMenu();
    void endLoop(bool& sounding); // the stop half of Play and Preview
    // The first half of Play and Preview: a sounding loop stops, else the output must be there.
    // True when the loop may start.
    bool readyToStart(bool& sounding);
    void takeSoundDevice(bool opened); // the answer of the device creation, told if it failed
    // A dropped file or one named on the command line, taken once the window's events run:
    // after any box or menu that is up then, while Select... could be pressed, and never once
    // the window is gone.
    void takeInputLater(const QString& path);
    // Runs `action` once no box or menu, progress window or waiting write runs a loop of its own,
    // maybe in the middle of a command; never once the window is gone.
    void whenFree(const std::function<void()>& action);
    // A message that comes on its own (a late answer of the sound output), shown when free.
    void reportWhenFree(const QString& message);
    // A file dialog for the request, opened in fileFolder, which then becomes the chosen file's.
    QString askForFile(FileRequest request);

    std::map<int, QWidget*> controls_;
    QMenu* systemMenu_ = nullptr;
    bool soundDeviceTaken_ = false;
    QString inputWhenShown_;
    // The event loop level of runModal's run (0 for a window shown without it).
    int ownLoopLevel_ = 0;
    bool runEnded_ = false;
    // A mouse press took the focus from the length box and had its length refused: the press
    // (and so the click) is dropped, as the message box would have taken the mouse.
    bool dropPress_ = false;
    // While set, exchangeData leaves a length the user has typed or spun into the box, and that
    // has been neither taken nor refused, where it is.
    bool keepTypedLength_ = false;
    int centipoints_ = baseCentipoints; // the layout's font size, in hundredths of a point
    // The lamps while the window exists, and their pictures, loaded with the window.
    QLabel* playLamp_ = nullptr;
    QLabel* previewLamp_ = nullptr;
    QPixmap playLampOn_;
    QPixmap playLampOff_;
    QPixmap previewLampOn_;
    QPixmap previewLampOff_;
};
