// Test support: an observer that keeps every notification with the thread it arrived on, and a
// small module with a table of named parameters.
#pragma once

#include "dsp/framework/yqDSP.h"
#include "dsp/framework/yqObserver.h"

#include <mutex>
#include <thread>
#include <vector>

namespace dsptest {

struct Notification
{
    yqDSP* module;
    int kind;
    int index;
    float value;
    std::thread::id thread;
};

class RecordingObserver : public yqObserver
{
public:
    void notify(yqDSP* module, int kind, int index, float value, int, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back({module, kind, index, value, std::this_thread::get_id()});
    }
    void idle() override { ++idleCalls; }
    bool wantsImmediateDelivery() const override { return immediate; }

    std::vector<Notification> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.clear();
    }

    bool immediate = false;
    int idleCalls = 0;

private:
    mutable std::mutex m_mutex;
    std::vector<Notification> m_seen;
};

// A module of `count` parameters named "P0", "P1", ... with defaults 0.1 * index.
class TableModule : public yqDSP
{
public:
    explicit TableModule(int count, int publicCount = -1, yqDSP_Parent* parent = nullptr)
        : yqDSP(parent, nullptr), m_names(size_t(count)), m_table(size_t(count))
    {
        for (int i = 0; i < count; ++i) {
            m_names[size_t(i)] = "P" + std::to_string(i);
            m_table[size_t(i)] = {
                i, m_names[size_t(i)].c_str(), 0, 0.1f * float(i), "", nullptr, "", 0};
        }
        initParameters(m_table.data(), publicCount < 0 ? count : publicCount, count);
    }

    // A change the module makes on its own: stored, then reported with kind 2.
    void changeOwnParameter(int index, float value)
    {
        storeParameter(index, value);
        notifyObserver(yqObserver::ParameterChanged, index, value);
    }
    void raise(int kind, int index, float value) { notifyObserver(kind, index, value); }

    std::vector<yqParameterRecord>& table() { return m_table; }

private:
    std::vector<std::string> m_names;
    std::vector<yqParameterRecord> m_table;
};

} // namespace dsptest
