// SPDX-License-Identifier: MIT
#include "Profile.h"

#include <QSettings>
#include <memory>
#include <string>
#include <string_view>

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

} // namespace

OpenProfile::OpenProfile() {
    if (shared == nullptr) {
        settings_ = openProfileFile().release();
        shared = settings_;
    }
}

OpenProfile::~OpenProfile() {
    if (settings_ == nullptr)
        return;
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
    withProfile([&](QSettings& profile) {
        profile.setValue(section + u'/' + key, value);
        return 0;
    });
}

void writeProfileInt(const QString& section, const QString& key, int32_t value) {
    withProfile([&](QSettings& profile) {
        profile.setValue(section + u'/' + key, value);
        return 0;
    });
}
