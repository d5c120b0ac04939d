#pragma once
// Data Compare: pick a table on each side (a saved connection, one of its databases, one of
// its tables), name the key column and a row limit, and compare the rows. The result shows
// count badges, a strip when it is partial, filter pills and the row differences, whose
// changed values unfold; it is copied as CSV or synced to the target it was made with. The
// home shell opens it empty (tool "datadiff"); the explorer's schema menu with its profile
// and that schema as the source.
//
// Listings come through pooled sessions, each given back as soon as its call returns; one
// that arrives after its side moved to another connection (or, for tables, another database)
// is dropped. Nothing is stored.
#include <QColor>
#include <QFrame>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/db/compare/database_diff_service.h"
#include "presentation/widgets/compare_sides.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SessionPool;
class _DataSyncDialog;
class _FilterChip;
class _SearchableDropdown;

// One badge of the summary bar: the count in bold in its colour, then the label, small and
// muted, on a 10 % tint outlined at 30 %.
class _StatBadge : public QFrame {
    Q_OBJECT
public:
    _StatBadge(const QString &label, int count, const QColor &color, QWidget *parent = nullptr);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// One line of the row list; a different row unfolds its changed values on a tap.
class _RowDiffTile : public QWidget {
    Q_OBJECT
public:
    _RowDiffTile(const RowDiff &row, const QStringList &columnNames, QWidget *parent = nullptr);
    bool expanded() const { return m_expanded; }
    void toggle();
    QStringList cellTexts() const;
    bool hasEndCell() const { return m_endCell; }
    // The detail's lines: name, source text, target text.
    QList<QStringList> detailLines() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_buildDiffDetail();

    RowDiff m_row;
    bool m_expanded = false;
    bool m_endCell = false;
    QList<QLabel *> m_cells;
    QWidget *m_detail = nullptr;
};

class DataDiffScreen : public QWidget {
    Q_OBJECT
public:
    // `pool` defaults to SessionPool::instance(); `onBack` (the desktop tab's way home) replaces
    // backRequested().
    explicit DataDiffScreen(std::optional<ConnectionProfile> profile = std::nullopt, std::optional<QString> database = std::nullopt,
                            SessionPool *pool = nullptr, std::function<void()> onBack = {}, QWidget *parent = nullptr);

    struct Side : CompareSide {
        std::optional<QString> table;
        QStringList tableList;
        quint64 tableGeneration = 0; // bumped with the connection or the database: the same for tables
    };
    const Side &source() const { return m_source; }
    const Side &target() const { return m_target; }
    const std::optional<TableDataDiffResult> &result() const { return m_result; }
    bool comparing() const { return m_comparing; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QString &filter() const { return m_filter; }
    int rowLimit() const { return m_rowLimit; }

    // The choice handlers of the two selectors.
    void chooseConnection(bool isSource, const std::optional<ConnectionProfile> &profile);
    void chooseDatabase(bool isSource, const std::optional<QString> &database);
    void chooseTable(bool isSource, const std::optional<QString> &table);
    void setFilter(const QString &filter);
    void setRowLimit(int limit);
    bool _canCompare() const;
    void _runCompare();
    void _copyAsCsv();
    _DataSyncDialog *_showSyncDialog();

    // For tests and screenshots.
    _SearchableDropdown *chooser(bool isSource, int level) const; // 0 connection, 1 database, 2 table
    QLineEdit *keyField() const { return m_pkCtrl; }
    QPushButton *compareButton() const { return m_compare; }
    QWidget *resultActions() const { return m_resultActions; }
    const QList<_FilterChip *> &filterPills() const { return m_pills; }
    QList<_StatBadge *> badges() const;
    QString countsLine() const;
    QWidget *partialStrip() const { return m_partial; }
    QString partialText() const;
    QStringList headerTexts() const;
    QList<_RowDiffTile *> tiles() const { return m_tiles; }
    QString errorShown() const;
    void buildAllTiles();
    QString bodyState() const; // "comparing", "error", "empty", "none", "list"

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *_buildConfigPanel();
    QWidget *_buildDbTableSelector(bool isSource);
    QWidget *_buildSummaryBar();
    QWidget *_buildTruncationWarning();
    QWidget *_buildFilterBar();
    QWidget *_buildBody();
    void _loadDbs(const ConnectionProfile &profile, bool isSource, std::function<void()> then = {});
    void _loadTables(const ConnectionProfile &profile, const QString &database, bool isSource);
    void refresh();
    void refreshSelectors();
    void refreshResult();
    void rebuildList();
    void addTiles(int count);
    Side &side(bool isSource) { return isSource ? m_source : m_target; }

    SessionPool *m_pool;
    std::function<void()> m_onBack;
    Side m_source, m_target;
    int m_rowLimit = 500;
    QString m_pkText = QStringLiteral("id");
    std::optional<TableDataDiffResult> m_result;
    // The target the result was made with: the sync dialog writes there.
    std::optional<ConnectionProfile> m_comparedProfile;
    QString m_comparedDb;
    bool m_comparing = false;
    std::optional<QString> m_errorText;
    QString m_filter = QStringLiteral("different");
    bool m_shownDark = false;

    QWidget *m_root = nullptr;
    QWidget *m_resultActions = nullptr;
    QPushButton *m_compare = nullptr;
    QWidget *m_spinner = nullptr;
    _SearchableDropdown *m_choosers[2][3] = {};
    QLineEdit *m_pkCtrl = nullptr;
    QComboBox *m_limit = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_countsLine = nullptr;
    QList<_StatBadge *> m_badges;
    QWidget *m_partial = nullptr;
    QLabel *m_partialText = nullptr;
    QWidget *m_filterBar = nullptr;
    QList<_FilterChip *> m_pills;
    QStackedWidget *m_body = nullptr;
    QLabel *m_comparingLines[2] = {};
    QLabel *m_errorLabel = nullptr;
    QWidget *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_tileColumn = nullptr;
    QList<int> m_listed;
    QStringList m_columns;
    QList<_RowDiffTile *> m_tiles;
    bool m_listStale = true;
};
