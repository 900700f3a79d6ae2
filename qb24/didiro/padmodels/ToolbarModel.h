// ToolbarModel: the toolbar of the compact user interface: the buttons that show the mixer and
// the crossfader panels. Idle thread.
#pragma once

#include <QObject>

class ButtonModel;

class ToolbarModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* mixerButton READ mixerButton NOTIFY mixerButtonChanged)
    Q_PROPERTY(QObject* crossfaderButton READ crossfaderButton NOTIFY crossfaderButtonChanged)

public:
    explicit ToolbarModel(QObject* parent = nullptr);
    ~ToolbarModel() override;

    QObject* mixerButton() const;
    QObject* crossfaderButton() const;
    ButtonModel* mixer() const { return m_mixer; }
    ButtonModel* crossfader() const { return m_crossfader; }

signals:
    void mixerButtonChanged();
    void crossfaderButtonChanged();

private:
    ButtonModel* m_mixer;
    ButtonModel* m_crossfader;
};
