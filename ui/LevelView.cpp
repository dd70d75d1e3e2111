// SPDX-License-Identifier: MIT
#include "LevelView.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <cmath>

#include "FileSystemPath.h"

namespace {

// How often the playhead moves: smooth enough to follow, at no cost worth naming.
constexpr int playheadMs = 40;

// A mix of two colours, `share` of the way from the first to the second.
QColor blend(const QColor& from, const QColor& to, double share) {
    // A share of 0 gives the first colour, 1 the second; the transparency of either is not carried
    // over.
    const auto mix = [share](float a, float b) { return a + static_cast<float>(share) * (b - a); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()));
}

// The strip is a chart for a screen reader; its description is the line of text.
QAccessibleInterface* levelViewInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("LevelView"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
    // Null leaves other classes to the factories installed besides this one.
    return nullptr;
}

} // namespace

LevelView::LevelView(QWidget* parent)
    : QWidget(parent), reader_(new LevelReader(this)), playTimer_(new QTimer(this)) {
    // A static's initialiser runs once, so the factory is installed a single time however many
    // views are made.
    static const bool installed = (QAccessible::installFactory(levelViewInterface), true);
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Input level"));
    // Queued: the news come from the reader's thread and are taken on here, between events.
    connect(reader_, &LevelReader::news, this, &LevelView::take, Qt::QueuedConnection);
    connect(playTimer_, &QTimer::timeout, this, &LevelView::movePlayhead);
    tellText();
}

LevelView::~LevelView() {
    // The reader is a child, deleted only by the base class's destructor, after this class's own
    // members are gone. Stopping it here ends its thread while the view is still whole.
    reader_->stop();
}

void LevelView::read(const QString& path) {
    const QRect graph = graphArea();
    // One column for each device pixel: a graph 400 wide at a ratio of 1.5 asks for 600. The
    // minimum of 1 covers a strip too narrow to have a graph, whose negative width would become a
    // huge unsigned number.
    const auto columns =
        static_cast<uint32_t>(std::max(1L, std::lround(graph.width() * devicePixelRatioF())));
    // News are queued, so none can reach take() before the new number is stored here, even when
    // the reader had to read on this thread.
    reading_ = reader_->start(fileSystemPath(path), columns);
    state_ = State::reading;
    levels_ = LevelProfile();
    columnsExpected_ = columns;
    samplesRead_ = 0;
    samples_ = 0;
    tellText();
    update();
}

void LevelView::take(const LevelNews& news) {
    // The number sorts out news of an earlier reading that were already queued when read() was
    // called again.
    if (news.reading != reading_ || state_ != State::reading)
        return; // a reading given up since
    // Columns arrive as additions, but the sample counts are totals and replace the old ones.
    levels_.append(news.columns);
    samplesRead_ = news.samplesRead;
    samples_ = news.samples;
    // Zero means the recording was not open yet; the number asked for in read() stands until the
    // reading tells its own.
    if (news.columnCount > 0)
        columnsExpected_ = news.columnCount;
    if (news.last) {
        switch (news.end) {
        case LevelReading::End::read:
            state_ = State::read;
            break;
        case LevelReading::End::shorter:
        case LevelReading::End::changed:
            state_ = State::changed;
            break;
        case LevelReading::End::gone:
            state_ = State::gone;
            break;
        case LevelReading::End::refused:
        case LevelReading::End::failed:
        // A reading replaced by a newer one does not get this far: its number no longer matches.
        case LevelReading::End::stopped:
            state_ = State::unreadable;
            break;
        }
        if (state_ != State::read)
            levels_ = LevelProfile(); // a part of a recording that changed would mislead
    }
    tellText();
    update();
    // Sent last, so that a receiver finds the state, the levels and the text already up to date.
    emit levelsChanged();
}

void LevelView::setGatePosition(int position) {
    // Clamped before the comparison, so a position beyond the end changes nothing when the gate is
    // already there.
    const int clamped = GateScale::positions.clamped(position);
    if (clamped == gatePosition_)
        return;
    gatePosition_ = clamped;
    tellText();
    update();
}

void LevelView::followPlayback(std::function<std::optional<uint64_t>()> position) {
    playPosition_ = std::move(position);
    if (playPosition_) {
        // Starting a running timer would begin its interval again, so a new function just takes
        // over the ticks.
        if (!playTimer_->isActive())
            playTimer_->start(playheadMs);
        // Shows the playhead at once instead of after the first interval.
        movePlayhead();
    } else if (playTimer_->isActive() || playhead_) {
        playTimer_->stop();
        playhead_.reset();
        update();
    }
}

void LevelView::movePlayhead() {
    // Without a position the playhead goes but the timer runs on, so it comes back as soon as the
    // function names a sample again.
    const std::optional<uint64_t> now = playPosition_ ? playPosition_() : std::nullopt;
    if (now != playhead_) {
        playhead_ = now;
        update();
    }
}

// Works the sentence out from the state, the counts and the gate position, so whatever changes one
// of these has to call it afterwards. The drawn text and the accessible description both come from
// this result.
void LevelView::tellText() {
    switch (state_) {
    case State::noInput:
        text_ = tr("Select... a recording to see where the gate opens");
        break;
    case State::reading: {
        // The total is 0 until the recording is open, and must not be divided by. Multiplying
        // first keeps the fraction: 1000 of 3000 samples give 33, rounded down.
        const uint64_t percent = samples_ == 0 ? 0 : samplesRead_ * 100 / samples_;
        text_ = tr("Reading the recording's levels... %1 %").arg(percent);
        break;
    }
    case State::read: {
        const GateShare share = levels_.share(gatePosition_);
        text_ = tr("%1 % of the samples open the gate at %2 dB (%3 of %4)")
                    .arg(QString::fromStdString(share.percentText()),
                         QString::asprintf("%.1f", double(GateScale::decibelsAt(gatePosition_))),
                         QString::number(share.open), QString::number(share.samples));
        break;
    }
    case State::changed:
        text_ = tr("The recording changed while it was read: Select... it again");
        break;
    case State::gone:
        text_ = tr("The recording is no longer there: Select... it again");
        break;
    case State::unreadable:
        text_ = tr("The recording could not be read: Select... it again");
        break;
    }
    setAccessibleDescription(text_);
}

QString LevelView::shownText() const {
    // A sentence too long for one line breaks before its counts, which stay together.
    const qsizetype counts = text_.lastIndexOf(QLatin1String(" ("));
    if (counts < 0 || fontMetrics().horizontalAdvance(text_) <= textArea().width())
        return text_;
    // The line break takes the place of the space before the bracket. Sentences without a bracket
    // are returned whole above, and the painter wraps them.
    return text_.left(counts) + u'\n' + text_.mid(counts + 1);
}

QRect LevelView::textArea() const {
    // The longest text, six hours at 100.00 %, takes two lines of the window's width.
    return QRect(3, 0, width() - 6, 2 * fontMetrics().lineSpacing() + 2);
}

QRect LevelView::graphArea() const {
    // Below the text, inside a frame of one pixel.
    const int top = textArea().bottom() + 3;
    return QRect(1, top, width() - 2, height() - top - 1);
}

void LevelView::changeEvent(QEvent* event) {
    // Painting looks up the colours and font metrics anew each time, so a repaint is enough to
    // follow a change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void LevelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRect words = textArea();
    painter.setPen(colours.color(QPalette::WindowText));
    painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, shownText());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = words;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    if (state_ != State::reading && state_ != State::read)
        return; // only the text, which says how to get a view

    const QRect inside = graphArea();
    painter.fillRect(inside, colours.base());
    painter.setPen(colours.color(QPalette::Mid));
    // An outline one pixel wide reaches one pixel past its rectangle's width and height, so only
    // the top and left edges are moved out.
    painter.drawRect(inside.adjusted(-1, -1, 0, 0));

    // The columns, the gate line and the playhead are drawn in device pixels, one column to a
    // pixel, so that a scaled screen shows as many columns as it has pixels.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const int left = static_cast<int>(std::lround(inside.left() * ratio));
    // QRect's bottom is the last row inside; one more gives the edge from which the columns rise.
    const int bottom = static_cast<int>(std::lround((inside.bottom() + 1) * ratio));
    const int across = static_cast<int>(std::lround(inside.width() * ratio));
    const int high = static_cast<int>(std::lround(inside.height() * ratio));
    painter.save();
    // From here to restore() one unit is one device pixel, so the measures above must already be
    // multiplied by the ratio.
    painter.scale(1 / ratio, 1 / ratio);
    const QColor text = colours.color(QPalette::Text);
    const QColor shut = blend(colours.color(QPalette::Base), text, 0.35);
    const QColor open = colours.color(QPalette::Highlight);
    // At least 1, as it divides below.
    const uint32_t expected = std::max<uint32_t>(columnsExpected_, 1);
    for (uint32_t c = 0; c < levels_.columns(); ++c) {
        // A column's right edge is worked out just as the next one's left edge is, so rounding
        // leaves no gap or overlap. With 400 columns over 600 pixels the first covers 0 to 1 and
        // the second 1 to 3. The 64-bit product keeps wide strips from overflowing.
        const int x0 = left + static_cast<int>(int64_t{c} * across / expected);
        const int x1 = left + static_cast<int>(int64_t{c + 1} * across / expected);
        const int rise =
            static_cast<int>(std::lround(gateScaleHeight(levels_.columnPeak(c)) * high));
        // The colour is worked out at every paint from the current gate position, so moving the
        // gate needs no new reading.
        painter.fillRect(x0, bottom - rise, x1 - x0, rise,
                         blend(shut, open, levels_.columnShare(c, gatePosition_)));
    }
    // Measured up from the same bottom and over the same height as the columns, so that the line
    // and their tops can be compared.
    const int gateY =
        bottom - static_cast<int>(std::lround(gateScaleHeightAtPosition(gatePosition_) * high));
    // One pixel of the unscaled window, so 2 device pixels at a ratio of 2, and never less than
    // one.
    const int penWidth = std::max(1, static_cast<int>(std::lround(ratio)));
    painter.fillRect(left, gateY - penWidth / 2, across, penWidth, text);
    if (playhead_ && samples_ > 0) {
        // A position past the end wraps round to the start: in a recording of 1000 samples, sample
        // 2500 is drawn at 500, halfway across. The check for samples above also keeps the
        // remainder from dividing by zero.
        const int x = left + static_cast<int>(static_cast<double>(*playhead_ % samples_) /
                                              static_cast<double>(samples_) * across);
        painter.fillRect(x, bottom - high, penWidth, high, colours.color(QPalette::WindowText));
    }
    painter.restore();
}
