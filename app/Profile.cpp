#include "Profile.h"

#include <QSettings>

namespace {

QSettings profile() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quavon"),
                     QStringLiteral("quavon"));
}

} // namespace

std::optional<uint32_t> parseProfileInt(const QString& text) {
    const QString t = text.trimmed();
    // QString::toLongLong accepts exactly an optional sign and decimal digits here.
    bool ok = false;
    const long long value = t.toLongLong(&ok, 10);
    if (!ok || value < INT32_MIN || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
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
