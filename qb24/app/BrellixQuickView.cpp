#include "app/BrellixQuickView.h"

#include "app/AppPaths.h"
#include "app/BrellixSettings.h"
#include "app/CommandLineArgumentParser.h"
#include "app/QuickWindowRenderInfo.h"
#include "tables/LoggingCategories.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace {
// X11's key symbol of the power-off key.
constexpr quint32 kPowerOffKeySym = 0x1008FF2A;
} // namespace

BrellixQuickView::BrellixQuickView() : QQuickView(static_cast<QWindow*>(nullptr))
{
    m_settings = new BrellixSettings(this);
    m_previousWindowState = windowStates();
    m_lastSeenWindowState = windowStates();
    setResizeMode(QQuickView::SizeRootObjectToView);
    connect(this, &QWindow::windowStateChanged, this,
            [this](Qt::WindowState state) { onWindowStateChanged(state); });
    // Without a handler a scene graph that cannot start (no OpenGL) would end the program; the
    // window then stays empty and the failure is logged.
    connect(this, &QQuickWindow::sceneGraphError, this,
            [](QQuickWindow::SceneGraphError, const QString& message) {
                qCCritical(lcBrellixGui) << "Scene graph error:" << message;
            });
    addQmlImportPaths(engine());
    rootContext()->setContextProperty(QStringLiteral("BrellixSettings"), m_settings);
    rootContext()->setContextProperty(QStringLiteral("MainWindow"), this);
    setColor(Qt::black);
    if (CommandLineArgumentParser::isOptionSet(QStringLiteral("renderInfo")))
        new QuickWindowRenderInfo(this);
}

BrellixQuickView::~BrellixQuickView()
{
    delete m_settings;
    m_settings = nullptr;
    m_imageProviders.clear();
    m_geometryHistory.clear();
}

QRect BrellixQuickView::centredGeometry(const QRect& available, const QSize& size)
{
    const int x =
        std::max(available.left(), available.left() + (available.width() - size.width()) / 2);
    const int y =
        std::max(available.top(),
                 available.top() + (available.height() - size.height()) / 2 + available.top() / 2);
    return QRect(QPoint(x, y), size);
}

QRect BrellixQuickView::centredGeometry() const
{
    QScreen* s = screen();
    const QRect available = s ? s->availableGeometry() : QRect();
    return centredGeometry(available, geometry().size());
}

void BrellixQuickView::centerWidget()
{
    setGeometry(centredGeometry());
}

void BrellixQuickView::toggleFullScreenMode(bool fullscreen)
{
    if (fullscreen == isFullScreen())
        return;
    if (fullscreen) {
        m_previousWindowState = windowStates();
        setWindowStates(Qt::WindowFullScreen);
    } else {
        setWindowStates(m_previousWindowState);
    }
    emit isFullScreenChanged();
}

void BrellixQuickView::setFixedSize(QSize fixedSize)
{
    setMinimumSize(fixedSize);
    setMaximumSize(fixedSize);
}

void BrellixQuickView::setupWindowState()
{
    bool isNumber = false;
    const int stored = QSettings().value(QStringLiteral("WindowState"), 0).toInt(&isNumber);
    // Only the states a window can be in: nothing, minimised, maximised, full screen, active.
    if (!isNumber || (stored & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen |
                                 Qt::WindowActive)) != 0) {
        qCWarning(lcBrellixGui) << "Stored window state ignored:"
                                << QSettings().value(QStringLiteral("WindowState"));
        return;
    }
    if (stored == Qt::WindowMinimized) {
        setWindowStates(Qt::WindowNoState);
    } else if (stored == Qt::WindowFullScreen) {
        if (!isFullScreen()) {
            m_previousWindowState = windowStates();
            setWindowStates(Qt::WindowFullScreen);
            emit isFullScreenChanged();
        }
    } else {
        setWindowStates(Qt::WindowStates(stored));
    }
}

void BrellixQuickView::moveEvent(QMoveEvent* event)
{
    const Qt::WindowStates states = windowStates();
    if (!(states & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_geometryHistory.append({QRect(event->pos(), geometry().size()), states});
    QQuickView::moveEvent(event);
}

void BrellixQuickView::resizeEvent(QResizeEvent* event)
{
    const Qt::WindowStates states = windowStates();
    if (!(states & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_geometryHistory.append({QRect(geometry().topLeft(), event->oldSize()), states});
    QQuickView::resizeEvent(event);
}

void BrellixQuickView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_PowerOff || event->nativeVirtualKey() == kPowerOffKeySym) {
        qCInfo(lcBrellix) << "Power off button was pressed ...";
        if (QCoreApplication* app = QCoreApplication::instance())
            QCoreApplication::postEvent(app, new QCloseEvent);
        event->accept();
        return;
    }
    QQuickView::keyPressEvent(event);
}

void BrellixQuickView::onWindowStateChanged(Qt::WindowState newState)
{
    m_lastSeenWindowState = newState;
}
