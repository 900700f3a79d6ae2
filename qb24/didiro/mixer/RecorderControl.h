// RecorderControl: the mix recorder's node "Recorder" under the main channel's node. Chooses the
// folder and name of each recording ("Sessions/Session-NNNN.wav" on the chosen drive, or the
// temporary folder on a desktop unit), starts, stops, saves under the user's name, discards and
// aborts recordings, watches the destination's free space, collects the recorder's part files and
// turns the recorder's errors into messages for the user. Its operations come from the recording
// view's worker thread, the idle thread and whichever thread sets "On", "Abort" or the drive
// choice; one recursive lock of the control keeps them from overlapping. The recorder's signals
// arrive queued on the control's (idle) thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QFileInfo>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class ChannelRecorder;
class SimpleFilter;
class StateMap;

class RecorderControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    // Free-space thresholds of the destination drive.
    static constexpr uint64_t kWarningSpace = 524288000ull;  // 500 MiB
    static constexpr uint64_t kCriticalSpace = 104857600ull; // 100 MiB

    // Creates the properties under the parent's path + "/Recorder" (the caller adds the node to
    // its parent) and connects to the recorder.
    RecorderControl(zul::INode* parent, StateMap* map, ChannelRecorder* recorder);
    ~RecorderControl() override;

    // ---- Operations of the recording view
    // ---------------------------------------------------------
    bool isRecordingDeviceChosen() const;
    // Entries of the destination list (the no-drive entry included); 0 without the list.
    int recordingDeviceCount() const;
    // The destination list back to its no-drive entry, the file name emptied and the recording
    // counters zeroed.
    void resetDestination();
    // With exactly one drive besides the no-drive entry: chooses it (or checks the space of the
    // chosen one) and answers true; false otherwise.
    bool selectSingleRecordingDevice();
    void startRecording();
    // Renames the stopped recording and its parts to the name in "FileName", then resets.
    void saveRecording();
    void discardRecording(bool removeFiles);
    void resetRecording() { discardRecording(false); }
    void checkFreeSpace();
    // Steps of checkFreeSpace once the available bytes are known.
    void applyAvailableSpace(uint64_t available);
    void updateActive();
    // Stops the recorder with changes of "On" refused meanwhile, then updates "Active".
    void stopRecorderGuarded();
    // The message of the last failure, emptied by the call.
    QString takeErrorMessage();
    QString errorMessage() const;

    // Desktop mode: asks for the path to save a recording under (given the suggested path); an
    // empty answer counts as cancelled. Without a chooser the recording keeps its generated name.
    void setSaveFileChooser(std::function<QString(const QString&)> chooser);

    bool isPlayerMode() const { return m_playerMode; }
    ChannelRecorder* recorder() const { return m_recorder.get(); }
    QFileInfo currentFile() const;
    QStringList partFiles() const;
    QString spacePath() const;
    uint64_t availableBytes() const;

    // ---- Property::Observer
    // -------------------------------------------------------------------------
    void stateChanged(Property* property) override;

signals:
    void recordingFailed();
    void recordingDevicesChanged();

public slots:
    void onRecordSplit(QString newPartFileName);
    void onRecorderError(int errorNumber);

private:
    void onAboutToQuit();
    void takePartFilesFromRecorder();
    QString chosenDevice() const;
    void setString(const zul::refptr<Property>& property, const QString& text);
    void setFlag(const zul::refptr<Property>& property, bool on);
    bool flag(const zul::refptr<Property>& property) const;

    mutable QRecursiveMutex m_controlLock;
    zul::refptr<ChannelRecorder> m_recorder;
    zul::refptr<Property> m_on;
    zul::refptr<Property> m_recordTime;
    zul::refptr<Property> m_recordTimeDecimals;
    zul::refptr<Property> m_warningDiskSpace;
    zul::refptr<Property> m_criticalDiskSpace;
    zul::refptr<Property> m_fileName;
    zul::refptr<Property> m_active;
    zul::refptr<Property> m_abort;
    zul::refptr<Property> m_blockedByStreaming;
    zul::refptr<Property> m_decksBlockedByStreaming;
    zul::refptr<Property> m_recordingDevices;
    QString m_errorMessage;
    QFileInfo m_currentFile;
    // Folders of a recording are removed up to, not including, this folder.
    QString m_destinationRoot;
    QString m_spacePath;
    QStringList m_partFiles;
    uint64_t m_capacity = 0;
    uint64_t m_freeBytes = 0;
    uint64_t m_availableBytes = 0;
    zul::refptr<SimpleFilter> m_onFilter;
    bool m_playerMode = false;
    std::function<QString(const QString&)> m_saveFileChooser;
};
