#include "AnalysisRequest.h"

#include <QTextCodec>

#include <cstring>

namespace {

int32_t littleEndianInt32(const char* bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(bytes[i])) << (8 * i);
    return int32_t(value);
}

bool refuse(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool AnalysisRequest::parse(const QByteArray& payload, AnalysisRequest& request, QString* error)
{
    constexpr int optionBytes = int(sizeof(AnalysisOptions));
    if (payload.size() <= optionBytes)
        return refuse(
            error, QStringLiteral("start payload of %1 bytes holds no path").arg(payload.size()));
    const char* bytes = payload.constData();
    AnalysisOptions options;
    options.minimumTempo = littleEndianInt32(bytes);
    options.maximumTempo = littleEndianInt32(bytes + 4);
    options.keyDetection = uint8_t(bytes[8]);
    options.keepExistingKey = uint8_t(bytes[9]);
    options.force = uint8_t(bytes[10]);
    options.reserved = uint8_t(bytes[11]);
    if (options.minimumTempo <= 0 || options.maximumTempo < options.minimumTempo ||
        options.maximumTempo > 1000)
        return refuse(error, QStringLiteral("tempo range %1 to %2 is not usable")
                                 .arg(options.minimumTempo)
                                 .arg(options.maximumTempo));
    if (options.keyDetection > 1 || options.keepExistingKey > 1 || options.force > 1)
        return refuse(error, QStringLiteral("option flags are not 0 or 1"));
    const QByteArray pathBytes = payload.mid(optionBytes);
    if (pathBytes.contains('\0'))
        return refuse(error, QStringLiteral("the path holds a NUL byte"));
    QTextCodec::ConverterState state;
    const QString path = QTextCodec::codecForName("UTF-8")->toUnicode(pathBytes.constData(),
                                                                      pathBytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return refuse(error, QStringLiteral("the path is not valid UTF-8"));
    request.options = options;
    request.path = path;
    return true;
}
