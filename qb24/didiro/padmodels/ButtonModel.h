// ButtonModel: the QML model of one button of the compact user interface: Off, On or Disabled.
// A plain button (the toolbar's) toggles itself; the subclasses drive and follow properties.
// Idle thread (the QML engine's).
#pragma once

#include <QObject>

class TwoStateTranslator;

class ButtonModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)

public:
    enum State { Off = 0, On = 1, Disabled = 2 };
    Q_ENUM(State)

    explicit ButtonModel(QObject* parent = nullptr);
    ~ButtonModel() override;

    State state() const { return m_state; }

signals:
    void stateChanged();

public slots:
    void onToggled() { toggled(); }
    void onHoldStartedOrStopped(bool startOrStop, int modifier)
    {
        holdStartedOrStopped(startOrStop, modifier);
    }

protected:
    // Off becomes On and On Off (announced); Disabled stays.
    virtual void toggled();
    virtual void holdStartedOrStopped(bool, int) {}
    // Stores the state, announcing a change.
    void setState(State state);
    // Disabled without a target or with one that is not editable, else On or Off as the source
    // (or the target, without a source) shows.
    void showTranslatorState(TwoStateTranslator* target, TwoStateTranslator* source);

private:
    State m_state = Off;
};
