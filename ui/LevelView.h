// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "GateLevels.h"
#include "LevelReader.h"

class QTimer;

// The strip below the main window's controls that shows where the gate opens: the chosen
// recording's level over its whole length, one pixel column per stretch of samples on the gate's
// scale from -80 to 0 dB, the gate level as a line across it, and each column marked in the
// highlight colour by the share of its samples that open the gate. A line of text above says the
// share of the whole recording; it is also what a screen reader reads as the strip's
// description. Every figure comes from the recording's LevelProfile.
class LevelView : public QWidget {
    Q_OBJECT

  public:
    enum class State { noInput, reading, read, changed, gone, unreadable };

    explicit LevelView(QWidget* parent = nullptr);
    ~LevelView() override;

    // Starts reading the levels of the recording at `path` (as Select... accepted it), off the
    // window's thread; the strip fills in as they come. A reading under way is given up.
    void read(const QString& path);

    // The gate slider's position (0 .. 800): the line and the marks follow it at once.
    void setGatePosition(int position);

    // While `position` is given, a playhead shows the sample it names (nullopt: none now),
    // asked again several times a second. An empty function takes the playhead away.
    void followPlayback(std::function<std::optional<uint64_t>()> position);

    State state() const { return state_; }
    // The one sentence of text, also the accessible description. It takes up to two lines of
    // the strip.
    QString text() const { return text_; }
    // The columns read so far, and how many the reading will have in all.
    const LevelProfile& levels() const { return levels_; }
    uint32_t columnsExpected() const { return columnsExpected_; }
    std::optional<uint64_t> playhead() const { return playhead_; }

    // Where the text and the levels are drawn, inside the strip.
    QRect textArea() const;
    QRect graphArea() const;

  signals:
    // After each piece of a reading has been taken on, and after its end.
    void levelsChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void take(const LevelNews& news);
    void tellText();
    void movePlayhead();
    QString shownText() const;

    LevelReader* reader_;
    uint64_t reading_ = 0; // the number of the reading whose news are taken
    State state_ = State::noInput;
    LevelProfile levels_;
    uint32_t columnsExpected_ = 0;
    uint64_t samplesRead_ = 0;
    uint64_t samples_ = 0;
    int gatePosition_ = GateScale::positions.highest;
    QString text_;
    std::function<std::optional<uint64_t>()> playPosition_;
    std::optional<uint64_t> playhead_;
    QTimer* playTimer_;
};
