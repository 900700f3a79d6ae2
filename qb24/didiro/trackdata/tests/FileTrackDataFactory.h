// FileTrackDataFactory: makes a FileTrackData per request and counts the requests. Shared by the
// didiro's tests and benchmarks; any thread.
#pragma once

#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/trackdata/tests/FileTrackData.h"

#include <atomic>

class FileTrackDataFactory : public ITrackDataFactory
{
public:
    zul::refptr<ITrackData> createTrackData(const QString& path) override
    {
        m_requests.fetch_add(1);
        return zul::make_ref<FileTrackData>(path, fileFactory());
    }
    bool writeAllPerformanceData() override { return true; }
    int requests() const { return m_requests.load(); }

private:
    std::atomic<int> m_requests{0};
};
