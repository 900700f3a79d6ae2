// Shared pieces of the hot-plug tests: an observer that records every notification it hears and
// waits for them (running the event loop) with a time limit, and a fixture with a data root (the
// platform root prefix points at a temporary folder), its mapped "/media" and a hot plugger with
// that observer. Test thread.
#pragma once

#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceHotPluggerObserver.h"
#include "platform/PlatformPaths.h"
#include "statemap/base/refptr.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>

#include <vector>

namespace hotplugtest {

// Records what the hot plugger tells; notified() fires once per record.
class HotPlugRecorder : public QObject, public zulDeviceHotPluggerObserver
{
    Q_OBJECT

public:
    struct Record
    {
        int type;
        QString path;
    };

    void notifyDeviceChanged(zulDeviceHotPluggerObserver::NotificationType type,
                             QString path) override
    {
        records.push_back({int(type), path});
        emit notified();
    }
    bool notifyDeviceEjectionRequested(QString path) override
    {
        ejectionRequests << path;
        return allowEjection;
    }
    void notifyUnsupportedStorageDeviceDetected(QString name) override
    {
        unsupported << name;
        emit notified();
    }
    void notifyDeviceEjectionFailed(QString path) override { ejectionFailures << path; }

    int count() const { return int(records.size()) + unsupported.size(); }
    // Runs the event loop until `n` records arrived; false after the safety time-out.
    bool waitFor(int n)
    {
        QSignalSpy spy(this, &HotPlugRecorder::notified);
        while (count() < n) {
            if (!spy.wait(10000))
                return false;
        }
        return true;
    }

    std::vector<Record> records;
    QStringList unsupported;
    QStringList ejectionRequests;
    QStringList ejectionFailures;
    bool allowEjection = true;

signals:
    void notified();
};

// A temporary folder as the platform root prefix while the test runs.
class PlatformRootFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousRoot = platform::PlatformPaths::root();
        platform::PlatformPaths::setRoot(root.path());
    }
    void TearDown() override { platform::PlatformPaths::setRoot(m_previousRoot); }

    qbtest::TempDir root;

private:
    QString m_previousRoot;
};

// The data root with its "/media" and a hot plugger that `observer` hears.
class DriveFixture : public PlatformRootFixture
{
protected:
    void SetUp() override
    {
        PlatformRootFixture::SetUp();
        media = platform::PlatformPaths::map(QStringLiteral("/media"));
        QDir().mkpath(media);
        plugger = zul::make_ref<zulDeviceHotPlugger>();
        plugger->addObserver(&observer);
    }
    void TearDown() override
    {
        if (plugger)
            plugger->removeObserver(&observer);
        plugger.reset();
        PlatformRootFixture::TearDown();
    }
    QStringList announced(int type) const
    {
        QStringList paths;
        for (const auto& record : observer.records)
            if (record.type == type)
                paths << record.path;
        return paths;
    }

    QString media;
    HotPlugRecorder observer;
    zul::refptr<zulDeviceHotPlugger> plugger;
};

} // namespace hotplugtest
