#include "didiro/DidiroConstants.h"

#include <cstdint>
#include <mutex>

namespace DidiroConstants {

const QString LayerViewModeDynamic = QStringLiteral("Dynamic");
const QString LayerViewMode2Decks = QStringLiteral("2 Decks");
const QString LayerViewMode4Decks = QStringLiteral("4 Decks");
const QString RecordingsFolderName = QStringLiteral("Sessions");
const QString RecordingFileSuffix = QStringLiteral(".wav");
const QString ZeroRecordingTime = QStringLiteral("00:00:00");
const QString EmptyPadColor = QStringLiteral("transparent");
const QString DefaultSliceColor = QStringLiteral("#FFFFFF");
const QString ITunesLibraryFileName = QStringLiteral("iTunes Music Library.xml");
const QString ITunesLibraryFileNameAlternative = QStringLiteral("iTunes Library.xml");

namespace {

std::mutex& registrationMutex()
{
    static std::mutex mutex;
    return mutex;
}

QStringList& registrations()
{
    static QStringList list;
    return list;
}

} // namespace

QString withRecordingSuffix(const QString& name)
{
    return name.endsWith(RecordingFileSuffix, Qt::CaseSensitive) ? name
                                                                 : name + RecordingFileSuffix;
}

void addDoubleRegistration(const QString& entry)
{
    std::lock_guard<std::mutex> lock(registrationMutex());
    registrations().append(entry);
}

void removeDoubleRegistration(const QString& entry)
{
    std::lock_guard<std::mutex> lock(registrationMutex());
    registrations().removeAll(entry);
}

QStringList doubleRegistrations()
{
    std::lock_guard<std::mutex> lock(registrationMutex());
    return registrations();
}

std::string makeIndexedName(const std::string& text, int index)
{
    return text + std::to_string(uint32_t(index) + 1u);
}

} // namespace DidiroConstants
