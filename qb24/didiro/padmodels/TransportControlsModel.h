// TransportControlsModel: the play and cue buttons of one deck of the compact user interface:
// play toggles "Play" and shows "PlayState"; cue is held for "Track/CueAction", or with shift for
// "Track/SetCuePoint". Idle thread.
#pragma once

#include <QObject>

class StateMap;
class TranslatorHoldButtonModel;
class TranslatorToggleButtonModel;

class TransportControlsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* playButton READ playButton NOTIFY playButtonChanged)
    Q_PROPERTY(QObject* cueButton READ cueButton NOTIFY cueButtonChanged)

public:
    TransportControlsModel(StateMap* map, int deckIndex, QObject* parent = nullptr);
    ~TransportControlsModel() override;

    QObject* playButton() const;
    QObject* cueButton() const;
    TranslatorToggleButtonModel* play() const { return m_play; }
    TranslatorHoldButtonModel* cue() const { return m_cue; }

signals:
    void playButtonChanged();
    void cueButtonChanged();

private:
    TranslatorToggleButtonModel* m_play;
    TranslatorHoldButtonModel* m_cue;
};
