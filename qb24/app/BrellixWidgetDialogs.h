// BrellixWidgetDialogs: the script root's dialogs as the toolkit's own modal dialogs (file,
// folder and one-line text dialogs without parent). GUI thread; each call blocks until the dialog
// is closed.
#pragma once

#include "app/BrellixScriptRoot.h"

class BrellixWidgetDialogs : public BrellixScriptRoot::Dialogs
{
public:
    QString saveFileName(const QString& title, const QString& start,
                         const QString& filter) override;
    QString openFileName(const QString& title, const QString& start,
                         const QString& filter) override;
    QString existingDirectory(const QString& title, const QString& start) override;
    bool text(const QString& title, QString* text) override;
};
