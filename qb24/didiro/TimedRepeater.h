// Brellix::Utils::TimedRepeater: calls a function repeatedly from the didiro timer while it is
// started (press-and-hold stepping): once at start, again after the initial delay, then every
// interval, at most once per didiro idle tick. Idle thread.
#pragma once

#include "didiro/BrellixTimer.h"

#include <functional>

namespace Brellix {
namespace Utils {

class TimedRepeater : public BrellixTimer::TimeReceiver
{
public:
    TimedRepeater(BrellixTimer* timer, std::function<void()> callback);
    ~TimedRepeater() override;

    // Calls the function at once (when fireOnStart is set) and registers with the timer.
    void start();
    void stop();
    void tick(BrellixTimer* timer, double time, double delta) override;

    bool fireOnStart = true;
    double nextDue = 0.0;
    double interval = 0.05;    // seconds between calls after the first delay
    double initialDelay = 1.0; // seconds from the start to the first repeated call

private:
    void fire();

    std::function<void()> m_callback;
    zul::refptr<BrellixTimer> m_timer;
};

} // namespace Utils
} // namespace Brellix
