#pragma once
// Schema Compare: pick a source and a target (a saved connection and one of its databases
// each), compare their schemas and read the tables that differ as cards; from a result, open
// the script dialog that runs the chosen statements on the target the comparison was made
// with. The home shell opens it empty (tool "schema"); the explorer's schema menu with its
// profile and that schema as the source.
//
// Database lists come through pooled sessions, given back on every path; a listing that
// arrives after its side was switched to another connection is dropped. Nothing is stored.
#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/db/compare/database_diff_service.h"
#include "presentation/screens/schema_diff/schema_diff_model.h"
#include "presentation/widgets/compare_sides.h"
#include "presentation/widgets/filter_chip.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SessionPool;
class _ExecuteScriptDialog;
class _SearchableDropdown;
class _TableDiffCard;

class SchemaDiffScreen : public QWidget {
    Q_OBJECT
public:
    // `pool` defaults to SessionPool::instance(); `onBack` (the desktop tab's way home) replaces
    // backRequested().
    explicit SchemaDiffScreen(std::optional<ConnectionProfile> profile = std::nullopt, std::optional<QString> database = std::nullopt,
                              SessionPool *pool = nullptr, std::function<void()> onBack = {}, QWidget *parent = nullptr);

    using Side = CompareSide;
    const Side &source() const { return m_source; }
    const Side &target() const { return m_target; }
    const std::optional<SchemaDiffResult> &result() const { return m_result; }
    bool comparing() const { return m_comparing; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    SchemaDiffModel::Filter filter() const { return m_filter; }
    bool showSame() const { return m_showSame; }

    // The choice handlers of the two selectors.
    void chooseConnection(bool isSource, const std::optional<ConnectionProfile> &profile);
    void chooseDatabase(bool isSource, const std::optional<QString> &database);
    void setFilter(SchemaDiffModel::Filter filter);
    void setShowSame(bool on);
    void _runCompare();
    _ExecuteScriptDialog *_showExecuteScriptDialog();

    // For tests and screenshots.
    _SearchableDropdown *connectionChooser(bool isSource) const;
    _SearchableDropdown *databaseChooser(bool isSource) const;
    QList<_TableDiffCard *> cards() const;
    const QList<_FilterChip *> &filterChips() const { return m_chips; }
    QPushButton *sameToggle() const { return m_sameToggle; }
    QPushButton *compareButton() const { return m_compare; }
    QWidget *scriptButtons() const { return m_scriptButtons; }
    // The line under a chosen connection while its list is empty.
    bool showsLoadingLine(bool isSource) const;
    // Builds the rest of the card list at once (it is built as it scrolls into view).
    void buildAllCards();
    QString bodyState() const; // "comparing", "error", "empty", "list", "none"

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *_buildConfigPanel();
    QWidget *_buildDbSelector(bool isSource);
    QWidget *_buildFilterBar();
    QWidget *_buildBody();
    void _loadDbs(const ConnectionProfile &profile, bool isSource);
    void refresh();
    void refreshSelectors();
    void refreshFilterBar();
    void rebuildCards();
    void addCards(int count);
    Side &side(bool isSource) { return isSource ? m_source : m_target; }

    SessionPool *m_pool;
    std::function<void()> m_onBack;
    Side m_source, m_target;
    std::optional<SchemaDiffResult> m_result;
    // The target the result was made with: the script dialog runs there.
    std::optional<ConnectionProfile> m_comparedProfile;
    QString m_comparedDb;
    bool m_comparing = false;
    std::optional<QString> m_errorText;
    SchemaDiffModel::Filter m_filter = SchemaDiffModel::Filter::all;
    bool m_showSame = false;
    bool m_shownDark = false;

    QWidget *m_root = nullptr;
    QWidget *m_scriptButtons = nullptr;
    QPushButton *m_compare = nullptr;
    QWidget *m_spinner = nullptr;
    struct SelectorParts {
        _SearchableDropdown *connection = nullptr;
        _SearchableDropdown *database = nullptr;
        QWidget *loading = nullptr;
    } m_parts[2];
    QWidget *m_filterBar = nullptr;
    QList<_FilterChip *> m_chips;
    QPushButton *m_sameToggle = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_errorLabel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
    QList<int> m_listed;
    QList<_TableDiffCard *> m_cards;
};
