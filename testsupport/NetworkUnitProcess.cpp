#include "testsupport/NetworkUnitProcess.h"

#include "testsupport/GeneratedMusic.h"
#include "testsupport/NetworkNamespacePair.h"
#include "testsupport/WavFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cmath>

namespace qbtest {

NetworkUnitProcess::NetworkUnitProcess(const QString& program, const NetworkNamespacePair& pair,
                                       int side, const QString& jackServer, int timeoutMs)
    : m_player(timeoutMs)
{
    QProcessEnvironment env = PlayerProcess::environment(
        m_root.path(), jackServer.isEmpty() ? QStringLiteral("qbtest-absent-") +
                                                  QUuid::createUuid().toString(QUuid::Id128)
                                            : jackServer);
    env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    env.remove(QStringLiteral("QB24_NETWORK_OFF"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("zul.brellix.info=true\nzul.brellix.network.info=true"));
    m_started =
        m_player.start(QStringLiteral("ip"),
                       {QStringLiteral("netns"), QStringLiteral("exec"), pair.name(side), program},
                       env) &&
        m_player.waitForLog(QStringLiteral("Start-up complete"));
}

QString NetworkUnitProcess::text(const QString& path)
{
    return QJsonDocument::fromJson(m_player.get(path).toUtf8())
        .object()
        .value(QStringLiteral("string"))
        .toString();
}

double NetworkUnitProcess::number(const QString& path)
{
    return QJsonDocument::fromJson(m_player.get(path).toUtf8())
        .object()
        .value(QStringLiteral("value"))
        .toDouble(std::nan(""));
}

bool NetworkUnitProcess::isOn(const QString& path)
{
    return m_player.get(path).contains(QStringLiteral("\"state\":true"));
}

bool NetworkUnitProcess::set(const QString& path, const QString& json)
{
    return m_player.set(path, json);
}

bool NetworkUnitProcess::setOn(const QString& path, bool on)
{
    return set(path, on ? QStringLiteral("{\"state\":true}") : QStringLiteral("{\"state\":false}"));
}

bool NetworkUnitProcess::press(const QString& path)
{
    return setOn(path, true) && setOn(path, false);
}

bool NetworkUnitProcess::loadClicks(double bpm, double offsetSeconds, int rate, double seconds)
{
    DrumTrack track;
    track.groove = Groove::Clicks;
    track.bpm = bpm;
    track.seconds = seconds;
    track.sampleRate = rate;
    track.offsetSeconds = offsetSeconds;
    const QString file = m_root.filePath(QStringLiteral("clicks.wav"));
    return WavFile::write(file, makeDrums(track)) &&
           set(QStringLiteral("/Didiro/Deck1/Track/TrackName"),
               QStringLiteral("{\"string\":\"%1\"}").arg(file)) &&
           m_player.waitForValue(QStringLiteral("/Didiro/Deck1/Track/SongAnalyzed"),
                                 QStringLiteral("\"state\":true"),
                                 QStringLiteral("/Didiro/Deck1/Track/SongLoadingFailed")) &&
           setOn(QStringLiteral("/Didiro/Deck1/Track/KeyLock"), false);
}

} // namespace qbtest
