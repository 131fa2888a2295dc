#include "core/displaytext.h"

#include <QByteArray>

#include <algorithm>

namespace DisplayText {

QString FromUnit(const std::string& Bytes) {
    const int Size = int(Bytes.size());
    // Plain ASCII, by far the most common, reads the same either way.
    if (std::all_of(Bytes.begin(), Bytes.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; }))
        return QString::fromLatin1(Bytes.data(), Size);
    // Invalid sequences decode to replacement characters, which do not
    // encode back to the same bytes.
    const QString Utf8 = QString::fromUtf8(Bytes.data(), Size);
    return Utf8.toUtf8() == QByteArray::fromRawData(Bytes.data(), Size) ? Utf8
                                                                        : QString::fromLatin1(Bytes.data(), Size);
}

QString InRichText(const QString& Plain) {
    return Plain.toHtmlEscaped();
}

QString InMnemonicText(const QString& Plain) {
    QString Escaped = Plain;
    return Escaped.replace('&', "&&");
}

QString OnOneLine(const QString& Plain) {
    const auto IsBreak = [](QChar C) {
        const char16_t U = C.unicode();
        return (U >= 0x0A && U <= 0x0D) || U == 0x85 || U == 0x2028 || U == 0x2029;
    };
    if (std::none_of(Plain.begin(), Plain.end(), IsBreak))
        return Plain; // most texts: no copy
    QString Line;
    Line.reserve(Plain.size());
    for (int I = 0; I < Plain.size(); ++I) {
        if (!IsBreak(Plain[I])) {
            Line += Plain[I];
            continue;
        }
        if (Plain[I] == '\r' && I + 1 < Plain.size() && Plain[I + 1] == '\n')
            ++I; // one break
        Line += ' ';
    }
    return Line;
}

QString AsToolTip(const QString& Plain) {
    return Plain.isEmpty() ? QString() : "<qt>" + InRichText(Plain) + "</qt>";
}

} // namespace DisplayText
