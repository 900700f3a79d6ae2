#include "devices/DeviceControlPrograms.h"

#include "platform/PlatformPaths.h"
#include "tables/LoggingCategories.h"

#include <QFileInfo>
#include <QProcess>

#include <mutex>

namespace {

std::mutex& programPathMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& programPathSlot(DeviceControlPrograms::Program program)
{
    static QString paths[3];
    return paths[int(program)];
}

const char* programName(DeviceControlPrograms::Program program)
{
    switch (program) {
    case DeviceControlPrograms::DfuUtil: return "dfu-util";
    case DeviceControlPrograms::FwPrintenv: return "fw_printenv";
    case DeviceControlPrograms::FwSetenv: return "fw_setenv";
    }
    return "";
}

} // namespace

QString DeviceControlPrograms::path(Program program)
{
    {
        std::lock_guard<std::mutex> lock(programPathMutex());
        const QString set = programPathSlot(program);
        if (!set.isEmpty())
            return set;
    }
    return platform::PlatformPaths::map(QStringLiteral("/usr/bin/") +
                                        QLatin1String(programName(program)));
}

void DeviceControlPrograms::setPath(Program program, const QString& path)
{
    std::lock_guard<std::mutex> lock(programPathMutex());
    programPathSlot(program) = path;
}

bool DeviceControlPrograms::run(Program program, const QStringList& arguments, int timeoutMs,
                                QByteArray* output)
{
    const QString executable = path(program);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(executable, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) {
        // A platform without the tool (a desktop) is no fault.
        if (process.error() == QProcess::FailedToStart && !QFileInfo::exists(executable))
            qCInfo(lcMidiDeviceControl).noquote() << executable << "is not installed";
        else
            qCWarning(lcMidiDeviceControl).noquote()
                << "Could not run" << executable << ":" << process.errorString();
        return false;
    }
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(-1);
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (!finished) {
        qCWarning(lcMidiDeviceControl).noquote()
            << executable << "did not end within" << timeoutMs << "ms and was stopped";
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qCWarning(lcMidiDeviceControl).noquote()
            << executable << "failed with exit code" << process.exitCode();
        return false;
    }
    return true;
}

QString readDeviceSerialNumber()
{
    QByteArray output;
    DeviceControlPrograms::run(DeviceControlPrograms::FwPrintenv, {QStringLiteral("serial#")},
                               DeviceControlPrograms::kTimeoutMs, &output);
    const int equals = output.lastIndexOf('=');
    if (equals < 0)
        return QString();
    QString serial = QString::fromLatin1(output.mid(equals + 1));
    serial.remove(QLatin1Char('\n'));
    return serial;
}
