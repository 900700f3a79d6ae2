// BrellixQuickView: the Qt Quick window the main window derives from: full-screen switching, fixed
// sizes, centring, the geometry history kept while the window is neither maximised nor full
// screen, the power-off key, the settings object handed to QML and the image-provider table.
// Main (GUI) thread only.
#pragma once

#include <QMap>
#include <QQuickView>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

class BrellixSettings;
class QQmlImageProviderBase;

class BrellixQuickView : public QQuickView
{
    Q_OBJECT
    Q_PROPERTY(bool isFullScreen READ isFullScreen NOTIFY isFullScreenChanged)
    Q_PROPERTY(QSize minimumSize READ minimumSize WRITE setMinimumSize)
    Q_PROPERTY(QSize maximumSize READ maximumSize WRITE setMaximumSize)

public:
    // One entry of the geometry history.
    struct GeometryEntry
    {
        QRect geometry;
        Qt::WindowStates state;
    };

    BrellixQuickView();
    ~BrellixQuickView() override;

    bool isFullScreen() const { return windowStates().testFlag(Qt::WindowFullScreen); }

    const QVector<GeometryEntry>& geometryHistory() const { return m_geometryHistory; }
    BrellixSettings* settings() const { return m_settings; }
    Qt::WindowStates previousWindowState() const { return m_previousWindowState; }

    // The current size placed in the middle of the screen's available area (the top offset of the
    // area counts one and a half times).
    QRect centredGeometry() const;
    static QRect centredGeometry(const QRect& available, const QSize& size);

signals:
    void isFullScreenChanged();

public slots:
    void centerWidget();
    void toggleFullScreenMode(bool fullscreen);
    void setFixedSize(QSize fixedSize);

protected slots:
    // Applies the user setting "WindowState" (1, minimised, starts normal; 4 enters full screen).
    void setupWindowState();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Handler of QWindow::windowStateChanged; the main window overrides it.
    virtual void onWindowStateChanged(Qt::WindowState newState);

    QVector<GeometryEntry> m_geometryHistory;
    BrellixSettings* m_settings = nullptr;
    QMap<QString, QQmlImageProviderBase*> m_imageProviders;
    Qt::WindowStates m_previousWindowState;
    Qt::WindowStates m_lastSeenWindowState;
};
