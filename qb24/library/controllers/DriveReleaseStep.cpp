#include "library/controllers/DriveReleaseStep.h"

#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <thread>

DriveReleaseStep::DriveReleaseStep(StateMap* stateMap, int numberOfDecks, Owner owner,
                                   std::chrono::milliseconds settleTime)
    : m_stateMap(stateMap), m_numberOfDecks(numberOfDecks), m_owner(std::move(owner)),
      m_settleTime(settleTime)
{}

bool DriveReleaseStep::isOnDrive(const QString& path, const QString& drivePath)
{
    if (path.isEmpty() || drivePath.isEmpty() || !path.startsWith(drivePath, Qt::CaseSensitive))
        return false;
    // "/media/USB" holds "/media/USB/a.mp3" but not "/media/USB2/a.mp3".
    return path.size() == drivePath.size() || drivePath.endsWith(QLatin1Char('/')) ||
           path.at(drivePath.size()) == QLatin1Char('/');
}

void DriveReleaseStep::trigger(const QString& path) const
{
    zul::refptr<Property> property(m_stateMap->getProperty(path.toStdString()));
    if (!property)
        return;
    if (zul::refptr<TwoStateTranslator> action = property->translatorAs<TwoStateTranslator>())
        action->setState(true);
}

void DriveReleaseStep::trigger(const char* path) const
{
    trigger(QString::fromUtf8(path));
}

int DriveReleaseStep::run(const QString& drivePath) const
{
    if (!m_owner.driveUsageFlags || !m_stateMap)
        return 0;
    const int flags = m_owner.driveUsageFlags(drivePath);

    if (flags & UsedByAnalysis)
        trigger("/Client/Librarian/Analyzer/StopAnalysis");

    if ((flags & UsedByLoadedTrack) && !drivePath.isEmpty()) {
        for (int deck = 1; deck <= m_numberOfDecks; ++deck) {
            zul::refptr<Property> name(m_stateMap->getProperty(
                QStringLiteral("/Didiro/Deck%1/Track/TrackName").arg(deck).toStdString()));
            zul::refptr<StringTranslator> text =
                name ? name->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
            if (text && isOnDrive(text->string(), drivePath))
                trigger(QStringLiteral("/Didiro/Deck%1/Unload").arg(deck));
        }
        if (m_owner.zoneOutTrackPath && m_owner.unloadZoneOut &&
            isOnDrive(m_owner.zoneOutTrackPath(), drivePath))
            m_owner.unloadZoneOut();
    }

    if ((flags & UsedByJobs) && m_owner.abortJobsOfDevice) {
        m_owner.abortJobsOfDevice(drivePath);
        m_owner.abortJobsOfDevice(QString::fromLatin1(kAllDrives));
    }

    if (flags & UsedByRecorder)
        trigger("/Didiro/Mixer/Main/Recorder/Abort");

    if (m_settleTime.count() > 0)
        std::this_thread::sleep_for(m_settleTime);
    return 1;
}
