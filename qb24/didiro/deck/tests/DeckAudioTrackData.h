// Test support of the track deck's audio tests: a track data for a file without library row
// (its models in memory, "none" for every library value) and a track-data factory over it that
// counts its requests and can hold a request at a gate. Any thread.
#pragma once

#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/trackdata/tests/FileTrackData.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/trackdata/WaveformData.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// The track data of the track deck's audio tests.
using DeckAudioTrackData = FileTrackData;

// Makes a DeckAudioTrackData per request. With the gate closed a request waits inside
// createTrackData (counted as waiting) until the gate opens.
class DeckAudioTrackDataFactory : public ITrackDataFactory
{
public:
    explicit DeckAudioTrackDataFactory(std::shared_ptr<zulFileFactory> fileFactory = {})
        : ITrackDataFactory(std::move(fileFactory))
    {}

    zul::refptr<ITrackData> createTrackData(const QString& path) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_waiting;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_gateOpen; });
            --m_waiting;
        }
        m_requests.fetch_add(1);
        zul::refptr<DeckAudioTrackData> data =
            zul::make_ref<DeckAudioTrackData>(path, fileFactory());
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_presetGrid)
            data->setInitialGrid(m_presetGrid);
        return data;
    }
    bool writeAllPerformanceData() override { return true; }

    int requests() const { return m_requests.load(); }
    // The grid every new track data starts with (none: the placeholder).
    void setPresetGrid(zul::refptr<BeatGrid> grid)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_presetGrid = std::move(grid);
    }
    void closeGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = false;
    }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = true;
        m_changed.notify_all();
    }
    // Waits until a request waits at the gate (false after 20 s).
    bool waitForWaitingRequest()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_waiting > 0; });
    }

private:
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_gateOpen = true;
    int m_waiting = 0;
    zul::refptr<BeatGrid> m_presetGrid;
};
