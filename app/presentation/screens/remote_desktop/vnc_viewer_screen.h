#pragma once
// The remote desktop of one open session over the whole tool area: the frames the server sends,
// zoomed and panned with one view transform, and the user's keys, buttons, moves and wheel sent
// back. The screen never connects by itself except through Reconnect after a session ended; the
// close button closes the session in the store, any other way out leaves it open there.
//
// Keys follow the terminal rule: while the desktop view has the focus, Ctrl chords belong to the
// remote desktop and the application's colliding shortcuts are reached with Ctrl+Shift.
// With the profile's viewOnly set nothing is sent.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <memory>
#include <optional>

#include "domain/models/remote_desktop_profile.h"
#include "domain/services/rfb/rfb_client.h"
#include "presentation/widgets/terminal/terminal_key_rule.h"

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class RemoteDesktopProvider;
class VncViewerScreen;

// Draws one frame image letterboxed into the view's base size, under the view transform, and
// turns the user's input into RFB events.
class VncDesktopView : public QWidget, public CtrlChordOwner {
    Q_OBJECT
public:
    explicit VncDesktopView(VncViewerScreen *screen, QWidget *parent = nullptr);

    // Repaints only for an image that is not the one shown.
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // The size the frame is fitted into (the visible area at scale 1).
    void setBaseSize(const QSize &size);
    QSize baseSize() const { return m_base; }
    void setViewTransform(const QTransform &transform);
    int paintCount() const { return m_paints; }

    bool keepsKey(const QKeyEvent &event) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    bool handleKey(QKeyEvent *event, bool down);
    void resizeToTransform();

    VncViewerScreen *m_screen;
    QImage m_image;
    QSize m_base;
    QTransform m_transform;
    int m_gestureBit = 0;
    int m_paints = 0;
};

class VncViewerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMinScale = 0.3;
    static constexpr qreal kMaxScale = 4.0;
    static constexpr qreal kZoomStep = 1.2;
    static constexpr int kFadeMs = 300;

    VncViewerScreen(RemoteDesktopProfile profile, std::shared_ptr<RfbClient> client, RemoteDesktopProvider &store,
                    QWidget *parent = nullptr);
    ~VncViewerScreen() override;

    // The hide delay of the toolbar (4 s; tests shorten it).
    static void setToolbarDelayForTesting(int ms);

    // The letterbox rectangle of a w x h image fitted into a W x H view, centred.
    static QRectF fitRect(const QSizeF &view, const QSizeF &image);
    // The keysym of a key event, 0 for a key that is not sent.
    static quint32 _toX11Keysym(const QKeyEvent &event);
    // A position on the desktop view in framebuffer pixels.
    QPoint _screenToServer(const QPointF &local) const;

    // State, as shown.
    bool connected() const { return m_connected; }
    const QString &statusText() const { return m_status; }
    const std::optional<QString> &errorText() const { return m_error; }
    bool toolbarVisible() const { return m_toolbarVisible; }
    int buttonMask() const { return m_buttonMask; }
    const QTransform &viewTransform() const { return m_transform; }
    QSize frameSize() const { return {m_frameWidth, m_frameHeight}; }
    VncDesktopView *desktopView() const { return m_view; }
    const RemoteDesktopProfile &profile() const { return m_profile; }
    RfbClient *client() const { return m_client.get(); }

    // What the view reports.
    void _resetToolbarTimer();
    void sendPointer(const QPointF &local, int mask);
    void sendKey(quint32 keysym, bool down);
    bool sendsInput() const { return !m_profile.viewOnly; }

Q_SIGNALS:
    // The close button: the session is closed; the host pops the page.
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _initializeConnection();
    void _onRfbEvent(const RfbStateChange &change);
    void _updateImage(const RfbFramebufferUpdate &update);
    void applyState();
    void setToolbarShown(bool shown);
    void closeSession();
    void reconnect();
    void zoomBy(qreal factor);
    void setTransform(const QTransform &transform);
    void sessionChanged();
    void layoutLayers();
    void buildUi();
    void retext();

    RemoteDesktopProfile m_profile;
    std::shared_ptr<RfbClient> m_client;
    RemoteDesktopProvider &m_store;
    QList<QMetaObject::Connection> m_subscription;
    bool m_closed = false;
    bool m_reconnecting = false;

    // The screen's state.
    QImage m_frame;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_toolbarVisible = true;
    bool m_connected = false;
    QString m_status;
    std::optional<QString> m_error;
    int m_buttonMask = 0;
    QTransform m_transform;
    QTimer m_toolbarTimer;

    // Widgets.
    QStackedWidget *m_main = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_panelAlias = nullptr;
    QLabel *m_panelAddress = nullptr;
    QLabel *m_panelStatus = nullptr;
    QWidget *m_panelSpinner = nullptr;
    QPushButton *m_reconnect = nullptr;
    QScrollArea *m_scroll = nullptr;
    VncDesktopView *m_view = nullptr;
    QWidget *m_toolbar = nullptr;
    QGraphicsOpacityEffect *m_toolbarOpacity = nullptr;
    QPropertyAnimation *m_toolbarFade = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_pill = nullptr;
    QWidget *m_errorPanel = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_errorButton = nullptr;

    friend class VncDesktopView;
};
