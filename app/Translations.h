// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

// The program's texts and Qt's own (its file dialogs and message-box buttons) in the user's
// language. The program's texts are written in English; its translations are built in.

// The language the program speaks to a user whose languages are `userLanguages` in order of
// preference (QLocale::uiLanguages: from LANGUAGE, else LC_ALL, LC_MESSAGES or LANG): the first
// one it has, where English (and the C locale) needs no translation. "" for English, else one
// of `translated` ("de"). A language may be named with its country ("de-AT") or without it.
QString chooseLanguage(const QStringList& userLanguages, const QStringList& translated);

// The languages the program has a translation for, from its built-in files ("de", ...).
QStringList builtInLanguages();

// The translations of one language, the program's own and Qt's, loaded and ready to install.
// Qt's come from Debian's qt6-translations-l10n; without that package Qt's dialogs stay English.
class Translations {
  public:
    // "" loads nothing: the texts stay as they are written.
    explicit Translations(const QString& language);
    // For the user running the program: chooseLanguage over the desktop's languages.
    static QString userLanguage();

    // Puts them in use in the running application, until this object is destroyed.
    void install();

    // The program's own text in this language, as translate() would give it once installed;
    // usable before any application exists.
    QString program(const char* context, const char* text) const;

    bool hasProgram() const { return !program_.isEmpty(); }
    bool hasQt() const { return !qt_.isEmpty(); }

  private:
    QTranslator program_;
    QTranslator qt_;
};
