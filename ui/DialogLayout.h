// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>

#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

class QDialog;
class QWidget;

// A dialog layout as its file under resources/layouts describes it: the dialog's caption, size
// and font, and its controls in tab order, all measured in dialog units.

struct ControlSpec {
    QString kind; // radio, checkbox, slider, button, defbutton, edit, updown, text, ctext,
                  // groupbox, levelview, ...
    int id = -1;  // -1 for a control that no code addresses
    QString text;
    QRect units; // position and size in dialog units
    QStringList flags;
    bool has(const char* flag) const { return flags.contains(QLatin1String(flag)); }
};

struct DialogLayout {
    QString caption;
    QSize units; // the client area in dialog units
    QStringList flags;
    QString fontFamily;
    int fontPoints = 8;
    std::vector<ControlSpec> controls;
    bool has(const char* flag) const { return flags.contains(QLatin1String(flag)); }
};

// Reads layout `layoutId` from the built-in resources, its texts in the user's language (the
// English of the file when no translation is installed).
DialogLayout loadLayout(int layoutId);

// A layout from its text. A line that would lose something (a quote left open, an unknown escape
// or flag, a control number given twice, too few words) throws std::runtime_error.
DialogLayout parseLayout(const QString& text, int layoutId);

// The layouts are measured for their font at 8 points, in hundredths of a point: the size
// they are drawn at unless the desktop's font is larger.
constexpr int baseCentipoints = 800;

// How large the layouts' font is drawn, in hundredths of a point: the layouts' own 8 points, or
// the desktop's general font where that is larger (a user's 16 points give 1600), so that every
// text still fits as laid out. Qt's own font, which it takes when no desktop names one, counts as
// none. Without an argument, the application's font, as far as the layouts still fit the
// screen.
int layoutCentipoints(const QFont& desktopFont);
int layoutCentipoints();

// The largest size up to `centipoints`, in steps of a tenth of a point, at which a layout of
// `layoutUnits` (the main window's, the largest) leaves a tenth of the screen's width and height
// for the window frames; the layouts' own 8 points at the least. A 16-point font on a screen of
// 1024 x 768 pixels scaled to 200 % (512 x 384 to the layouts) makes a window that would not fit
// otherwise.
int centipointsFittingTheScreen(int centipoints, QSize layoutUnits, QSize screen);

// The layout's font drawn at that size.
QFont layoutFont(const DialogLayout& layout, int centipoints);

// Dialog units to pixels with fixed base units: at the layouts' 8 points 1.5 pixels across and
// 1.625 down per unit, at 96 dpi (Qt scales pixels by the screen's device pixel ratio), and as
// much more as the font is larger. Each edge is rounded on its own, so neighbouring controls
// stay flush.
QRect dialogUnitsToPixels(const QRect& units, int centipoints = baseCentipoints);
QSize dialogUnitsToPixels(const QSize& units, int centipoints = baseCentipoints);

// A place given in pixels at the layouts' 8-point font (the lamps, the pictures' sizes), grown
// with the font.
int scaledPixels(int pixels, int centipoints);
QRect scaledPixels(const QRect& pixels, int centipoints);

// Builds the layout onto the dialog at the size of layoutCentipoints(): caption, fixed size,
// font, and every control at its place, in tab order. Returns the controls by id; a radio group
// (from a "group" radio up to the next "group" control) is exclusive, and group boxes and frames
// stay behind the other controls.
std::map<int, QWidget*> buildDialog(QDialog& dialog, const DialogLayout& layout);

// A picture or icon file of the resources as the screen needs it: on a screen scaled to 150 %
// and more the @2x file beside it is taken as well, as Qt takes it, so it is drawn sharp rather
// than blown up. Its size in device-independent pixels is the 1x file's, grown as the layouts'
// font is. The files are read as PNG by name: Qt then loads no image-format plugins (nor QtSvg
// with them) to find that out.
QPixmap loadPicture(const QString& resource, int centipoints = baseCentipoints);
// An icon of the pictures of these files, each with its @2x file as above.
QIcon loadIcon(const QStringList& resources);

// String resource `id` from the built-in string table, in the user's language; empty when there
// is none.
QString loadString(int id);
