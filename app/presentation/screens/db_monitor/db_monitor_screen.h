#pragma once
// DB Monitor (tool id "db_monitor"): several database connections watched side by side, one
// tab per connection, each refreshed every five seconds and shown as Overview, Processes and
// Variables.
//
// Sessions: one handed in stays the caller's; one found in the live-session registry stays the
// registry's; otherwise the tab holds one pool lease, given back when another connection is
// picked, when the tab closes and when the screen goes. A lease that arrives after its tab or
// the screen went goes straight back.
//
// Refreshes: a timer tick that comes while a refresh of its tab still runs starts none, so a
// slow server never collects a queue of them; a refresh the user asks for starts at once.
// A refresh in which every statement failed means the connection ended: the tab shows why,
// with Reconnect, which acquires the profile's session again.
#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "presentation/screens/db_monitor/db_monitor_session.h"

class ActiveSessionProvider;
class BaseSession;
class QLineEdit;
class QVBoxLayout;
class SessionPool;

struct DbMonitorParams {
    std::shared_ptr<BaseSession> session; // connected; stays the caller's
    std::optional<ConnectionProfile> profile;
    std::optional<QString> database;
    std::function<void()> onBack;
    ActiveSessionProvider *registry = nullptr; // null: the application's
    SessionPool *pool = nullptr;               // null: SessionPool::instance()
    MonitorTimerFactory timers;                // null: QTimer
};

class DbMonitorScreen : public QWidget {
    Q_OBJECT
public:
    explicit DbMonitorScreen(DbMonitorParams params = {}, QWidget *parent = nullptr);
    ~DbMonitorScreen() override; // dispose: timers cancelled, leases given back

    void _addSession();
    void _closeSession(int index);
    QFuture<void> _connectSession(int index, const ConnectionProfile &profile);
    void _selectSchema(int index, const QString &name);
    // From the tab's timer: skipped while a refresh of the tab runs.
    QFuture<void> _fetchData(int index) { return fetch(index, false); }
    void _toggleAutoRefresh(int index);
    void _changeConnection(int index);
    // After the connection ended: a fresh session for the tab's profile, then a refresh.
    QFuture<void> _reconnect(int index);
    void setActiveIndex(int index);
    void setSearch(const QString &text);

    const QList<std::shared_ptr<_MonitorSession>> &sessions() const { return m_sessions; }
    int activeIndex() const { return m_activeIndex; }
    const QString &search() const { return m_search; }
    // The picker's entries: non-SSH profiles matching the search.
    QList<ConnectionProfile> pickerProfiles() const;
    bool hasPickableProfiles() const;

    static QColor tabColor(int position);
    static QString tabLabel(const _MonitorSession &tab);
    // "empty", "picker", "connecting", "error", "ended", "hint" or "body".
    QString contentState() const;
    bool isWide() const { return width() > 700; }

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFuture<void> fetch(int index, bool fromTick);
    void publish(const std::shared_ptr<_MonitorSession> &tab, MonitorReadings readings);
    void startTimer(const std::shared_ptr<_MonitorSession> &tab);
    void giveBack(_MonitorSession &tab);
    SessionPool &pool() const;
    ActiveSessionProvider *registry() const;
    QList<ConnectionProfile> allProfiles() const;
    int indexOf(const _MonitorSession *tab) const;

    void refresh();
    QWidget *_buildHeader();
    QWidget *_buildSessionTabBar();
    QWidget *_buildSessionContent(const std::shared_ptr<_MonitorSession> &tab);
    QWidget *_buildConnectionPicker();
    void fillPickerList();
    QWidget *_buildSessionToolbar(const std::shared_ptr<_MonitorSession> &tab);
    QWidget *_buildSelectSchemaHint();
    QWidget *_buildMonitorBody(const std::shared_ptr<_MonitorSession> &tab);
    QWidget *_buildOverviewTab(const std::shared_ptr<_MonitorSession> &tab);
    QWidget *_buildProcessTab(const _MonitorSession &tab);
    QWidget *_buildVariablesTab(const _MonitorSession &tab);
    QWidget *_buildEmptyState();
    QWidget *errorView(const QString &text, const QString &buttonText, std::function<void()> onPress);
    void openTable(const std::shared_ptr<_MonitorSession> &tab, const QString &name);

    DbMonitorParams m_params;
    MonitorTimerFactory m_timers;
    QList<std::shared_ptr<_MonitorSession>> m_sessions;
    int m_activeIndex = -1;
    QString m_search;
    bool m_disposed = false;
    bool m_wide = false;
    bool m_wider = false;
    bool m_resizeQueued = false;
    bool m_shownDark = false;

    QVBoxLayout *m_root = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_tabBar = nullptr;
    QWidget *m_content = nullptr;
    QLineEdit *m_searchField = nullptr;
    QVBoxLayout *m_pickerList = nullptr;
    int m_keptScroll = 0;
    // Holds views taken out until their deletion (never shown).
    std::unique_ptr<QWidget> m_holder;
};
