// DeckModel: the QML model of one deck of the compact user interface: its performance pads in
// seven modes (four mode buttons, each switching between the two modes of its group), the shift
// state, and the transport and track-information models that the player model gives it. Idle
// thread (the QML engine's).
#pragma once

#include <QObject>
#include <QStringList>
#include <QVector>

class PadsControlModel;
class StateMap;

class DeckModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* transportControls READ transportControls NOTIFY transportControlsChanged)
    Q_PROPERTY(QObject* trackInfo READ trackInfo NOTIFY trackInfoChanged)
    Q_PROPERTY(PadsControlModel* padsControl READ padsControl NOTIFY padsControlChanged)
    Q_PROPERTY(int performancePadsMode READ performancePadsMode WRITE setPerformancePadsMode NOTIFY
                   performancePadsModeChanged)
    Q_PROPERTY(int performancePadsModeGroup READ performancePadsModeGroup WRITE
                   setPerformancePadsModeGroup NOTIFY performancePadsModeGroupChanged)
    Q_PROPERTY(
        QStringList performancePadsModeGroupNames READ performancePadsModeGroupNames CONSTANT)
    Q_PROPERTY(bool shiftMode READ shiftMode WRITE setShiftMode NOTIFY shiftModeChanged)

public:
    enum PerformancePadsMode {
        Cue = 0,
        LoopRegion = 1,
        ManualLoop = 2,
        AutoLoop = 3,
        LoopRoll = 4,
        Slicer = 5,
        SlicerFixed = 6
    };
    Q_ENUM(PerformancePadsMode)

    // The seven pads models of deck deckIndex (0-based); the cue pads are selected.
    DeckModel(StateMap* map, int deckIndex, QObject* parent = nullptr);
    ~DeckModel() override;

    QObject* transportControls() const { return m_transportControls; }
    QObject* trackInfo() const { return m_trackInfo; }
    // Taken over as children by the player model's construction.
    void setTransportControls(QObject* controls);
    void setTrackInfo(QObject* info);

    PadsControlModel* padsControl() const { return m_current; }
    PadsControlModel* padsModel(int mode) const;
    int performancePadsMode() const { return m_mode; }
    // Stores and announces the number only; the pads switch through the mode buttons.
    void setPerformancePadsMode(int mode);
    int performancePadsModeGroup() const { return m_group; }
    void setPerformancePadsModeGroup(int group);
    QStringList performancePadsModeGroupNames() const;
    bool shiftMode() const { return m_shiftMode; }
    void setShiftMode(bool shiftMode);

    // Switches the pads to mode m (nothing for the current mode or a mode beyond the seven).
    void selectPerformancePadsMode(int mode);

signals:
    void transportControlsChanged();
    void trackInfoChanged();
    void padsControlChanged();
    void performancePadsModeChanged();
    void performancePadsModeGroupChanged();
    void shiftModeChanged(bool shift);

public slots:
    // Button 0 cue, 1 loop regions / manual loops, 2 auto loops / loop roll, 3 slicer / fixed
    // slicer: a second press of a group's button selects the group's other mode.
    void onPerformanceModeButtonClicked(int index);
    void onShiftButtonClicked();

private:
    QVector<PadsControlModel*> m_pads;
    PadsControlModel* m_current = nullptr;
    QObject* m_transportControls = nullptr;
    QObject* m_trackInfo = nullptr;
    int m_mode = -1;
    int m_group = -1;
    bool m_shiftMode = false;
};
