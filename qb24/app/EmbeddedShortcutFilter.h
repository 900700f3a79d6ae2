// EmbeddedShortcutFilter: on the unit, keyboard shortcuts are off. Installed on the application
// object, it swallows shortcut and shortcut-override events except Find, Tab and Shift+Tab, and
// lets everything through while the on-screen keyboard is visible. Main thread.
#pragma once

#include <QObject>

class EmbeddedShortcutFilter : public QObject
{
    Q_OBJECT

public:
    EmbeddedShortcutFilter() = default;

    bool eventFilter(QObject* watched, QEvent* event) override;
};
