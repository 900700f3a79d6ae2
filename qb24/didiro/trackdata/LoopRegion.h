// LoopRegion: one stored loop of a track (in and out point in track samples with their set flags,
// name, colour and a lock), one of the eight that LoopData owns. Its own slots act on the region
// alone and compare nothing; LoopData's operations are the ones that compare and notify the list.
// Lives on the thread of its LoopData (the main thread).
#pragma once

#include <QColor>
#include <QObject>

#include <cstdint>
#include <string>

class LoopRegion : public QObject
{
    Q_OBJECT

public:
    explicit LoopRegion(QObject* parent = nullptr);
    ~LoopRegion() override;

public slots:
    // Both the in and the out point are set.
    bool isFilled() const { return m_loopInSet && m_loopOutSet; }
    bool loopInSet() const { return m_loopInSet; }
    bool loopOutSet() const { return m_loopOutSet; }
    QColor color() const { return QColor(m_red, m_green, m_blue, m_alpha); }
    std::string name() const { return m_name; }
    double loopIn() const { return m_loopIn; }
    double loopOut() const { return m_loopOut; }
    bool isLocked() const { return m_isLocked; }

    void setName(const std::string& name);
    // Store the point, mark it set, emit inPositionChanged() / outPositionChanged().
    void setLoopIn(double positionInSamples);
    void setLoopOut(double positionInSamples);
    // Point -1.0 and not set, emit isFilledChanged().
    void unsetLoopIn();
    void unsetLoopOut();
    // Both set flags := filled, emit isFilledChanged().
    void setFilled(bool filled);
    void setColor(const QColor& color);
    // Locks an unlocked region (isLockedChanged(), true); false when it was locked.
    bool lock();
    // Unlocks a locked region (isLockedChanged()).
    void unlock();

signals:
    void nameChanged();
    void inPositionChanged();
    void outPositionChanged();
    void isFilledChanged();
    void colorChanged();
    void isLockedChanged();

private:
    friend class LoopData;

    std::string m_name;
    double m_loopIn = -1.0;
    double m_loopOut = -1.0;
    bool m_loopInSet = false;
    bool m_loopOutSet = false;
    bool m_isLocked = false;
    uint8_t m_alpha = 0;
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
};
