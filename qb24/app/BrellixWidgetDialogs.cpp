#include "app/BrellixWidgetDialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

QString BrellixWidgetDialogs::saveFileName(const QString& title, const QString& start,
                                           const QString& filter)
{
    return QFileDialog::getSaveFileName(nullptr, title, start, filter);
}

QString BrellixWidgetDialogs::openFileName(const QString& title, const QString& start,
                                           const QString& filter)
{
    return QFileDialog::getOpenFileName(nullptr, title, start, filter);
}

QString BrellixWidgetDialogs::existingDirectory(const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(nullptr, title, start, QFileDialog::ShowDirsOnly);
}

bool BrellixWidgetDialogs::text(const QString& title, QString* text)
{
    bool accepted = false;
    const QString entered =
        QInputDialog::getText(nullptr, title, QString(), QLineEdit::Normal, QString(), &accepted);
    if (accepted && text)
        *text = entered;
    return accepted;
}
