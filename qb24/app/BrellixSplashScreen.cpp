#include "app/BrellixSplashScreen.h"

#include "app/AppPaths.h"
#include "app/AppResources.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

BrellixSplashScreen::BrellixSplashScreen() : QQuickView(static_cast<QWindow*>(nullptr))
{
    registerAppResources();
    addQmlImportPaths(engine());
    setFlags(Qt::SplashScreen);
    rootContext()->setContextProperty(QStringLiteral("GUI"), this);
    setSource(QUrl(QStringLiteral("qrc:/SplashScreen.qml")));
    show();
    raise();
}

BrellixSplashScreen::~BrellixSplashScreen() = default;

QString BrellixSplashScreen::version()
{
    return QCoreApplication::instance()
               ? QCoreApplication::instance()->property("VersionRevision").toString()
               : QString();
}

void BrellixSplashScreen::statusMsgChangedNotification()
{
    emit statusMsgChanged();
}

void BrellixSplashScreen::progressChangedNotification()
{
    emit progressChanged();
}

void BrellixSplashScreen::mousePressEvent(QMouseEvent* event)
{
    if (progress() < 1.0f) {
        raise();
        event->accept();
        return;
    }
    QQuickView::mousePressEvent(event);
}
