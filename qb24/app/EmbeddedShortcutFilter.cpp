#include "app/EmbeddedShortcutFilter.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeySequence>
#include <QShortcutEvent>

bool EmbeddedShortcutFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Shortcut && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    if (QInputMethod* input = QGuiApplication::inputMethod()) {
        if (input->isVisible())
            return false;
    }
    if (type == QEvent::ShortcutOverride)
        return true;
    const QKeySequence sequence = static_cast<QShortcutEvent*>(event)->key();
    static const QList<QKeySequence> find = QKeySequence::keyBindings(QKeySequence::Find);
    if (find.contains(sequence) || sequence == QKeySequence(Qt::Key_Tab) ||
        sequence == QKeySequence(Qt::SHIFT + Qt::Key_Tab) ||
        sequence == QKeySequence(Qt::Key_Backtab))
        return false;
    return true;
}
