// zulAutoUpdater: the software update check. Built so far: taking the update description from a
// local file (a drive's "version" file): checkForUpdates(path) reads the file on Qt's global
// thread pool and hands its bytes back to onReadXMLFromFileFinished on the updater's thread,
// which passes a non-empty text on as the description to parse. The updater lives on one thread
// (the GUI's); readXMLFromFile touches none of its state and runs on the pool.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class zulAutoUpdater : public QObject
{
    Q_OBJECT

public:
    // The largest description file taken; a longer file is read as empty.
    static constexpr qint64 kMaxDescriptionSize = 1024 * 1024;

    explicit zulAutoUpdater(QObject* parent = nullptr);
    ~zulAutoUpdater() override;

    // The whole content of the file at path, or empty bytes when it is not a regular file (a
    // folder, device node or pipe), cannot be opened for reading or is longer than
    // kMaxDescriptionSize. Reads no state of the updater: safe on any thread.
    QByteArray readXMLFromFile(const QString& path) const;

    // Takes the zero-terminated text as the update description at once.
    void checkForUpdates(const char* xmlData);
    // The last description handed to checkForUpdates(const char*) (empty before the first).
    const QByteArray& lastDescription() const { return m_lastDescription; }

public slots:
    // Reads the file at path in the background; an empty path starts nothing. Several reads may
    // run at once; each delivers its own bytes.
    void checkForUpdates(QString path);
    // The bytes of a background read: a non-empty text is taken as the description, an empty one
    // is ignored.
    void onReadXMLFromFileFinished(QByteArray byteArray);

private:
    QByteArray m_lastDescription;
};
