#pragma once
// Floating tool windows inside the application window, above every screen: opened by a text
// id, raised when touched, minimised into a dock of pills at the lower right, closed. Their
// size follows the application window; they are not saved.
//
// A window's content may use something that lives elsewhere, such as the database session of
// a session tab. Two ways keep it from outliving that:
// - openForSession(): the window follows the live-session registry (ActiveSessionProvider)
//   and closes as soon as the registry drops that profile's session or replaces it;
// - open() with an owner id (for example "db:" + profile id), and the owner calls
//   closeWindowsOwnedBy(ownerId) before it releases or disposes what the content uses.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BaseSession;
class FloatingHost;

class FloatingWindowManager : public QObject {
    Q_OBJECT
public:
    using ContentBuilder = std::function<QWidget *()>;

    static FloatingWindowManager &instance();

    // Opens window `id` above the screens of the window of `context`. An id that is open
    // already is un-minimised and raised; its title, icon and content stay and the builder is
    // not called. `icon` is a Material icon name.
    void open(const ContentBuilder &builder, QWidget *context, const QString &icon, const QString &id, const QString &title,
              const QString &ownerId = {});
    // Like open(), for content that works on `session`, the database session of profile
    // `profileId` as the live-session registry lists it. The window closes when the registry
    // no longer lists that session for the profile (the session tab closed, the explorer
    // reconnected) or when nobody holds the session any more. Its owner id is "db:" + profileId.
    void openForSession(const ContentBuilder &builder, QWidget *context, const QString &icon, const QString &id,
                        const QString &title, const QString &profileId, const std::shared_ptr<BaseSession> &session);
    // Removes every window with that id and discards its content.
    void close(const QString &id);
    // Closes the windows opened with `ownerId`; returns how many.
    int closeWindowsOwnedBy(const QString &ownerId);
    void closeAll();

    void minimize(const QString &id);
    void restore(const QString &id);
    // Raises the window unless it is on top already (minimised windows count for the top).
    void bringToFront(const QString &id);
    bool isTop(const QString &id) const;

    bool contains(const QString &id) const;
    QStringList windowIds() const; // in the order they were opened
    QStringList sortedIds() const; // by stacking number, lowest first
    bool isMinimized(const QString &id) const;
    int stackOf(const QString &id) const;
    int openOrdinal(const QString &id) const;
    QString title(const QString &id) const;
    QString ownerOf(const QString &id) const;
    std::optional<QPoint> position(const QString &id) const;
    QSize windowSize(const QString &id) const;
    QWidget *content(const QString &id) const;
    QWidget *windowView(const QString &id) const;
    // The minimised windows' pills, keyed by window id, while the dock shows.
    QWidget *pill(const QString &id) const;
    int changeCount() const { return m_changes; }
    // The layer above the screens; exists exactly while a window is open.
    QWidget *host() const;

    // Size and placement rules, for an application window of size W x H.
    static int windowWidth(int W);
    static int windowHeight(int H);
    static QPoint firstPosition(const QSize &area, const QSize &window, int openOrdinal);
    static QPoint clampPosition(const QPoint &pos, const QSize &area, const QSize &window);
    static constexpr int kCascadeStep = 28;
    static constexpr int kCascadeLength = 6;

Q_SIGNALS:
    void changed(int changeCount);

private:
    friend class FloatingHost;
    struct WindowData {
        QString id;
        QString title;
        QString icon;
        QString ownerId;
        QPointer<QWidget> view; // owns the content
        QPointer<QWidget> content;
        QMetaObject::Connection contentGone;
        QString sessionProfileId; // set by openForSession
        std::weak_ptr<BaseSession> session;
        bool sessionListed = false; // the registry has listed this session for the profile
        int stack = 0;
        int ordinal = 0;
        bool minimized = false;
        std::optional<QPoint> position;
    };

    FloatingWindowManager() = default;
    WindowData *find(const QString &id);
    const WindowData *find(const QString &id) const;
    void bump();
    void ensureHost(QWidget *context);
    void removeHost();
    void hostGone(FloatingHost *host);
    void dragBy(const QString &id, const QPoint &delta);
    void discard(WindowData &w);
    void watchSessions();
    void checkSessions();

    QList<WindowData> m_windows;
    int m_changes = 0;
    int m_lastStack = 0;
    int m_opened = 0;
    QPointer<FloatingHost> m_host;
    QPointer<QObject> m_sessions; // the registry whose changes are watched
    QMetaObject::Connection m_sessionsChanged;
};
