#pragma once
// The page of requests the REST client has sent, newest first, as RequestHistoryStorage keeps
// them. A tap opens a sheet with the request and the response; its Replay closes the sheet
// and hands the entry to onReplay (the page stays). "Delete All" clears the history after a
// confirmation. The page reads the history when it opens and after clearing it; it never adds
// to it. The page emits backRequested() from its back button.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <functional>

#include "domain/models/request_history_entry.h"

class QStackedWidget;
class QPushButton;
class QVBoxLayout;
class OverlayPanel;

class RequestHistoryScreen : public QWidget {
    Q_OBJECT
public:
    using ReplayFn = std::function<void(const RequestHistoryEntry &)>;
    explicit RequestHistoryScreen(ReplayFn onReplay, QWidget *parent = nullptr);

    const QList<RequestHistoryEntry> &entries() const { return m_entries; }
    bool isLoading() const { return m_loading; }
    // The detail sheet of an entry (the sheet shown, or null when it could not open).
    OverlayPanel *showDetail(const RequestHistoryEntry &entry);
    // The delete-all flow; finishes when it has ended (cancelled or done).
    QFuture<void> clearAll();

    // "30s ago", "1m ago", "2h ago", "1d ago": whole units of now - stamp, cut towards zero.
    static QString timeAgo(const QDateTime &stamp, const QDateTime &now);
    // By exact, case-sensitive name: GET green, POST amber, PUT blue, PATCH violet, DELETE red,
    // anything else grey.
    static QRgb methodColor(const QString &method);
    // 2xx green, 3xx amber, 400 and above red, below 200 grey.
    static QRgb statusColor(int statusCode);
    // The response as the sheet shows it: JSON re-indented by two spaces, else as stored.
    static QString responseText(const QString &responseBody);

Q_SIGNALS:
    void backRequested();
    void loaded();

private:
    QFuture<void> load();
    void rebuild();
    QWidget *buildTile(const RequestHistoryEntry &entry, const QDateTime &now);

    ReplayFn m_onReplay;
    QList<RequestHistoryEntry> m_entries;
    bool m_loading = true;
    QPushButton *m_deleteAll;
    QStackedWidget *m_stack;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
};
