#include "didiro/trackdata/LoopRegion.h"

LoopRegion::LoopRegion(QObject* parent) : QObject(parent) {}

LoopRegion::~LoopRegion() = default;

void LoopRegion::setName(const std::string& name)
{
    m_name = name;
    emit nameChanged();
}

void LoopRegion::setLoopIn(double positionInSamples)
{
    m_loopIn = positionInSamples;
    m_loopInSet = true;
    emit inPositionChanged();
}

void LoopRegion::setLoopOut(double positionInSamples)
{
    m_loopOut = positionInSamples;
    m_loopOutSet = true;
    emit outPositionChanged();
}

void LoopRegion::unsetLoopIn()
{
    m_loopIn = -1.0;
    m_loopInSet = false;
    emit isFilledChanged();
}

void LoopRegion::unsetLoopOut()
{
    m_loopOut = -1.0;
    m_loopOutSet = false;
    emit isFilledChanged();
}

void LoopRegion::setFilled(bool filled)
{
    m_loopInSet = filled;
    m_loopOutSet = filled;
    emit isFilledChanged();
}

void LoopRegion::setColor(const QColor& color)
{
    m_alpha = uint8_t(color.alpha());
    m_red = uint8_t(color.red());
    m_green = uint8_t(color.green());
    m_blue = uint8_t(color.blue());
    emit colorChanged();
}

bool LoopRegion::lock()
{
    if (m_isLocked)
        return false;
    m_isLocked = true;
    emit isLockedChanged();
    return true;
}

void LoopRegion::unlock()
{
    if (!m_isLocked)
        return;
    m_isLocked = false;
    emit isLockedChanged();
}
