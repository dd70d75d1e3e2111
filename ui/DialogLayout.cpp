// SPDX-License-Identifier: MIT
#include "DialogLayout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStyleFactory>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "LevelView.h"
#include "PaletteWidgets.h"
#include "ResourceIds.h"

namespace {

// Splits a layout line into words; a word in double quotes may hold blanks and \n, \" and \\.
// Anything else after a backslash, or a quote left open, would lose text, and is refused.
QStringList words(const QString& line) {
    const auto refused = [&](const char* what) {
        return std::runtime_error(std::string(what) + " in: " + line.toStdString());
    };
    QStringList out;
    int i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        QString word;
        if (line[i] == u'"') {
            for (++i; i < line.size() && line[i] != u'"'; ++i) {
                if (line[i] == u'\\') {
                    if (++i == line.size() || !QStringLiteral("n\"\\").contains(line[i]))
                        throw refused("an unknown escape");
                    word += line[i] == u'n' ? QChar(u'\n') : line[i];
                } else {
                    word += line[i];
                }
            }
            if (i == line.size())
                throw refused("a quote left open");
            ++i; // the closing quote
        } else {
            while (i < line.size() && !line[i].isSpace())
                word += line[i++];
        }
        out << word;
    }
    return out;
}

// The rows of a table as words, without blank lines and # comments.
std::vector<QStringList> rowsOf(const QString& text) {
    std::vector<QStringList> rows;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            rows.push_back(words(line));
    }
    return rows;
}

// The rows of a resource table; none when the resource is missing.
std::optional<std::vector<QStringList>> tableRows(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    return rowsOf(QString::fromUtf8(file.readAll()));
}

int number(const QString& word, int layoutId) {
    bool ok = false;
    const int value = word.toInt(&ok);
    if (!ok)
        throw std::runtime_error("layout " + std::to_string(layoutId) + ": bad number " +
                                 word.toStdString());
    return value;
}

// Win32's MulDiv: a x b / c rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c) {
    const long long n = static_cast<long long>(a) * b;
    return static_cast<int>(n >= 0 ? (2 * n + c) / (2 * c) : -((-2 * n + c) / (2 * c)));
}

// A dialog unit is 1.5 pixels across and 1.625 down with the layouts' 8-point font, and grows
// with the font.
int unitsToX(int x, int centipoints) {
    return mulDiv(x, 3 * centipoints, 2 * baseCentipoints);
}
int unitsToY(int y, int centipoints) {
    return mulDiv(y, 13 * centipoints, 8 * baseCentipoints);
}

// A text of a resource table in the user's language, from the context the translators found it
// in (the table's texts are collected for them by resources/LayoutTexts.cmake).
QString translated(const char* context, const QString& text) {
    if (text.isEmpty())
        return text;
    return QCoreApplication::translate(context, text.toUtf8().constData());
}

Qt::WindowFlags windowFlags(const DialogLayout& layout) {
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // A window in the task bar is a normal top-level window; the others are dialogs.
    flags |= layout.has("taskbar") ? Qt::Window : Qt::Dialog;
    if (layout.has("sysmenu"))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (layout.has("minimizebox"))
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

QSlider* makeSlider(const ControlSpec& spec, QWidget* parent) {
    const bool vertical = spec.has("vertical");
    auto* slider = new PaletteSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    if (vertical) {
        // Position 0 is at the top, and the up arrow moves the thumb up.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
    }
    if (spec.has("ticks-top"))
        slider->setTickPosition(QSlider::TicksAbove);
    else if (spec.has("ticks-both"))
        slider->setTickPosition(QSlider::TicksBothSides);
    else if (spec.has("ticks-right"))
        slider->setTickPosition(QSlider::TicksRight);
    return slider;
}

QWidget* makeUpDown(QWidget* parent) {
    auto* frame = new QWidget(parent);
    for (Qt::ArrowType arrow : {Qt::UpArrow, Qt::DownArrow}) {
        auto* button = new QToolButton(frame);
        button->setObjectName(arrow == Qt::UpArrow ? "up" : "down");
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        // The arrows leave the focus in their buddy, as the box is checked when it loses it.
        button->setFocusPolicy(Qt::NoFocus);
    }
    return frame;
}

// Puts the two arrows of an up-down control one above the other.
void placeUpDownArrows(QWidget* frame) {
    const int half = frame->height() / 2;
    frame->findChild<QToolButton*>("up")->setGeometry(0, 0, frame->width(), half);
    frame->findChild<QToolButton*>("down")->setGeometry(0, half, frame->width(),
                                                        frame->height() - half);
}

// The classic mark and gap of a radio button or a check box (13 and 3 pixels with the 8-point
// font, growing with it), so that the labels of narrow ones fit beside them.
QString markAndGap(const char* widgetClass, int centipoints) {
    return QStringLiteral("%1 { spacing: %2px; } %1::indicator { width: %3px; height: %3px; }")
        .arg(QLatin1String(widgetClass))
        .arg(scaledPixels(3, centipoints))
        .arg(scaledPixels(13, centipoints));
}

QWidget* makeControl(const ControlSpec& spec, QWidget* parent, int centipoints) {
    const QString& kind = spec.kind;
    if (kind == "radio") {
        auto* radio = new QRadioButton(spec.text, parent);
        radio->setStyleSheet(markAndGap("QRadioButton", centipoints));
        return radio;
    }
    if (kind == "checkbox") {
        auto* box = new QCheckBox(spec.text, parent);
        box->setStyleSheet(markAndGap("QCheckBox", centipoints));
        return box;
    }
    if (kind == "slider")
        return makeSlider(spec, parent);
    if (kind == "button" || kind == "defbutton") {
        auto* button = new QPushButton(spec.text, parent);
        button->setAutoDefault(true);
        button->setDefault(kind == "defbutton");
        return button;
    }
    if (kind == "edit") {
        auto* edit = new QLineEdit(spec.text, parent);
        edit->setFrame(spec.has("border"));
        return edit;
    }
    if (kind == "updown")
        return makeUpDown(parent);
    if (kind == "text" || kind == "ctext") {
        auto* label = new QLabel(spec.text, parent);
        label->setWordWrap(!spec.has("nowrap"));
        label->setAlignment((kind == "ctext" ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        return label;
    }
    if (kind == "groupbox") {
        auto* group = new QGroupBox(spec.text, parent);
        // The frame runs through the middle of the title, as the layouts are measured for; the
        // default style would put the title above it, onto the controls below.
        static QStyle* const classic = QStyleFactory::create(QStringLiteral("Windows"));
        group->setStyle(classic);
        return group;
    }
    if (kind == "picture") {
        auto* label = spec.has("mono") ? new MonochromePicture(parent) : new QLabel(parent);
        label->setPixmap(
            loadPicture(QStringLiteral(":/bitmaps/%1.png").arg(spec.text), centipoints));
        return label;
    }
    if (kind == "frame") {
        // A "black" frame is drawn in the colour of the window's text, black on a light scheme,
        // as the classic black frame takes the colour of window frames from the desktop's.
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        return frame;
    }
    if (kind == "levelview")
        return new LevelView(parent);
    if (kind == "progress") {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return bar;
    }
    throw std::runtime_error("layout: unknown control kind " + kind.toStdString());
}

} // namespace

DialogLayout loadLayout(int layoutId) {
    QFile file(QStringLiteral(":/layouts/%1.layout").arg(layoutId));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("layout " + std::to_string(layoutId) + " is missing");
    return parseLayout(QString::fromUtf8(file.readAll()), layoutId);
}

DialogLayout parseLayout(const QString& text, int layoutId) {
    // Every flag a layout may carry; one misspelt would be passed over without a word.
    static const QStringList knownFlags{
        "autohscroll", "black",     "border",      "buddy-right", "caption",    "centred",
        "group",       "hidden",    "horizontal",  "minimizebox", "modalframe", "mono",
        "nowrap",      "popup",     "sysmenu",     "tabstop",     "taskbar",    "ticks-both",
        "ticks-right", "ticks-top", "transparent", "vertical"};
    const auto refused = [&](const std::string& what, const QStringList& w) {
        return std::runtime_error("layout " + std::to_string(layoutId) + ": " + what + " " +
                                  w.join(u' ').toStdString());
    };
    DialogLayout layout;
    const QByteArray context = "Layout" + QByteArray::number(layoutId);
    for (const QStringList& w : rowsOf(text)) {
        if (w.size() < 7)
            throw refused("short line", w);
        // "for=ID" names the control a picture stands for.
        const auto namesAControl = [](const QString& flag) {
            bool number = false;
            return flag.startsWith(QLatin1String("for=")) && (flag.mid(4).toInt(&number), number);
        };
        for (const QString& flag : w.mid(7))
            if (!knownFlags.contains(flag) && !namesAControl(flag))
                throw refused("unknown flag " + flag.toStdString() + " in", w);
        if (w[0] == "dialog") {
            layout.caption = translated(context.constData(), w[2]);
            layout.units = QSize(number(w[5], layoutId), number(w[6], layoutId));
            layout.flags = w.mid(7);
        } else if (w[0] == "font") {
            layout.fontFamily = w[2];
            layout.fontPoints = number(w[3], layoutId);
        } else {
            ControlSpec spec;
            spec.kind = w[0];
            spec.id = w[1] == "-" ? -1 : number(w[1], layoutId);
            for (const ControlSpec& earlier : layout.controls)
                if (spec.id >= 0 && earlier.id == spec.id)
                    throw refused("a second control numbered " + w[1].toStdString(), w);
            // A picture's text is the number of its picture.
            spec.text = spec.kind == "picture" ? w[2] : translated(context.constData(), w[2]);
            spec.units = QRect(number(w[3], layoutId), number(w[4], layoutId),
                               number(w[5], layoutId), number(w[6], layoutId));
            spec.flags = w.mid(7);
            layout.controls.push_back(spec);
        }
    }
    return layout;
}

QRect dialogUnitsToPixels(const QRect& units, int centipoints) {
    const int left = unitsToX(units.x(), centipoints);
    const int top = unitsToY(units.y(), centipoints);
    return QRect(left, top, unitsToX(units.x() + units.width(), centipoints) - left,
                 unitsToY(units.y() + units.height(), centipoints) - top);
}

QSize dialogUnitsToPixels(const QSize& units, int centipoints) {
    return QSize(unitsToX(units.width(), centipoints), unitsToY(units.height(), centipoints));
}

int scaledPixels(int pixels, int centipoints) {
    return mulDiv(pixels, centipoints, baseCentipoints);
}

QRect scaledPixels(const QRect& pixels, int centipoints) {
    const int left = scaledPixels(pixels.x(), centipoints);
    const int top = scaledPixels(pixels.y(), centipoints);
    return QRect(left, top, scaledPixels(pixels.x() + pixels.width(), centipoints) - left,
                 scaledPixels(pixels.y() + pixels.height(), centipoints) - top);
}

int layoutCentipoints(const QFont& desktopFont) {
    // Qt's own font when no desktop names one (the generic Unix theme's, and the offscreen
    // platform's): no font the user chose.
    if (desktopFont.family() == QLatin1String("Sans Serif") && desktopFont.pointSizeF() == 9.0)
        return baseCentipoints;
    double points = desktopFont.pointSizeF();
    if (points <= 0 && desktopFont.pixelSize() > 0)
        points = desktopFont.pixelSize() * 72.0 / 96.0;
    const long long centipoints = std::llround(points * 100.0);
    // Past 72 points no layout would fit on a screen.
    return static_cast<int>(std::clamp<long long>(centipoints, baseCentipoints, 7200));
}

int centipointsFittingTheScreen(int centipoints, QSize layoutUnits, QSize screen) {
    // A tenth of the screen is left for the frames.
    for (int fitting = centipoints; fitting > baseCentipoints; fitting -= 10) {
        const QSize pixels = dialogUnitsToPixels(layoutUnits, fitting);
        if (pixels.width() * 10 <= screen.width() * 9 &&
            pixels.height() * 10 <= screen.height() * 9)
            return fitting;
    }
    return baseCentipoints;
}

int layoutCentipoints() {
    const int centipoints = layoutCentipoints(QGuiApplication::font());
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (centipoints == baseCentipoints || !screen)
        return centipoints;
    // The main window is the largest layout.
    static const QSize largest = loadLayout(Res::mainLayout).units;
    return centipointsFittingTheScreen(centipoints, largest, screen->availableGeometry().size());
}

QFont layoutFont(const DialogLayout& layout, int centipoints) {
    QFont font(layout.fontFamily, layout.fontPoints);
    if (centipoints != baseCentipoints)
        font.setPointSizeF(layout.fontPoints * (centipoints / double(baseCentipoints)));
    return font;
}

std::map<int, QWidget*> buildDialog(QDialog& dialog, const DialogLayout& layout) {
    const int centipoints = layoutCentipoints();
    dialog.setWindowFlags(windowFlags(layout));
    dialog.setWindowTitle(layout.caption);
    dialog.setFont(layoutFont(layout, centipoints));
    dialog.setFixedSize(dialogUnitsToPixels(layout.units, centipoints));

    std::map<int, QWidget*> controls;
    std::vector<QWidget*> tabStops;
    std::vector<QWidget*> backdrops;
    QButtonGroup* radioGroup = nullptr;
    QWidget* previous = nullptr;
    for (const ControlSpec& spec : layout.controls) {
        QWidget* control = makeControl(spec, &dialog, centipoints);
        // Each control gets the layout's font itself: a style sheet further up would otherwise
        // keep it from arriving.
        control->setFont(dialog.font());
        QRect place = dialogUnitsToPixels(spec.units, centipoints);
        if (spec.kind == "picture" && spec.units.width() == 0)
            place.setSize(static_cast<QLabel*>(control)->pixmap().deviceIndependentSize().toSize());
        if (spec.kind == "updown" && spec.has("buddy-right") && previous) {
            // The arrows take the right end of their buddy, which gives up that width.
            QRect buddy = previous->geometry();
            place = QRect(buddy.right() + 1 - place.width(), buddy.top(), place.width(),
                          buddy.height());
            buddy.setWidth(buddy.width() - place.width());
            previous->setGeometry(buddy);
        }
        // A radio's label that is longer in the user's language than the box the layout gives
        // it (German "Rechteck" for "Square") takes the room it needs to the right, where the
        // radios have nothing beside them. The layout's own texts fit their boxes.
        if (spec.kind == "radio")
            place.setWidth(std::max(place.width(), control->sizeHint().width()));
        control->setGeometry(place);
        if (spec.kind == "updown")
            placeUpDownArrows(control);

        // A "group" control ends the radio group before it; a "group" radio starts a new one.
        if (spec.has("group"))
            radioGroup = nullptr;
        if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            if (!radioGroup)
                radioGroup = new QButtonGroup(&dialog);
            radioGroup->addButton(radio);
        }

        const bool focusable = spec.kind == "radio" || spec.kind == "checkbox" ||
                               spec.kind == "slider" || spec.kind == "button" ||
                               spec.kind == "defbutton" || spec.kind == "edit";
        if (spec.has("tabstop"))
            tabStops.push_back(control);
        else if (focusable)
            control->setFocusPolicy(Qt::ClickFocus);
        if (spec.kind == "groupbox" || spec.kind == "frame")
            backdrops.push_back(control);
        if (spec.has("hidden"))
            control->hide();
        // A picture that stands for a control ("for=ID") is greyed with it.
        for (const QString& flag : spec.flags)
            if (auto* picture = qobject_cast<MonochromePicture*>(control);
                picture && flag.startsWith(QLatin1String("for=")))
                if (const auto followed = controls.find(number(flag.mid(4), -1));
                    followed != controls.end())
                    picture->follow(followed->second);
        if (spec.id >= 0)
            controls[spec.id] = control;
        previous = control;
    }
    for (QWidget* backdrop : backdrops) {
        backdrop->lower();
        backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    for (size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
    return controls;
}

namespace {

// A PNG file of the resources; an @2x file comes with a pixel ratio of 2.
QImage readPng(const QString& file) {
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The @2x file beside `resource` that Qt would take for the application's pixel ratio (it
// rounds the ratio: from 1.5 on), if there is one.
QString doubleSizeFile(const QString& resource) {
    if (qRound(qGuiApp->devicePixelRatio()) < 2 || !resource.endsWith(QLatin1String(".png")))
        return {};
    const QString twice = resource.chopped(4) + QStringLiteral("@2x.png");
    return QFile::exists(twice) ? twice : QString();
}

} // namespace

QIcon loadIcon(const QStringList& resources) {
    QIcon icon;
    for (const QString& resource : resources) {
        icon.addPixmap(QPixmap::fromImage(readPng(resource)));
        if (const QString twice = doubleSizeFile(resource); !twice.isEmpty())
            icon.addPixmap(QPixmap::fromImage(readPng(twice)));
    }
    return icon;
}

QPixmap loadPicture(const QString& resource, int centipoints) {
    const QImage picture = readPng(resource);
    const qreal ratio = qGuiApp->devicePixelRatio();
    if (centipoints == baseCentipoints)
        return loadIcon({resource}).pixmap(picture.size(), ratio);
    // Drawn larger with a larger font: from the 2x art when there are more pixels to fill than
    // the 1x picture has (QIcon would not enlarge either), smoothly to the pixels needed.
    const QSize logical(scaledPixels(picture.width(), centipoints),
                        scaledPixels(picture.height(), centipoints));
    const QSize pixels = (QSizeF(logical) * ratio).toSize();
    const QString sharp =
        QString(resource).replace(QLatin1String(".png"), QLatin1String("@2x.png"));
    const QImage source =
        pixels.width() > picture.width() && QFile::exists(sharp) ? readPng(sharp) : picture;
    QPixmap scaled =
        QPixmap::fromImage(source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

QString loadString(int id) {
    for (const QStringList& w :
         tableRows(QStringLiteral(":/strings.table")).value_or(std::vector<QStringList>{}))
        if (w.size() >= 2 && w[0] == QString::number(id))
            return translated("Strings", w[1]);
    return {};
}
