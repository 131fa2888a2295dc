/*
 * Builds the routing document from player bits with Qt's JSON writer and reads it back; every
 * malformed or out-of-range input comes back as 0.
 */
#include "core/audiorouting.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace AudioRouting {

namespace {
const QString AudioCfgKey = QStringLiteral("AudioCfg");
}

const char* const SinkOptionsKey = "kona";

std::string Write(uint32_t PlayerBits) {
    // Widened to qint64 so bits above 0x7FFFFFFF stay positive; Read then returns 0 for them,
    // since 2147483648 exceeds the int32 range.
    const QJsonObject Object{{AudioCfgKey, static_cast<qint64>(PlayerBits)}};
    return QJsonDocument(Object).toJson(QJsonDocument::Indented).toStdString();
}

int32_t Read(const std::string& Document) {
    // fromRawData takes an int length, so a larger text is refused rather than cut short.
    if (Document.size() > size_t(std::numeric_limits<int>::max()))
        return 0;
    QJsonParseError Error{};
    const QJsonDocument Parsed =
        QJsonDocument::fromJson(QByteArray::fromRawData(Document.data(), int(Document.size())), &Error);
    if (Error.error != QJsonParseError::NoError || !Parsed.isObject())
        return 0;
    const QJsonValue Value = Parsed.object().value(AudioCfgKey);
    if (!Value.isDouble())
        return 0;
    const double Number = Value.toDouble();
    if (std::floor(Number) != Number || Number < std::numeric_limits<int32_t>::min() ||
        Number > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(Number);
}

} // namespace AudioRouting
