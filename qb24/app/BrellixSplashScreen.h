// BrellixSplashScreen: the splash window shown while the player starts ("qrc:/SplashScreen.qml",
// root-context property "GUI" = this object) and the progress sink the start-up sequence reports
// to. Main thread only.
#pragma once

#include "app/ProgressManager.h"

#include <QQuickView>
#include <QString>

class BrellixSplashScreen : public QQuickView, public ProgressManager
{
    Q_OBJECT
    Q_PROPERTY(QString statusMsg READ statusMsg WRITE setStatusMsg NOTIFY statusMsgChanged)
    Q_PROPERTY(float progress READ progress WRITE setProgressValue NOTIFY progressChanged)

public:
    // Builds, loads, shows and raises the splash window.
    BrellixSplashScreen();
    ~BrellixSplashScreen() override;

public slots:
    // The application property "VersionRevision" as text.
    QString version();
    bool isBetaBuild() { return true; }
    bool isInternalBuild() { return false; }

signals:
    void statusMsgChanged();
    void progressChanged();

protected:
    void statusMsgChangedNotification() override;
    void progressChangedNotification() override;
    // Before "Complete" a press only raises the window.
    void mousePressEvent(QMouseEvent* event) override;
};
