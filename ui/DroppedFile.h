// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <Qt>
#include <optional>

class QMimeData;

// A file dragged onto the main window from a file manager or a desktop.

// The file the drag brings, when it brings exactly one local file that is not a folder; else
// an empty string. It need not be a WAV file: it gets the checks of Select....
QString droppedFile(const QMimeData& data);

// How the window takes a drop that offers these actions: as a copy, else as a link; never as a
// move, after which the source would delete what it thinks it has moved. Nothing when the drag
// offers neither.
std::optional<Qt::DropAction> takenDropAction(Qt::DropActions offered);
