#include "statemap/tree/TimedSimpleFilter.h"

#include <QTimer>

TimedSimpleFilter::TimedSimpleFilter()
    : QObject(nullptr), SimpleFilter(true), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TimedSimpleFilter::delayedReset);
}

TimedSimpleFilter::~TimedSimpleFilter() = default;

void TimedSimpleFilter::setInterval(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

int TimedSimpleFilter::interval() const
{
    return m_timer->interval();
}

void TimedSimpleFilter::start()
{
    m_timer->start();
}

void TimedSimpleFilter::stop()
{
    m_timer->stop();
}

bool TimedSimpleFilter::isActive() const
{
    return m_timer->isActive();
}

void TimedSimpleFilter::delayedReset()
{
    setAnswer(resetAnswer());
    emit reset();
}
