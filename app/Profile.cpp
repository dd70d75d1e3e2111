// SPDX-License-Identifier: MIT
#include "Profile.h"

#include <QSettings>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DecimalDigits.h"

namespace {

// The profile that an OpenProfile holds open, or none.
QSettings* shared = nullptr;

std::unique_ptr<QSettings> openProfileFile() {
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("Quavon"), QStringLiteral("quavon"));
    // Written into a new file that replaces the old one only when complete and on the disk, so a
    // crash or a full disk leaves the old profile whole (Qt's default, relied on here).
    settings->setAtomicSyncRequired(true);
    return settings;
}

// Runs use on the shared profile, or on one opened for this call alone.
template <typename Use> auto withProfile(Use use) {
    if (shared != nullptr)
        return use(*shared);
    const std::unique_ptr<QSettings> own = openProfileFile();
    return use(*own);
}

// What was written to the shared profile, in order, and whether any of it differs from what
// the profile held. Only then is it stored, all of it, when the profile is closed: a profile
// that already holds every text is not written again, and the program does not wait at its end
// for the disk to take a new copy of it (QSettings syncs its lock file and the new file; on a
// busy disk that took up to two seconds after the window had closed).
struct PendingWrites {
    std::vector<std::pair<QString, QString>> texts;
    bool changed = false;
};
PendingWrites* pending = nullptr;

void storeText(const QString& section, const QString& key, const QString& text) {
    const QString path = section + u'/' + key;
    if (shared == nullptr) {
        openProfileFile()->setValue(path, text);
        return;
    }
    const QVariant stored = shared->value(path);
    if (stored.typeId() != QMetaType::QString || stored.toString() != text)
        pending->changed = true;
    pending->texts.emplace_back(path, text);
}

} // namespace

OpenProfile::OpenProfile() {
    if (shared == nullptr) {
        settings_ = openProfileFile().release();
        shared = settings_;
        pending = new PendingWrites;
    }
}

OpenProfile::~OpenProfile() {
    if (settings_ == nullptr)
        return;
    if (pending->changed)
        for (const auto& [path, text] : pending->texts)
            settings_->setValue(path, text);
    delete pending;
    pending = nullptr;
    shared = nullptr;
    delete settings_; // writes what changed, once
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
    const QVariant stored =
        withProfile([&](QSettings& profile) { return profile.value(section + u'/' + key); });
    // A text with commas comes back as a list, which is no integer either.
    if (!stored.isValid() || stored.typeId() == QMetaType::QStringList)
        return defaultValue;
    return parseProfileInt(stored.toString()).value_or(defaultValue);
}

QString readProfileString(const QString& section, const QString& key) {
    const QVariant stored =
        withProfile([&](QSettings& profile) { return profile.value(section + u'/' + key); });
    return stored.typeId() == QMetaType::QString ? stored.toString() : QString();
}

void writeProfileString(const QString& section, const QString& key, const QString& value) {
    storeText(section, key, value);
}

void writeProfileInt(const QString& section, const QString& key, int32_t value) {
    storeText(section, key, QString::number(value));
}
