// PadButtonModel: the QML model of one performance pad: its title, colour bar, lit state,
// highlight and flash, read from the deck's properties, and the properties a press sets (another
// one while shift is held). Idle thread (the QML engine's).
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/Translator.h"

#include <QColor>
#include <QObject>
#include <QString>

class PadButtonModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool barVisible READ barVisible NOTIFY barVisibleChanged)
    Q_PROPERTY(QColor barColor READ barColor NOTIFY barColorChanged)
    Q_PROPERTY(bool state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY highlightedChanged)
    Q_PROPERTY(bool flash READ flash NOTIFY flashChanged)

public:
    // Each source or target may be empty.
    PadButtonModel(zul::refptr<Translator> titleSource, zul::refptr<Translator> press,
                   zul::refptr<Translator> shiftPress, zul::refptr<Translator> barColorSource,
                   zul::refptr<Translator> stateSource, zul::refptr<Translator> highlightSource,
                   zul::refptr<Translator> flashSource);
    ~PadButtonModel() override;

    // Registers the type with QML (module "ZidedaZiz" 1.0, not creatable from QML), so that
    // QML can read the pad lists; once per process, before the first QML use.
    static void registerQmlType();

    QString title() const { return m_title; }
    bool barVisible() const { return bool(m_barColor); }
    QColor barColor() const;
    bool state() const { return flagOf(m_state.get()); }
    bool highlighted() const { return flagOf(m_highlight.get()); }
    bool flash() const { return flagOf(m_flash.get()); }

    bool shiftMode() const { return m_shiftMode; }
    void setShiftMode(bool shiftMode) { m_shiftMode = shiftMode; }
    // The fixed title of a pad without a title source.
    void setTitle(const QString& title);

signals:
    void titleChanged();
    void barVisibleChanged();
    void barColorChanged();
    void stateChanged();
    void highlightedChanged();
    void flashChanged();
    void shiftModeChanged();

public slots:
    // Sets the shift press target on while shift mode is on, else the press target on.
    void onPressed();
    // Shift mode: the shift press target on again; otherwise the press target off.
    void onReleased();

private:
    static bool flagOf(Translator* translator);
    static void press(Translator* target, bool on);
    void refreshTitle();

    QString m_title;
    zul::refptr<Translator> m_titleSource;
    zul::refptr<Translator> m_press;
    zul::refptr<Translator> m_shiftPress;
    zul::refptr<Translator> m_barColor;
    zul::refptr<Translator> m_state;
    zul::refptr<Translator> m_highlight;
    zul::refptr<Translator> m_flash;
    bool m_shiftMode = false;
};
