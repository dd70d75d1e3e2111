// SPDX-License-Identifier: MIT
#include "TranslatedMessages.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "FileReasons.h"
#include "SoundFiles.h"
#include "SoundOutput.h"
#include "SoundReasons.h"

namespace {

// A reason's pattern as an expression that takes its values: each %n any text, in the order
// of the pattern; the numbers say where each value goes.
struct ReasonPattern {
    // Kept as a pointer, not copied, so the text must live as long as the list; it is also the key
    // by which the translation is looked up.
    const char* pattern;
    QRegularExpression expression;
    std::vector<int> numbers; // of the placeholders, in the pattern's order
};

// Turns "%2 in %1", say, into the expression "(.+?) in (.+?)" with the numbers 2 and 1. Text
// between placeholders is escaped, so that dots or brackets in it match only themselves.
ReasonPattern readPattern(const char* pattern) {
    ReasonPattern read{pattern, {}, {}};
    const QString text = QString::fromUtf8(pattern);
    QString expression;
    qsizetype literal = 0;
    // A "%" at the very end, or one not followed by 1 to 9, stays literal text. Only one digit is
    // read: "%12" is value 1 followed by a literal "2".
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text[at] == u'%' && text[at + 1] >= u'1' && text[at + 1] <= u'9') {
            expression += QRegularExpression::escape(text.mid(literal, at - literal)) +
                          QStringLiteral("(.+?)");
            read.numbers.push_back(text[at + 1].unicode() - u'0');
            literal = at + 2;
            ++at;
        }
    }
    expression += QRegularExpression::escape(text.mid(literal));
    // The whole reason must match. Without the anchors a lazy group at the end would stop after
    // one character, and a short pattern would match inside a longer reason.
    read.expression.setPattern(QRegularExpression::anchoredPattern(expression));
    read.expression.setPatternOptions(QRegularExpression::DotMatchesEverythingOption);
    return read;
}

const std::vector<ReasonPattern>& reasonPatterns() {
    // Built on the first call and kept from then on. The order matters: translatedReason takes the
    // first pattern that matches, and the file reasons come before the sound reasons.
    static const std::vector<ReasonPattern> patterns = [] {
        std::vector<ReasonPattern> read;
        for (const char* pattern : FileReason::all)
            read.push_back(readPattern(pattern));
        for (const char* pattern : SoundReason::all)
            read.push_back(readPattern(pattern));
        return read;
    }();
    return patterns;
}

} // namespace

QString translatedMessage(const char* message) {
    return QCoreApplication::translate("Message", message);
}

std::string translatedReason(const std::string& reason) {
    const QString text = QString::fromStdString(reason);
    for (const ReasonPattern& known : reasonPatterns()) {
        const QRegularExpressionMatch found = known.expression.match(text);
        if (!found.hasMatch())
            continue;
        // Sized by the highest placeholder number, not by their count; a number that the pattern
        // skips leaves an empty string in its place.
        std::vector<std::string> values;
        for (const int number : known.numbers)
            values.resize(std::max(values.size(), static_cast<size_t>(number)));
        // Capture 0 is the whole match, so the groups start at 1. With the numbers 2 and 1, the
        // first group goes to values[1] and the second to values[0], which lets a translation put
        // the values in another order.
        for (size_t n = 0; n < known.numbers.size(); ++n)
            values[static_cast<size_t>(known.numbers[n] - 1)] =
                found.captured(static_cast<int>(n + 1)).toStdString();
        return filledIn(QCoreApplication::translate("Reason", known.pattern).toStdString(), values);
    }
    // A reason that fits no known pattern is passed through unchanged.
    return reason;
}

QString fileErrorText(const FileError& error) {
    // The file's name and the system's reasons stay as they are.
    FileError shown = error;
    // Only the copy is altered; the caller's error keeps its untranslated reason.
    shown.reason = translatedReason(error.reason);
    return QString::fromStdString(
        shown.text([](const char* text) { return translatedMessage(text).toStdString(); }));
}

QString soundErrorText(const char* message, const std::string& reason) {
    return QString::fromStdString(
        withReason(translatedMessage(message).toUtf8().toStdString(), translatedReason(reason)));
}
