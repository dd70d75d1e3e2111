// SPDX-License-Identifier: MIT
#include "DroppedFile.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

// Reduces a drag to one local path and picks the action to answer it with, without opening the
// file.
QString droppedFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return QString();
    const QString path = urls.constFirst().toLocalFile();
    // A path that does not exist passes too, since isDir() is false for it.
    if (path.isEmpty() || QFileInfo(path).isDir())
        return QString();
    return path;
}

std::optional<Qt::DropAction> takenDropAction(Qt::DropActions offered) {
    if (offered & Qt::CopyAction)
        return Qt::CopyAction;
    if (offered & Qt::LinkAction)
        return Qt::LinkAction;
    return std::nullopt;
}
