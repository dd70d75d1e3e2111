// SPDX-License-Identifier: MIT
// The real file dialogs, offscreen: what their filters list, and that they tell files apart by
// their names without reading them.

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "ModalBoxes.h"
#include "TestSupport.h"

namespace {

class FileDialogs : public testing::Test {
  protected:
    void SetUp() override {
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        writeWav((folder + "/take1").toStdString(), std::vector<int16_t>(100, 7));
        writeWav((folder + "/take2.wav").toStdString(), std::vector<int16_t>(100, 7));
        QDir().mkpath(folder + "/older takes");
    }

    // The names the dialog lists in its folder under the filter `filter`.
    QStringList listed(const QString& filter) {
        QFileDialog dialog;
        prepareFileDialog(dialog, {FileRequest::Open, QStringLiteral("WAV Files (*.wav)")});
        // The folder is read on a thread of the dialog's own; its entries arrive as events, and
        // the folder the dialog first shows may be told loaded before this one.
        QSignalSpy loaded(dialog.findChild<QFileSystemModel*>(),
                          &QFileSystemModel::directoryLoaded);
        dialog.setDirectory(folder);
        dialog.selectNameFilter(filter);
        const auto folderLoaded = [&] {
            for (const QList<QVariant>& emitted : loaded)
                if (emitted.at(0).toString() == folder)
                    return true;
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(folderLoaded, 5000)) << "the folder was never read";
        QCoreApplication::processEvents();
        auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    }

    const QString folder = testFolder() + QStringLiteral("/dialog-folder");
};

TEST_F(FileDialogs, AllFilesListsANameWithoutADot) {
    EXPECT_EQ(listed(QStringLiteral("All files (*)")),
              (QStringList{"older takes", "take1", "take2.wav"}));
    EXPECT_EQ(listed(QStringLiteral("WAV Files (*.wav)")),
              (QStringList{"older takes", "take2.wav"}));
}

TEST_F(FileDialogs, OfferTheRequestsFilterThenAllFiles) {
    QFileDialog dialog;
    prepareFileDialog(dialog, {FileRequest::Save, QStringLiteral("Wave Files (*.wav)")});
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"Wave Files (*.wav)", "All files (*)"}));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.defaultSuffix(), "wav");
}

TEST_F(FileDialogs, OpenTakesADotlessNameAsTyped) {
    QFileDialog dialog;
    prepareFileDialog(dialog, {FileRequest::Open, QStringLiteral("WAV Files (*.wav)")});
    dialog.setDirectory(folder);
    dialog.selectFile(QStringLiteral("take1"));
    EXPECT_EQ(dialog.selectedFiles(), QStringList{folder + "/take1"});
}

// A WAV recording named without an extension: its contents would tell Qt it is WAV audio.
TEST_F(FileDialogs, TypesGoByTheNameAlone) {
    const QFileInfo dotless(folder + "/take1");
    ASSERT_EQ(QMimeDatabase().mimeTypeForFile(dotless).name(), "audio/x-wav");
    const NameOnlyIconProvider provider;
    EXPECT_EQ(provider.type(dotless),
              QMimeDatabase().mimeTypeForName("application/octet-stream").comment());
    EXPECT_EQ(provider.type(QFileInfo(folder + "/take2.wav")),
              QMimeDatabase().mimeTypeForName("audio/x-wav").comment());
    EXPECT_EQ(provider.type(QFileInfo(folder + "/older takes")), "Folder");
    EXPECT_FALSE(provider.icon(dotless).isNull());
    EXPECT_FALSE(provider.icon(QFileInfo(folder + "/older takes")).isNull());
}

// The folder last used, where there still is one; else the dialog opens where it would have (at
// the start of a run, the working folder).
TEST_F(FileDialogs, OpenInTheRequestedFolderWhileItIsThere) {
    const QString older = folder + "/older takes";
    const struct {
        const char* name;
        QString requested;
        bool taken;
    } cases[] = {
        {"a folder", older, true},
        {"none", QString(), false},
        {"one that is gone", folder + "/deleted", false},
        {"a file, not a folder", folder + "/take2.wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (FileRequest::Mode mode : {FileRequest::Open, FileRequest::Save}) {
            // Qt's dialogs open where the last one was, within a run.
            QFileDialog().setDirectory(folder);
            const QString before = QFileDialog().directory().absolutePath();
            ASSERT_EQ(before, folder);
            QFileDialog dialog;
            prepareFileDialog(dialog, {mode, QStringLiteral("WAV Files (*.wav)"), c.requested});
            EXPECT_EQ(dialog.directory().absolutePath().toStdString(),
                      (c.taken ? c.requested : before).toStdString());
        }
    }
}

} // namespace
