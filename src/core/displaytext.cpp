#include "core/displaytext.h"

#include <QByteArray>
#include <QRegularExpression>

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

QString OneLine(const QString& Plain) {
    static const QRegularExpression LineBreaks(QStringLiteral("[\\n\\r\\v\\f\\x{0085}\\x{2028}\\x{2029}]+"));
    QString Line = Plain;
    return Line.replace(LineBreaks, QStringLiteral(" "));
}

QString AsToolTip(const QString& Plain) {
    return Plain.isEmpty() ? QString() : "<qt>" + InRichText(Plain) + "</qt>";
}

} // namespace DisplayText
