// SPDX-License-Identifier: MIT
#include "Profile.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "DecimalDigits.h"

// What an OpenProfile holds: the profile as read (none when it is not a regular file), and what
// was stored while it lived, written when it goes.
struct HeldProfile {
    std::unique_ptr<QSettings> file;
    QMap<QString, QVariant> stored;
};

namespace {

HeldProfile* held = nullptr;

bool told = false;

// A FIFO would hold the start-up for ever, and an atomic save renames a new file over whatever a
// link leads to, a device as well: anything at the profile's path that is not a regular file
// (links followed) is neither read nor written. Missing is fine: the save creates it. Said once.
bool mayUse(const QString& path) {
    struct stat status {};
    const bool found = ::stat(QFile::encodeName(path).constData(), &status) == 0;
    if (found ? S_ISREG(status.st_mode) : errno != ELOOP)
        return true; // a regular file, or none (the rest Qt fails on quietly)
    if (!told) {
        told = true;
        const QString text = QCoreApplication::translate(
            "Profile", "%1 is not a regular file: the settings are neither read from it nor saved "
                       "to it.");
        std::fprintf(stderr, "quavon: %s\n", text.arg(path).toLocal8Bit().constData());
    }
    return false;
}

std::unique_ptr<QSettings> openProfileFile() {
    const QString path = profilePath();
    if (!mayUse(path))
        return nullptr;
    // This one file, without Qt's fallbacks to files of the organisation or the system.
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // Written into a new file that replaces the old one only when complete and on the disk, so a
    // crash or a full disk leaves the old profile whole (Qt's default, relied on here).
    settings->setAtomicSyncRequired(true);
    return settings;
}

QString keyOf(const QString& section, const QString& key) {
    return section + u'/' + key;
}

// Whether the profile holds every value as the very text it would be written as. Then it is not
// written again, and the program does not wait at its end for the disk to take a new copy of it
// (QSettings syncs its lock file and the new file; on a busy disk that took up to two seconds
// after the window had closed).
bool holdsAlready(const QSettings& file, const QMap<QString, QVariant>& stored) {
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QVariant there = file.value(it.key());
        if (there.typeId() != QMetaType::QString || there.toString() != it.value().toString())
            return false;
    }
    return true;
}

// What is under the key: what was stored in this run, else what the profile holds.
QVariant storedValue(const QString& name) {
    if (held != nullptr)
        return held->stored.contains(name) ? held->stored.value(name)
               : held->file                ? held->file->value(name)
                                           : QVariant();
    if (const std::unique_ptr<QSettings> own = openProfileFile())
        return own->value(name);
    return QVariant();
}

void store(const QString& name, const QVariant& value) {
    if (held != nullptr)
        held->stored.insert(name, value);
    else if (const std::unique_ptr<QSettings> own = openProfileFile())
        own->setValue(name, value);
}

} // namespace

QString profilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quavon/quavon.ini");
}

OpenProfile::OpenProfile() {
    if (held == nullptr) {
        held_ = new HeldProfile{openProfileFile(), {}};
        held = held_;
    }
}

OpenProfile::~OpenProfile() {
    if (held_ == nullptr)
        return;
    held = nullptr;
    // Looked at again: it may have been replaced while the program ran.
    if (held_->file && !held_->stored.isEmpty() && !holdsAlready(*held_->file, held_->stored) &&
        mayUse(held_->file->fileName())) {
        for (auto it = held_->stored.cbegin(); it != held_->stored.cend(); ++it)
            held_->file->setValue(it.key(), it.value());
        held_->file.reset(); // writes what changed, once
    }
    delete held_;
}

std::optional<uint32_t> parseProfileInt(const QString& text) {
    const std::string trimmed = text.trimmed().toStdString();
    std::string_view digits = trimmed;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+'))
        digits.remove_prefix(1);
    const std::optional<uint64_t> magnitude = parseDecimalDigits(digits);
    if (!magnitude || *magnitude > (negative ? uint64_t{1} << 31 : uint64_t{UINT32_MAX}))
        return std::nullopt;
    // A negative value wraps into unsigned 32 bits.
    return static_cast<uint32_t>(negative ? -static_cast<int64_t>(*magnitude)
                                          : static_cast<int64_t>(*magnitude));
}

uint32_t readProfileInt(const QString& section, const QString& key, uint32_t defaultValue) {
    const QVariant stored = storedValue(keyOf(section, key));
    // A text with commas comes back as a list, which is no integer either.
    if (!stored.isValid() || stored.typeId() == QMetaType::QStringList)
        return defaultValue;
    return parseProfileInt(stored.toString()).value_or(defaultValue);
}

bool profileHasKey(const QString& section, const QString& key) {
    const QString name = keyOf(section, key);
    if (held != nullptr)
        return held->stored.contains(name) || (held->file && held->file->contains(name));
    const std::unique_ptr<QSettings> own = openProfileFile();
    return own && own->contains(name);
}

void writeProfileInt(const QString& section, const QString& key, int32_t value) {
    store(keyOf(section, key), value);
}

QString readProfileString(const QString& section, const QString& key) {
    const QVariant stored = storedValue(keyOf(section, key));
    return stored.typeId() == QMetaType::QString ? stored.toString() : QString();
}

void writeProfileString(const QString& section, const QString& key, const QString& value) {
    store(keyOf(section, key), value);
}
