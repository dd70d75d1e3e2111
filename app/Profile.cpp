#include "Profile.h"

#include <QSettings>
#include <string>
#include <string_view>

#include "DecimalDigits.h"

namespace {

QSettings profile() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quavon"),
                     QStringLiteral("quavon"));
}

} // namespace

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
    const QVariant stored = profile().value(section + u'/' + key);
    // A text with commas comes back as a list, which is no integer either.
    if (!stored.isValid() || stored.typeId() == QMetaType::QStringList)
        return defaultValue;
    return parseProfileInt(stored.toString()).value_or(defaultValue);
}

void writeProfileInt(const QString& section, const QString& key, int32_t value) {
    profile().setValue(section + u'/' + key, value);
}
