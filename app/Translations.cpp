// SPDX-License-Identifier: MIT
#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>

namespace {

const QString builtInFolder = QStringLiteral(":/i18n");
// Both ends of the naming rest on this: the constructor puts it before the language to load a
// file, and builtInLanguages cuts it off again.
const QString programPrefix = QStringLiteral("quavon_");

} // namespace

QString chooseLanguage(const QStringList& userLanguages, const QStringList& translated) {
    for (const QString& name : userLanguages) {
        // A name QLocale does not know yields the C locale, so it ends the search below just as
        // English does.
        const QLocale locale(name);
        // Order decides: "en" before "de" gives "" even though German is translated.
        if (locale.language() == QLocale::English || locale.language() == QLocale::C)
            return QString();
        // As named, with its country ("pt_BR" for "pt-BR"), then the language alone ("de" for
        // "de-AT"). A country is never guessed: "pt" is not taken for Brazil.
        for (const QString& candidate :
             {QString(name).replace(u'-', u'_'), QLocale::languageToCode(locale.language())})
            if (translated.contains(candidate))
                return candidate;
    }
    return QString();
}

QStringList builtInLanguages() {
    QStringList languages;
    // From "quavon_de.qm", 12 characters, the prefix takes 7 and ".qm" 3, which leaves "de".
    for (const QString& file :
         QDir(builtInFolder).entryList({programPrefix + QStringLiteral("*.qm")}, QDir::Files))
        languages << file.mid(programPrefix.size(), file.size() - programPrefix.size() - 3);
    return languages;
}

Translations::Translations(const QString& language) {
    if (language.isEmpty())
        return;
    (void)program_.load(programPrefix + language, builtInFolder);
    (void)qt_.load(QStringLiteral("qtbase_") + language,
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString Translations::userLanguage() {
    return chooseLanguage(QLocale::system().uiLanguages(), builtInLanguages());
}

// Qt asks the translator installed last first, so the program's own texts come before Qt's. One
// whose file did not load is empty and is left out.
void Translations::install() {
    if (!qt_.isEmpty())
        QCoreApplication::installTranslator(&qt_);
    if (!program_.isEmpty())
        QCoreApplication::installTranslator(&program_);
}

QString Translations::program(const char* context, const char* text) const {
    const QString found = program_.translate(context, text);
    // Nothing found, as when no language was loaded, gives the English source text.
    return found.isEmpty() ? QString::fromUtf8(text) : found;
}
