// PadsControlModel: the QML model of a deck's eight performance pads in one pad mode; each pad is
// a PadButtonModel bound to the deck's properties of that mode. The subclasses add what switching
// to or away from their mode does. Idle thread (the QML engine's).
#pragma once

#include "didiro/padmodels/PadButtonModel.h"
#include "didiro/padmodels/QmlChildList.h"

#include <QObject>
#include <QQmlListProperty>
#include <QString>
#include <QVector>

class StateMap;
class TwoStateTranslator;

class PadsControlModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QQmlListProperty<PadButtonModel> padButtonList READ padButtonList NOTIFY padModelsChanged)

public:
    enum Mode { Cues, LoopRegions, ManualLoops, AutoLoops, LoopRoll, Slicer };

    // The eight pads of the mode for deck deckIndex (0-based).
    PadsControlModel(StateMap* map, int deckIndex, Mode mode, QObject* parent = nullptr);
    ~PadsControlModel() override;

    QQmlListProperty<PadButtonModel> padButtonList();
    const QVector<PadButtonModel*>& pads() const { return m_pads; }
    int deckIndex() const { return m_deckIndex; }

    // The property paths of pad k (1..8) of a mode for a deck (1-based), in the order title,
    // press, shift press, bar colour, state, highlight, flash; empty where the mode has none.
    static QStringList padPaths(Mode mode, int deckNumber, int k);

signals:
    void padModelsChanged();

public slots:
    void onDeckShiftModeChanged(bool shiftMode);
    void onActivated() { activated(); }
    void onDeactivated() { deactivated(); }

protected:
    virtual void activated() {}
    virtual void deactivated() {}
    // The TwoState translator of a property of the deck's track node ("/Didiro/Deck%1/Track/"
    // followed by name), created when missing; empty when it is of another type.
    zul::refptr<TwoStateTranslator> trackFlag(const QString& name) const;
    static void setFlag(TwoStateTranslator* flag, bool on);

private:
    zul::refptr<StateMap> m_map;
    QVector<PadButtonModel*> m_pads;
    int m_deckIndex;

    friend struct QmlChildList<PadsControlModel, PadButtonModel, &PadsControlModel::m_pads>;
};
