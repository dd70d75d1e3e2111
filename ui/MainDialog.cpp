// SPDX-License-Identifier: MIT
#include "MainDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcutEvent>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "Accessibility.h"
#include "DecimalDigits.h"
#include "DialogLayout.h"
#include "FixedSizeWindows.h"
#include "LevelView.h"
#include "ModalBoxes.h"
#include "PaletteWidgets.h"
#include "ResourceIds.h"
#include "WindowWaits.h"

namespace {

// The routing table: each command of the dialog and the handler it runs.
constexpr std::pair<int, void (MainDialog::*)()> commandHandlers[] = {
    {Res::quitButton, &MainDialog::onQuit},
    {Res::aboutButton, &MainDialog::showAbout},
    {Res::exportButton, &MainDialog::exportOscillator},
    {Res::modulateButton, &MainDialog::modulateToFile},
    {Res::playButton, &MainDialog::togglePlay},
    {Res::previewButton, &MainDialog::togglePreview},
    {Res::sineRadio, &MainDialog::onWaveRadio},
    {Res::sawtoothRadio, &MainDialog::onWaveRadio},
    {Res::squareRadio, &MainDialog::onWaveRadio},
    {Res::exactPitchBox, &MainDialog::onExactPitch},
    {Res::selectButton, &MainDialog::selectInputFile},
};

// Length box text as an unsigned decimal number, as the toolkit's binding reads it.
std::optional<uint32_t> parseUnsigned(const QString& text) {
    const std::optional<uint64_t> value = parseDecimalDigits(text.trimmed().toStdString());
    if (!value || *value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}

QPixmap iconPixmap(int id, int centipoints) {
    return loadPicture(QStringLiteral(":/icons/%1.png").arg(id), centipoints);
}

// The length box is checked when the user moves on to another control, not when another window
// (a message box, a menu, another program) takes the focus for a while.
bool movesFocusWithinWindow(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
}

} // namespace

MainDialog::MainDialog() : QDialog(nullptr) {
    inputPath = QStringLiteral("/none/");
    // Every size a window manager or task bar may ask for.
    QStringList bigIconFiles;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        bigIconFiles << QStringLiteral(":/icons/%1-%2.png").arg(Res::bigIcon).arg(size);
    bigIcon = loadIcon(bigIconFiles);
    smallIcon = loadIcon({QStringLiteral(":/icons/%1.png").arg(Res::smallIcon)}); // and its @2x
}

MainDialog::~MainDialog() {
    destroyWindow();
}

int MainDialog::runModal() {
    createWindow();
    if (!inputWhenShown_.isEmpty())
        takeInputLater(std::exchange(inputWhenShown_, {}));
    // The run's own event loop, inside which any deeper one is a box's, a menu's or a wait's.
    ownLoopLevel_ = thread()->loopLevel() + 1;
    // A box shown while the window was set up can meet the request to end, before the run.
    const int result = runEnded_ ? int(Rejected) : exec();
    ownLoopLevel_ = 0;
    destroyWindow();
    return result;
}

void MainDialog::takeInputWhenShown(const QString& path) {
    inputWhenShown_ = path;
}

void MainDialog::endRun() {
    runEnded_ = true;
    close();
}

Settings MainDialog::settings() const {
    return {waveType, frequencyHz, saveLengthSeconds, gateDb, mixPercent, exactPitch};
}

void MainDialog::applySettings(const Settings& settings) {
    waveType = settings.waveType;
    frequencyHz = settings.frequencyHz;
    saveLengthSeconds = settings.saveLengthSeconds;
    gateDb = settings.gateDb;
    mixPercent = settings.mixPercent;
    exactPitch = settings.exactPitch;
}

QWidget* MainDialog::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

LevelView* MainDialog::levelView() const {
    return qobject_cast<LevelView*>(control(Res::levelView));
}

int MainDialog::controlId(const QWidget* widget) const {
    for (const auto& [id, candidate] : controls_)
        if (candidate == widget)
            return id;
    return 0;
}

QRect MainDialog::lampRect(bool previewLamp) const {
    if (const QLabel* lamp = previewLamp ? previewLamp_ : playLamp_)
        return lamp->geometry();
    return scaledPixels(previewLamp ? previewLampRect : playLampRect, centipoints_);
}

void MainDialog::createWindow() {
    keepWindowsAnsweringInWrites();
    // The lamps grow with the layout, as the desktop's font is larger than the layouts' own.
    centipoints_ = layoutCentipoints();
    playLampOn_ = iconPixmap(Res::playLampOn, centipoints_);
    playLampOff_ = iconPixmap(Res::playLampOff, centipoints_);
    previewLampOn_ = iconPixmap(Res::previewLampOn, centipoints_);
    previewLampOff_ = iconPixmap(Res::previewLampOff, centipoints_);
    controls_ = buildDialog(*this, loadLayout(Res::mainLayout));
    // The lamps beside Play and Preview: pictures that clicks pass through.
    for (auto [lamp, place] :
         {std::pair{&playLamp_, playLampRect}, {&previewLamp_, previewLampRect}}) {
        *lamp = new Lamp(this);
        (*lamp)->setGeometry(scaledPixels(place, centipoints_));
        (*lamp)->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    createSystemMenu();
    connectCommands();
    addNoteMenuKeys();
    addFrequencyEditorKeys();
    control(Res::lengthBox)->installEventFilter(this);
    setAcceptDrops(true);
    winId(); // the native window exists from here, so its exposures can be watched
    windowHandle()->installEventFilter(this);
    initDialog();
}

void MainDialog::destroyWindow() {
    if (controls_.empty())
        return;
    // Off the screen first: releasing the sound may have to wait a moment for a sound server.
    hide();
    closeSoundDevice();
    mixSlider = gateSlider = frequencySlider = nullptr;
    lengthSpin = UpDownControl();
    systemMenu_ = nullptr; // children like the controls, deleted with them
    playLamp_ = previewLamp_ = nullptr;
    controls_.clear();
    qDeleteAll(findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly));
    destroy();
}

bool MainDialog::exchangeData(Direction direction) {
    if (!frequencySlider) {
        mixSlider = qobject_cast<QSlider*>(control(Res::mixSlider));
        lengthSpin.attach(control(Res::lengthSpin),
                          qobject_cast<QLineEdit*>(control(Res::lengthBox)));
        gateSlider = qobject_cast<QSlider*>(control(Res::gateSlider));
        frequencySlider = qobject_cast<QSlider*>(control(Res::frequencySlider));
    }

    QButtonGroup* waves = qobject_cast<QAbstractButton*>(control(Res::sineRadio))->group();
    if (direction == toControls) {
        // An exclusive group cannot show "none"; a wave type outside 0..2 must clear all three.
        waves->setExclusive(false);
        const QList<QAbstractButton*> buttons = waves->buttons();
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setChecked(i == waveType);
        waves->setExclusive(true);
    } else {
        waveType = static_cast<int32_t>(waves->buttons().indexOf(waves->checkedButton()));
    }

    auto* exactBox = qobject_cast<QAbstractButton*>(control(Res::exactPitchBox));
    if (direction == toControls)
        exactBox->setChecked(exactPitch);
    else
        exactPitch = exactBox->isChecked();

    auto* lengthBox = qobject_cast<QLineEdit*>(control(Res::lengthBox));
    if (direction == toControls) {
        if (!(keepTypedLength_ && lengthBox->isModified()))
            lengthBox->setText(QString::number(saveLengthSeconds));
        return true;
    }
    const std::optional<uint32_t> length = parseUnsigned(lengthBox->text());
    if (!length) {
        modalBoxes().wholeNumber(this);
        lengthBox->setFocus();
        lengthBox->selectAll();
        return false;
    }
    saveLengthSeconds = *length;
    return true;
}

void MainDialog::initDialog() {
    describeControls(controls_, playLamp_, previewLamp_);
    exchangeData(toControls);
    addAboutItem();

    QIcon windowIcon;
    windowIcon.addPixmap(smallIcon.pixmap(16, 16));
    for (const QSize& size : bigIcon.availableSizes())
        if (size.width() > 16)
            windowIcon.addPixmap(bigIcon.pixmap(size));
    setWindowIcon(windowIcon);

    configureParameterControls();
    readFrequencySlider();
    readLevelSliders();
    refreshIndicators();
    exchangeData(toControls);
    openSoundDevice();
    control(Res::sineRadio)->setFocus();
}

void MainDialog::onPaint() {
    if (isMinimized())
        return; // the minimised window draws only its icon, in paintEvent
    refreshIndicators();
    updateControlStates();
}

void MainDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (isMinimized()) {
        const int size = style()->pixelMetric(QStyle::PM_LargeIconSize);
        const int x = (width() - size + 1) / 2;
        const int y = (height() - size + 1) / 2;
        smallIcon.paint(&painter, x, y, size, size);
        return;
    }
    QDialog::paintEvent(event);
}

void MainDialog::onQuit() {
    if (exchangeData(fromControls))
        accept();
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    // Qt's mnemonic animates a press for 100 ms before it clicks; an ambiguous one only moves the
    // focus, as Qt does.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous())
        if (qobject_cast<QPushButton*>(watched) || qobject_cast<QCheckBox*>(watched))
            return clickAtOnce(static_cast<QAbstractButton*>(watched));
    if (frequencyEditorEvent(watched, event))
        return true;
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        onPaint();
    if (watched == control(Res::lengthBox) && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (movesFocusWithinWindow(reason) && !checkLength() && reason == Qt::MouseFocusReason) {
            // Qt gives the focus before it delivers the press that moved it; the press comes
            // next, within this same event, and a later one must not be taken for it.
            dropPress_ = true;
            QTimer::singleShot(0, this, [this] { dropPress_ = false; });
        }
    }
    if (dropPress_ && event->type() == QEvent::MouseButtonPress &&
        qobject_cast<QAbstractButton*>(watched)) {
        dropPress_ = false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint point =
        event->reason() == QContextMenuEvent::Keyboard ? keyboardMenuPoint() : event->globalPos();
    showNoteMenu(childAt(event->pos()), point);
}

void MainDialog::connectCommands() {
    for (const auto& [id, widget] : controls_) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            connect(button, &QAbstractButton::clicked, this, [this, id = id] { onCommand(id); });
            button->installEventFilter(this);
        }
    }
    for (QSlider* slider : {qobject_cast<QSlider*>(control(Res::frequencySlider)),
                            qobject_cast<QSlider*>(control(Res::gateSlider)),
                            qobject_cast<QSlider*>(control(Res::mixSlider))}) {
        connect(slider, &QSlider::valueChanged, this, [this, slider] {
            if (slider->orientation() == Qt::Horizontal)
                readFrequencySlider();
            else
                readLevelSliders();
        });
    }
}

bool MainDialog::clickAtOnce(QAbstractButton* button) {
    QElapsedTimer command;
    command.start();
    const QPointer<QAbstractButton> guard(button);
    button->click();
    // The press is shown afterwards, as long as Qt's own, when the command came back at once;
    // after a dialog it would only puzzle.
    if (guard && button->isEnabled() && command.elapsed() < 100) {
        button->setDown(true);
        QTimer::singleShot(100, button, [button] { button->setDown(false); });
    }
    return true;
}

bool MainDialog::onCommand(int id) {
    // A mnemonic or Enter leaves the focus in the length box, where a click would have taken it
    // away and had the box checked: the check is made here instead, before any command can read
    // the length. A refused length drops the command; its message was the answer.
    if (focusWidget() == control(Res::lengthBox) && !checkLength())
        return true;
    applyNoteCommand(id);
    for (const auto& [command, handler] : commandHandlers) {
        if (command == id) {
            (this->*handler)();
            return true;
        }
    }
    return false;
}
