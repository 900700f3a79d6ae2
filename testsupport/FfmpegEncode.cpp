#include "testsupport/FfmpegEncode.h"

#include <QProcess>

namespace qbtest {

bool ffmpegEncode(const QString& input, const QString& output, const QStringList& arguments,
                  QString* error)
{
    QProcess process;
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                     QStringLiteral("-y"),       QStringLiteral("-i"), input};
    args += arguments;
    args << output;
    process.start(QStringLiteral("ffmpeg"), args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace qbtest
