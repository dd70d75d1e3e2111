// SPDX-License-Identifier: MIT
// The program speaks the user's language where it has a translation of its own, Qt's dialogs
// speak it with it, and every text the program shows has a finished translation.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "SoundFiles.h"
#include "SoundOutput.h"
#include "Translations.h"

namespace {

struct LanguageCase {
    const char* name;
    QStringList userLanguages;
    const char* spoken;
};

void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << c.name;
}

class ChooseLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(ChooseLanguage, TakesTheFirstOfTheUsersLanguagesThatTheProgramSpeaks) {
    EXPECT_EQ(chooseLanguage(GetParam().userLanguages, {"de", "pt_BR"}), GetParam().spoken);
}

// As QLocale::uiLanguages lists them: from LANGUAGE (each name, then its longer forms), or from
// LC_ALL, LC_MESSAGES or LANG.
INSTANTIATE_TEST_SUITE_P(
    , ChooseLanguage,
    testing::Values(
        LanguageCase{"German", {"de-DE", "de-Latn-DE", "de"}, "de"},
        LanguageCase{"AustrianGerman", {"de-AT", "de-Latn-AT", "de"}, "de"},
        LanguageCase{"LanguageAlone", {"de", "de-Latn-DE", "de-DE"}, "de"},
        LanguageCase{"EnglishBeforeGerman", {"en", "en-Latn-US", "en-US", "de", "de-DE"}, ""},
        LanguageCase{"BritishEnglish", {"en-GB", "en-Latn-GB", "en"}, ""},
        LanguageCase{"FrenchThenGerman", {"fr-FR", "fr-Latn-FR", "fr", "de", "de-DE"}, "de"},
        LanguageCase{"FrenchAlone", {"fr-FR", "fr-Latn-FR", "fr"}, ""},
        LanguageCase{"CLocale", {"C"}, ""}, LanguageCase{"NoneAtAll", {}, ""},
        LanguageCase{"CountryFirst", {"pt-BR", "pt-Latn-BR", "pt"}, "pt_BR"},
        LanguageCase{"OtherCountryOfIt", {"pt-PT", "pt-Latn-PT", "pt"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Translations, GermanIsBuiltInAndBringsQtsOwnDialogsWithIt) {
    EXPECT_TRUE(builtInLanguages().contains("de"));
    Translations german(QStringLiteral("de"));
    ASSERT_TRUE(german.hasProgram());
    ASSERT_TRUE(german.hasQt()) << "Debian's qt6-translations-l10n is missing";
    // Usable before the application exists: the line that says there is no display.
    EXPECT_EQ(german.program("Message", FileMessage::openFailed), "Fehler beim Öffnen der Datei.");

    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    german.install();
    EXPECT_EQ(QCoreApplication::translate("Message", SoundMessage::bufferFailed),
              "Fehler! Der Tonpuffer konnte nicht angelegt werden");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Suchen in:");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

TEST(Translations, EnglishLoadsNothingAndTheTextsStayAsWritten) {
    Translations english{QString()};
    EXPECT_FALSE(english.hasProgram());
    EXPECT_FALSE(english.hasQt());
    english.install();
    EXPECT_EQ(english.program("Message", FileMessage::openFailed), "Error in opening file.");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
}

// One message of a .ts file as lupdate left it.
struct Message {
    QString context, source, translation, type;
};

std::vector<Message> readTs(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            messages.push_back({context, {}, {}, {}});
        } else if (xml.name() == u"source") {
            messages.back().source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            messages.back().type = xml.attributes().value(QStringLiteral("type")).toString();
            messages.back().translation = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// The translation files, each brought up to date with the sources in a copy, as a developer's
// `update_translations` would: a text added to the sources since then comes out unfinished.
class TranslationFiles : public testing::Test {
  protected:
    std::vector<std::pair<QString, std::vector<Message>>> updatedFiles() {
        std::vector<std::pair<QString, std::vector<Message>>> files;
        for (const QString& original : QString(QUAVON_TS_FILES).split(u'|')) {
            const QString copy = folder.filePath(QFileInfo(original).fileName());
            QFile::remove(copy);
            EXPECT_TRUE(QFile::copy(original, copy));
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            QProcess lupdate;
            lupdate.setProcessChannelMode(QProcess::MergedChannels);
            lupdate.start(QStringLiteral(LUPDATE_BINARY),
                          QString(QUAVON_LUPDATE_OPTIONS).split(u'|') +
                              QStringList{"@" QUAVON_TRANSLATED_SOURCES_LIST, "-ts", copy});
            EXPECT_TRUE(lupdate.waitForFinished(60000));
            EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
            files.emplace_back(QFileInfo(original).fileName(), readTs(copy));
        }
        return files;
    }

    QTemporaryDir folder;
};

TEST_F(TranslationFiles, EveryTextTheProgramShowsHasAFinishedTranslation) {
    for (const auto& [name, messages] : updatedFiles()) {
        SCOPED_TRACE(name.toStdString());
        QStringList unfinished;
        for (const Message& m : messages)
            if (m.type == u"unfinished" || (m.type.isEmpty() && m.translation.isEmpty()))
                unfinished << m.context + QStringLiteral(": \"") + m.source + u'"';
        EXPECT_TRUE(unfinished.isEmpty())
            << "no finished translation for\n  " << unfinished.join("\n  ").toStdString();
        EXPECT_GT(messages.size(), 80u); // the sources were read
    }
}

// What a translation must keep of its source: the placeholders, the file patterns of a filter,
// the line breaks and blanks at either end that the code joins the text by, and a mnemonic
// exactly where the source has one.
TEST_F(TranslationFiles, EveryTranslationKeepsThePartsTheCodeRelieson) {
    const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    const QRegularExpression pattern(QStringLiteral("\\(\\*[^)]*\\)"));
    const auto all = [](const QRegularExpression& re, const QString& text) {
        QStringList found;
        for (auto it = re.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.sort();
        return found;
    };
    const auto mnemonics = [](const QString& text) {
        return QString(text).replace(QStringLiteral("&&"), QString()).count(u'&');
    };
    const auto ends = [](const QString& text) {
        qsizetype head = 0, tail = text.size();
        while (head < tail && text[head].isSpace())
            ++head;
        while (tail > head && text[tail - 1].isSpace())
            --tail;
        return std::pair(text.left(head), text.mid(tail));
    };
    for (const auto& [name, messages] : updatedFiles()) {
        for (const Message& m : messages) {
            if (m.type == u"vanished" || m.type == u"obsolete" || m.translation.isEmpty())
                continue;
            SCOPED_TRACE((name + QStringLiteral(": ") + m.context + QStringLiteral(": ") + m.source)
                             .toStdString());
            EXPECT_EQ(all(placeholder, m.translation), all(placeholder, m.source));
            EXPECT_EQ(all(pattern, m.translation), all(pattern, m.source));
            EXPECT_EQ(ends(m.translation), ends(m.source));
            EXPECT_EQ(mnemonics(m.translation), mnemonics(m.source));
        }
    }
}

} // namespace
