#include "didiro/mixer/RecorderControl.h"

#include "didiro/mixer/ChannelRecorder.h"
#include "didiro/SafeFileNames.h"
#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/SimpleFilter.h"
#include "statemap/tree/StateMap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

namespace {

const char* const kRecordingDevicesPath = "/Client/Librarian/DevicesController/RecordingDevices";

bool configurationFlag(StateMap* map, const char* path)
{
    return map && map->getValue(path).toBool();
}

bool ignoredControllerChange(Property* property)
{
    zul::refptr<Translator> translator = property->translator();
    auto* external = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    return external && external->lastChangeType() > 4;
}

} // namespace

RecorderControl::RecorderControl(zul::INode* parent, StateMap* map, ChannelRecorder* recorder)
    : QObject(nullptr), RefcountedStateNode(parent, "Recorder", map), m_recorder(recorder)
{
    m_playerMode = configurationFlag(map, "/Configuration/Player") ||
                   configurationFlag(map, "/Configuration/Console");

    m_on = createProperty("On", State::makeTwoState(false, false, "Off", "On", true), Observe);
    m_recordTime = createProperty("RecordTime", State::makeString("00:00:00"), 0);
    m_recordTimeDecimals =
        createProperty("RecordTimeDecimals", State::createIntegerWithValue(0, 0, 9), 0);
    m_warningDiskSpace =
        createProperty("WarningDiskSpace", State::makeTwoState(false, false, "No", "Yes", true), 0);
    m_criticalDiskSpace = createProperty("CriticalDiskSpace",
                                         State::makeTwoState(false, false, "No", "Yes", true), 0);
    m_fileName = createProperty("FileName", State::createEmptyString(), 0);
    m_active =
        createProperty("Active", State::makeTwoState(false, false, "Inactive", "Active", true), 0);
    m_abort = createProperty("Abort", State::makeActionTrigger("Abort", "Do not abort"), Observe);
    m_blockedByStreaming = createProperty("BlockedByStreaming",
                                          State::makeTwoState(false, false, "No", "Yes", true), 0);
    m_decksBlockedByStreaming =
        createProperty("DecksBlockedByStreaming", State::createEmptyString(), 0);

    m_onFilter = new SimpleFilter(true);
    if (m_on)
        m_on->addFilter(m_onFilter.get());

    if (m_playerMode && map) {
        m_recordingDevices = zul::refptr<Property>(map->getProperty(kRecordingDevicesPath));
        if (m_recordingDevices)
            m_recordingDevices->addObserver(this);
    }

    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &RecorderControl::onAboutToQuit);
    if (m_recorder) {
        connect(m_recorder.get(), &ChannelRecorder::recordSplit, this,
                &RecorderControl::onRecordSplit);
        connect(m_recorder.get(), &ChannelRecorder::error, this, &RecorderControl::onRecorderError);
    }
}

RecorderControl::~RecorderControl()
{
    if (m_on && m_onFilter)
        m_on->removeFilter(m_onFilter.get());
    if (m_recordingDevices)
        m_recordingDevices->removeObserver(this);
}

// ---- Small helpers
// --------------------------------------------------------------------------------

void RecorderControl::setString(const zul::refptr<Property>& property, const QString& text)
{
    if (!property)
        return;
    if (zul::refptr<StringTranslator> t = property->translatorAs<StringTranslator>())
        t->setString(text);
}

void RecorderControl::setFlag(const zul::refptr<Property>& property, bool on)
{
    if (!property)
        return;
    if (zul::refptr<TwoStateTranslator> t = property->translatorAs<TwoStateTranslator>()) {
        if (t->state() != on)
            t->setState(on);
    }
}

bool RecorderControl::flag(const zul::refptr<Property>& property) const
{
    if (!property)
        return false;
    zul::refptr<TwoStateTranslator> t = property->translatorAs<TwoStateTranslator>();
    return t && t->state();
}

QString RecorderControl::chosenDevice() const
{
    if (!m_recordingDevices)
        return QString();
    zul::refptr<StringListTranslator> list =
        m_recordingDevices->translatorAs<StringListTranslator>();
    if (!list || list->index() <= 0)
        return QString();
    return list->string();
}

QString RecorderControl::errorMessage() const
{
    QMutexLocker locker(&m_controlLock);
    return m_errorMessage;
}

QString RecorderControl::takeErrorMessage()
{
    QMutexLocker locker(&m_controlLock);
    QString message = m_errorMessage;
    m_errorMessage.clear();
    return message;
}

void RecorderControl::setSaveFileChooser(std::function<QString(const QString&)> chooser)
{
    QMutexLocker locker(&m_controlLock);
    m_saveFileChooser = std::move(chooser);
}

QFileInfo RecorderControl::currentFile() const
{
    QMutexLocker locker(&m_controlLock);
    return m_currentFile;
}

QStringList RecorderControl::partFiles() const
{
    QMutexLocker locker(&m_controlLock);
    return m_partFiles;
}

QString RecorderControl::spacePath() const
{
    QMutexLocker locker(&m_controlLock);
    return m_spacePath;
}

uint64_t RecorderControl::availableBytes() const
{
    QMutexLocker locker(&m_controlLock);
    return m_availableBytes;
}

// ---- Operations
// ------------------------------------------------------------------------------------

bool RecorderControl::isRecordingDeviceChosen() const
{
    QMutexLocker locker(&m_controlLock);
    if (!m_recordingDevices)
        return false;
    zul::refptr<StringListTranslator> list =
        m_recordingDevices->translatorAs<StringListTranslator>();
    return list && list->index() != 0;
}

int RecorderControl::recordingDeviceCount() const
{
    QMutexLocker locker(&m_controlLock);
    if (!m_recordingDevices)
        return 0;
    zul::refptr<StringListTranslator> list =
        m_recordingDevices->translatorAs<StringListTranslator>();
    return list ? list->numEntries() : 0;
}

void RecorderControl::resetDestination()
{
    QMutexLocker locker(&m_controlLock);
    if (m_recordingDevices) {
        if (zul::refptr<StringListTranslator> list =
                m_recordingDevices->translatorAs<StringListTranslator>()) {
            if (list->index() != 0)
                list->setIndex(0);
        }
    }
    setString(m_fileName, QString());
    setString(m_recordTime, QStringLiteral("00:00:00"));
    if (m_recordTimeDecimals) {
        if (zul::refptr<IntegerTranslator> t =
                m_recordTimeDecimals->translatorAs<IntegerTranslator>())
            t->setUnnormalized(0);
    }
    if (m_recorder)
        m_recorder->resetRecordedFrames();
}

bool RecorderControl::selectSingleRecordingDevice()
{
    QMutexLocker locker(&m_controlLock);
    if (!m_recordingDevices)
        return false;
    zul::refptr<StringListTranslator> list =
        m_recordingDevices->translatorAs<StringListTranslator>();
    if (!list || list->numEntries() != 2)
        return false;
    if (list->index() != 0)
        checkFreeSpace();
    else
        list->setIndex(1);
    return true;
}

void RecorderControl::startRecording()
{
    QMutexLocker locker(&m_controlLock);
    if (!m_recorder || m_recorder->state() == ChannelRecorder::Recording)
        return;

    QFileInfo file;
    if (m_playerMode) {
        const QString device = chosenDevice();
        // The drive's path comes from a property: only a plain absolute path is used.
        if (device.isEmpty() || !SafeFileNames::isSafeDirectoryPath(device)) {
            m_errorMessage =
                QStringLiteral("Unable to create destination directory on the selected device");
            return;
        }
        m_destinationRoot = QDir::cleanPath(device);
        const QDir folder(QDir(m_destinationRoot).filePath(QStringLiteral("Sessions")));
        file = SafeFileNames::makeUniqueFileName(
            QFileInfo(folder.filePath(QStringLiteral("Session.wav"))), 4, QLatin1Char('-'));
    } else {
        m_spacePath = QDir(QDir::tempPath()).absolutePath();
        m_destinationRoot = m_spacePath;
        const QString name =
            QStringLiteral("Session_") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
            QStringLiteral(".wav");
        // Two recordings in the same second must not share (and truncate) one file.
        file = SafeFileNames::makeUniqueFileName(QFileInfo(QDir(m_spacePath).filePath(name)), 0,
                                                 QLatin1Char('_'));
    }

    if (!QDir().mkpath(file.absolutePath())) {
        m_errorMessage =
            QStringLiteral("Unable to create destination directory on the selected device");
        return;
    }

    bool started = false;
    {
        QMutexLocker recorderLocker(&m_recorder->lock());
        if (m_recorder->state() == ChannelRecorder::Closed)
            started = m_recorder->startRecording(file.absoluteFilePath());
    }
    if (!started) {
        m_errorMessage =
            QStringLiteral("Unable to start recording; could not open file for writing.");
        return;
    }
    m_currentFile = file;
    m_partFiles.clear();
    setString(m_fileName, file.fileName());
    updateActive();
}

void RecorderControl::saveRecording()
{
    QMutexLocker locker(&m_controlLock);
    if (m_currentFile.filePath().isEmpty()) {
        resetRecording();
        return;
    }
    takePartFilesFromRecorder();
    const QString oldFolder = m_currentFile.absolutePath();
    QString name;
    if (m_fileName) {
        if (zul::refptr<StringTranslator> t = m_fileName->translatorAs<StringTranslator>())
            name = t->string();
    }

    QFileInfo target = m_currentFile;
    QStringList texts;
    if (m_playerMode) {
        if (!name.isEmpty() && isRecordingDeviceChosen()) {
            if (!name.endsWith(QLatin1String(".wav")))
                name += QStringLiteral(".wav");
            // The name is typed by the user: it has to stay a file name in the recording's folder.
            if (name == m_currentFile.fileName()) {
                // The generated name unchanged: nothing to rename.
            } else if (SafeFileNames::isPlainFileName(name)) {
                target = SafeFileNames::makeUniqueFileName(
                    QFileInfo(QDir(oldFolder).filePath(name)), 0, QLatin1Char('_'));
            } else {
                texts
                    << QStringLiteral(
                           "\"%1\" is not a valid file name; the recording keeps the name \"%2\".")
                           .arg(name, m_currentFile.fileName());
            }
        }
    } else if (m_saveFileChooser) {
        QString chosen = m_saveFileChooser(QDir(QDir::homePath()).filePath(name));
        if (chosen.isEmpty()) {
            discardRecording(true);
            return;
        }
        if (!chosen.endsWith(QLatin1String(".wav")))
            chosen += QStringLiteral(".wav");
        target = QFileInfo(chosen);
    }

    const QString newFolder = target.absolutePath();
    const QString newBase = target.completeBaseName();
    texts << SafeFileNames::moveFile(target.absoluteFilePath(), m_currentFile.absoluteFilePath());
    static const QRegularExpression partPrefix(QStringLiteral("^.+(?=\\.part\\d+\\.wav$)"));
    for (const QString& entry : qAsConst(m_partFiles)) {
        QString newPart = entry;
        newPart.replace(partPrefix, newBase);
        texts << SafeFileNames::moveFile(QDir(newFolder).filePath(newPart),
                                         QDir(oldFolder).filePath(entry));
    }
    texts.removeAll(QString());
    if (!texts.isEmpty())
        m_errorMessage = texts.join(QLatin1Char('\n'));
    resetRecording();
}

void RecorderControl::discardRecording(bool removeFiles)
{
    QMutexLocker locker(&m_controlLock);
    if (!m_currentFile.filePath().isEmpty()) {
        const QString folder = m_currentFile.absolutePath();
        takePartFilesFromRecorder();
        if (removeFiles) {
            for (const QString& entry : qAsConst(m_partFiles))
                QFile::remove(QDir(folder).filePath(entry));
            QFile::remove(m_currentFile.absoluteFilePath());
        }
        // Empty folders of the recording go, up to (not including) the destination's root.
        QDir dir(folder);
        while (!m_destinationRoot.isEmpty() &&
               SafeFileNames::isInside(m_destinationRoot, dir.absolutePath()) &&
               QDir::cleanPath(dir.absolutePath()) != QDir::cleanPath(m_destinationRoot)) {
            const QString path = dir.absolutePath();
            if (!dir.cdUp() || !dir.rmdir(path))
                break;
        }
    }
    setString(m_recordTime, QStringLiteral("00:00:00"));
    if (m_recordTimeDecimals) {
        if (zul::refptr<IntegerTranslator> t =
                m_recordTimeDecimals->translatorAs<IntegerTranslator>())
            t->setUnnormalized(0);
    }
    setString(m_fileName, QString());
    m_currentFile = QFileInfo();
    m_partFiles.clear();
    if (!m_playerMode) {
        m_spacePath.clear();
        m_capacity = m_freeBytes = m_availableBytes = 0;
    }
}

void RecorderControl::checkFreeSpace()
{
    QMutexLocker locker(&m_controlLock);
    struct statvfs info;
    const QByteArray path = QFile::encodeName(m_spacePath);
    if (m_spacePath.isEmpty() || statvfs(path.constData(), &info) != 0) {
        const int code = m_spacePath.isEmpty() ? ENOENT : errno;
        m_capacity = m_freeBytes = m_availableBytes = 0;
        qCWarning(lcStatemap).noquote() << "system"
                                        << "- Error [" << code << "]: " << std::strerror(code);
        return;
    }
    m_capacity = uint64_t(info.f_blocks) * info.f_frsize;
    m_freeBytes = uint64_t(info.f_bfree) * info.f_frsize;
    m_availableBytes = uint64_t(info.f_bavail) * info.f_frsize;
    if (info.f_bavail == fsblkcnt_t(-1)) {
        qCWarning(lcStatemap) << "`_spaceInfo.available` cannot be determined.";
        return;
    }
    applyAvailableSpace(m_availableBytes);
}

void RecorderControl::applyAvailableSpace(uint64_t available)
{
    QMutexLocker locker(&m_controlLock);
    if (available >= kWarningSpace) {
        setFlag(m_warningDiskSpace, false);
        setFlag(m_criticalDiskSpace, false);
        return;
    }
    if (available >= kCriticalSpace) {
        setFlag(m_warningDiskSpace, true);
        setFlag(m_criticalDiskSpace, false);
        return;
    }
    const int state = m_recorder ? m_recorder->state() : ChannelRecorder::Closed;
    if (state != ChannelRecorder::Closed) {
        if (flag(m_criticalDiskSpace))
            return;
        QString name;
        if (zul::refptr<StringTranslator> t = m_fileName
                                                  ? m_fileName->translatorAs<StringTranslator>()
                                                  : zul::refptr<StringTranslator>())
            name = t->string();
        m_recorder->stop();
        updateActive();
        m_errorMessage =
            QStringLiteral("Recording has stopped because destination drive is low on space. "
                           "Recording saved as \"%1\".")
                .arg(name);
        setFlag(m_criticalDiskSpace, true);
        resetRecording();
        emit recordingFailed();
        return;
    }
    m_errorMessage = QStringLiteral(
        "There is not enough space on this device to record. Please choose another destination.");
}

void RecorderControl::updateActive()
{
    const bool active = m_recorder && m_recorder->state() != ChannelRecorder::Closed;
    setFlag(m_active, active);
}

void RecorderControl::stopRecorderGuarded()
{
    QMutexLocker locker(&m_controlLock);
    if (!m_recorder)
        return;
    m_onFilter->setAnswer(false);
    m_recorder->stop();
    updateActive();
    m_onFilter->setAnswer(true);
}

// ---- Reactions
// ---------------------------------------------------------------------------------------

void RecorderControl::stateChanged(Property* property)
{
    if (!property || ignoredControllerChange(property))
        return;
    QMutexLocker locker(&m_controlLock);
    if (property == m_on.get()) {
        if (!m_recorder)
            return;
        const bool recording = m_recorder->state() == ChannelRecorder::Recording;
        const bool wanted = flag(m_on);
        if (recording == wanted)
            return;
        if (!recording) {
            startRecording();
        } else {
            m_onFilter->setAnswer(false);
            m_recorder->stop();
            saveRecording();
            updateActive();
            m_onFilter->setAnswer(true);
        }
    } else if (property == m_recordingDevices.get()) {
        const QString device = chosenDevice();
        if (!device.isEmpty()) {
            m_spacePath = QDir::fromNativeSeparators(device);
            emit recordingDevicesChanged();
        } else if (m_recorder && m_recorder->state() == ChannelRecorder::Open) {
            onRecorderError(ChannelRecorder::WriteFailed);
        } else {
            emit recordingDevicesChanged();
        }
    } else if (property == m_abort.get()) {
        if (!flag(m_abort))
            return;
        if (m_recorder && m_recorder->state() != ChannelRecorder::Closed)
            stopRecorderGuarded();
        resetRecording();
        setFlag(m_abort, false);
    }
}

void RecorderControl::onRecordSplit(QString newPartFileName)
{
    QMutexLocker locker(&m_controlLock);
    // A split reported after the recording ended belongs to no recording of this control.
    if (!m_currentFile.filePath().isEmpty() && !m_partFiles.contains(newPartFileName))
        m_partFiles << newPartFileName;
}

void RecorderControl::takePartFilesFromRecorder()
{
    // The recorder's own list also holds parts whose queued signal has not arrived yet.
    if (!m_recorder || m_currentFile.filePath().isEmpty())
        return;
    for (const QString& name : m_recorder->partFileNames()) {
        if (!m_partFiles.contains(name))
            m_partFiles << name;
    }
}

void RecorderControl::onRecorderError(int errorNumber)
{
    QMutexLocker locker(&m_controlLock);
    if (errorNumber == ChannelRecorder::DriveTooSlow)
        m_errorMessage = QStringLiteral("Recording was stopped because drive speed is too slow to "
                                        "record. Please record to another drive.");
    else if (errorNumber == ChannelRecorder::WriteFailed)
        m_errorMessage = QStringLiteral("Error when writing to device.");
    if (m_recorder && m_recorder->state() != ChannelRecorder::Closed)
        stopRecorderGuarded();
    resetRecording();
    emit recordingFailed();
}

void RecorderControl::onAboutToQuit()
{
    QMutexLocker locker(&m_controlLock);
    if (!m_recorder || m_recorder->state() == ChannelRecorder::Closed)
        return;
    stopRecorderGuarded();
    saveRecording();
    updateActive();
}
