// MixerControlModel: the user interface's model of the mixer panel: whether the panel is shown.
// A child of the player's QML model, which deletes it. GUI thread.
#pragma once

#include <QObject>

class MixerControlModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)

public:
    explicit MixerControlModel(QObject* parent = nullptr);
    ~MixerControlModel() override;

    bool visible() const { return m_visible; }

signals:
    void visibleChanged(bool visible);

public slots:
    // Stores and announces a differing value; an equal one does nothing.
    void setVisible(bool val);
    // Inverts the value and announces it.
    void toggleVisible();

private:
    bool m_visible = false;
};
