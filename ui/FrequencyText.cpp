// SPDX-License-Identifier: MIT
#include "FrequencyText.h"

#include <QCoreApplication>

#include "DecimalDigits.h"
#include "ExactPitch.h"
#include "SliderScales.h"

QString frequencyReadoutText(float frequencyHz) {
    return QString::asprintf("%.2f Hz", double(frequencyHz));
}

// Empty when nothing needs saying, so that frequencyReading() can append the result
// unconditionally.
QString soundingNote(float frequencyHz, bool exactPitch) {
    const double sounding = soundingFrequency(pitchFor(exactPitch), frequencyHz);
    const double set = frequencyHz;
    // A float converts to double exactly, so this equality is not blurred by the widening.
    if (sounding == set || sounding == 0.0)
        return QString();
    // With whole hertz the two differ by at least 1 / 44100 Hz, which five decimals show.
    int decimals = 2;
    // Both numbers are printed alike until their texts part: 13 Hz gives 13.00 twice at two
    // decimals, then 13.001 against 13.000, and the loop stops at three.
    while (decimals < 5 && QString::asprintf("%.*f", decimals, sounding) ==
                               QString::asprintf("%.*f", decimals, set))
        ++decimals;
    return QCoreApplication::translate("FrequencyText", ", sounds at %1 Hz")
        .arg(QString::asprintf("%.*f", decimals, sounding));
}

QString frequencyReading(float frequencyHz, bool exactPitch) {
    return frequencyReadoutText(frequencyHz) + soundingNote(frequencyHz, exactPitch);
}

std::optional<int> typedFrequency(const QString& text) {
    const std::optional<uint64_t> hertz = parseDecimalDigits(text.trimmed().toStdString());
    // The range is checked on the 64-bit value, so a large number is refused before the cast to
    // int could change it.
    if (!hertz || *hertz < uint64_t{FrequencyScale::lowestHertz} ||
        *hertz > uint64_t{FrequencyScale::highestHertz})
        return std::nullopt;
    return static_cast<int>(*hertz);
}

QString frequencyRefusedText() {
    // The limits are written out in the sentence, while typedFrequency() takes them from
    // FrequencyScale: a change of range must touch both.
    return QCoreApplication::translate("FrequencyText",
                                       "Sorry frequency must be between 1 and 5000 Hz.");
}
