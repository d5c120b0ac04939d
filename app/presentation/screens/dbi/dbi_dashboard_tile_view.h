#pragma once
// The body of one dashboard tile in view mode: runs its saved worksheet's query with the
// dashboard's active filters on the fields it uses, and draws the answer with DbiChartView.
//
// Contract:
// - Rows come from the worksheet's stored rows (the in-memory aggregator, no connection) or
//   from a session borrowed from the pool: one lease per tile view, taken at its first
//   database run and kept for every later run and retry; tiles of one connection share the
//   pool's session, whose worker runs their statements in the order they were sent.
// - The lease is given back once, when the tile view goes. An acquire that completes after
//   that is given back at once and runs nothing.
// - A failed query keeps the previous result on screen under the error. When the session's
//   connection has ended (a plain SELECT 1 fails as well), the profile's session is evicted
//   from the pool, so "Coba lagi" here and the next run of every tile of the profile reach a
//   new connection: a session never reconnects.
// - The filters are read from the dashboard at every run, never copied at creation.
// - Statements take their form from the session's dialect.
//
// Object names: "dbiTileError" (its text "dbiTileErrorText", button "dbiTileRetry"),
// "dbiTileLoading", "dbiTileChart" with "dbiTileReloading" over it, "dbiTileNoData".
#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/models/dbi_dashboard.h"
#include "domain/models/dbi_models.h"

class BaseSession;
class DbiChartView;
class QVBoxLayout;
class SessionPool;
struct _DbiTileHold;

class _DashboardTileView : public QWidget {
    Q_OBJECT
public:
    using FiltersOf = std::function<QList<DbiGlobalFilter>()>;

    _DashboardTileView(DbiWorksheet worksheet, std::optional<ConnectionProfile> profile, FiltersOf globalFilters, int refreshCounter,
                       SessionPool &pool, QWidget *parent = nullptr);
    ~_DashboardTileView() override;

    // New parameters from the grid; a new refresh counter runs again.
    void setParameters(DbiWorksheet worksheet, std::optional<ConnectionProfile> profile, int refreshCounter);

    // Finishes when this run has landed (or was dropped because the tile view went).
    QFuture<void> _run();
    DbiShelf _buildInjectedShelf() const;

    // --- state ---
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<DbiResultSet> &result() const { return m_result; }
    const std::optional<DbiShelf> &shelf() const { return m_shelf; }
    std::shared_ptr<BaseSession> session() const;
    std::optional<QString> heldProfileId() const;
    int runsStarted() const { return m_runsStarted; }
    DbiChartView *chartView() const; // out of line: QPointer needs the complete type

Q_SIGNALS:
    // A run has ended and its outcome is drawn.
    void settled();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFuture<std::shared_ptr<BaseSession>> _acquireSession(const ConnectionProfile &profile);
    void land(quint64 number, std::optional<DbiResultSet> result, std::optional<QString> error);
    void checkConnection(const std::shared_ptr<BaseSession> &session, const QString &profileId);
    void redraw();
    void placeReloading();

    DbiWorksheet m_worksheet;
    std::optional<ConnectionProfile> m_profile;
    FiltersOf m_filters;
    int m_refreshCounter = 0;
    std::shared_ptr<_DbiTileHold> m_hold;

    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<DbiResultSet> m_result;
    std::optional<DbiShelf> m_shelf;
    quint64 m_runNumber = 0;
    int m_runsStarted = 0;
    bool m_builtDark = false;

    QVBoxLayout *m_layout = nullptr;
    QPointer<DbiChartView> m_chart;
    QPointer<QWidget> m_reloading;
};
