// SimpleFilter: a property filter with one fixed answer: false blocks every offer, true lets
// every offer pass. The answer is a single byte that any thread may read and change.
#pragma once

#include "statemap/tree/PropertyFilter.h"

#include <atomic>

class SimpleFilter : public Property::Filter
{
public:
    explicit SimpleFilter(bool answer);
    ~SimpleFilter() override = default;

    bool checkStateOperation(StateChannel::MessageType type, const State& state) override;

    bool answer() const { return m_answer.load(std::memory_order_relaxed); }
    void setAnswer(bool answer) { m_answer.store(answer, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_answer;
};
