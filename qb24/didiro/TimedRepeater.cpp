#include "didiro/TimedRepeater.h"

#include "tables/LoggingCategories.h"

#include <exception>

namespace Brellix {
namespace Utils {

TimedRepeater::TimedRepeater(BrellixTimer* timer, std::function<void()> callback)
    : BrellixTimer::TimeReceiver(timer), m_callback(std::move(callback)), m_timer(timer)
{}

TimedRepeater::~TimedRepeater()
{
    stop();
    m_timer.reset();
    m_callback = nullptr;
}

void TimedRepeater::fire()
{
    // The repeater runs on the idle thread's timer delivery: a failing or empty callback is
    // logged there instead of unwinding through the delivery.
    try {
        if (!m_callback)
            throw std::bad_function_call();
        m_callback();
    } catch (const std::exception& error) {
        qCWarning(lcBrellixDidiro) << "A timed repeater's call failed:" << error.what();
    }
}

void TimedRepeater::start()
{
    if (fireOnStart)
        fire();
    if (!m_timer)
        return;
    nextDue = m_timer->interpolatedTime() + initialDelay;
    m_timer->addReceiver(this);
}

void TimedRepeater::stop()
{
    if (m_timer)
        m_timer->removeReceiver(this);
}

void TimedRepeater::tick(BrellixTimer*, double time, double)
{
    if (time >= nextDue) {
        fire();
        nextDue = time + interval;
    }
}

} // namespace Utils
} // namespace Brellix
