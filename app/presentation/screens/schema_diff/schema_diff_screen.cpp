#include "presentation/screens/schema_diff/schema_diff_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/pooled_call.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/db/sql/script_cutter.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/schema_diff/execute_script_dialog.h"
#include "presentation/screens/schema_diff/table_diff_card.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/compare_sides.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/panel_parts.h"
#include "presentation/widgets/searchable_dropdown.h"

using AppTheme::css;
using AppTheme::withOpacity;
using namespace SchemaDiffModel;

namespace {
constexpr int kCardBatch = 20;
const DropdownTextKeys kDropdownKeys{QStringLiteral("schemadiff_of"), QStringLiteral("schemadiff_items"),
                                     QStringLiteral("schemadiff_not_found")};
} // namespace

// --- screen ---

SchemaDiffScreen::SchemaDiffScreen(std::optional<ConnectionProfile> profile, std::optional<QString> database, SessionPool *pool,
                                   std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_pool(pool ? pool : &SessionPool::instance()), m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("schemaDiffScreen"));
    if (profile) {
        m_source.profile = std::move(profile);
        m_source.db = std::move(database);
    }
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    build();
    connect(&stores<ConnectionProvider>(), &Store::changed, this, &SchemaDiffScreen::refreshSelectors);
    // The source's databases are listed after the first frame.
    if (m_source.profile)
        QTimer::singleShot(0, this, [this, generation = m_source.generation] {
            if (m_source.profile && m_source.generation == generation) _loadDbs(*m_source.profile, true);
        });
}

void SchemaDiffScreen::build() {
    const auto &c = AppTheme::colors();
    m_shownDark = AppTheme::isDark();
    delete m_root;
    m_cards.clear();
    m_chips.clear();
    m_root = new QWidget(this);
    m_root->setObjectName(QStringLiteral("schemaDiffRoot"));
    m_root->setAttribute(Qt::WA_StyledBackground);
    m_root->setStyleSheet(QStringLiteral("#schemaDiffRoot { background: %1; }").arg(css(c.surface)));
    layout()->addWidget(m_root);
    auto *col = new QVBoxLayout(m_root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Title bar.
    auto *bar = new QWidget(m_root);
    QHBoxLayout *row = CompareSides::startTitleBar(
        bar, QStringLiteral("schemaDiffBack"),
        [this] {
            if (m_onBack)
                m_onBack();
            else
                Q_EMIT backRequested();
        },
        Kit::iconTile(QStringLiteral("compare_arrows"), kTargetOnly, 16, 28, 8, bar), QStringLiteral("Schema Compare"));
    m_scriptButtons = new QWidget(bar);
    auto *scripts = new QHBoxLayout(m_scriptButtons);
    scripts->setContentsMargins(0, 0, 0, 0);
    QPushButton *view =
        Kit::iconButton(QStringLiteral("code"), c.onSurfaceVariant, tr_("schemadiff_view_query_execute"), 20, m_scriptButtons);
    view->setObjectName(QStringLiteral("schemaDiffViewScript"));
    QPushButton *run =
        Kit::iconButton(QStringLiteral("play_circle"), kSource, tr_("schemadiff_execute_to_target"), 22, m_scriptButtons);
    run->setObjectName(QStringLiteral("schemaDiffExecute"));
    for (QPushButton *b : {view, run}) {
        connect(b, &QPushButton::clicked, this, [this] { (void)_showExecuteScriptDialog(); });
        scripts->addWidget(b);
    }
    row->addWidget(m_scriptButtons);
    m_compare = CompareSides::finishTitleBar(row, bar, kTargetOnly, QStringLiteral("play_arrow"),
                                             QStringLiteral("schemaDiffCompare"), &m_spinner);
    connect(m_compare, &QPushButton::clicked, this, &SchemaDiffScreen::_runCompare);
    row->addWidget(m_compare);
    col->addWidget(bar);
    col->addWidget(Kit::divider(m_root));

    col->addWidget(_buildConfigPanel());
    m_filterBar = _buildFilterBar();
    col->addWidget(m_filterBar);
    col->addWidget(_buildBody(), 1);
    refresh();
}

QWidget *SchemaDiffScreen::_buildConfigPanel() {
    const auto &c = AppTheme::colors();
    auto *panel = new QWidget(m_root);
    panel->setObjectName(QStringLiteral("schemaDiffConfig"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(_buildDbSelector(true), 1);
    row->addWidget(Kit::iconLabel(QStringLiteral("compare_arrows"), c.onSurfaceVariant, 22, panel), 0,
                   Qt::AlignTop | Qt::AlignHCenter);
    row->addWidget(_buildDbSelector(false), 1);
    return panel;
}

QWidget *SchemaDiffScreen::_buildDbSelector(bool isSource) {
    const auto &c = AppTheme::colors();
    const QColor color = isSource ? kSource : kTarget;
    SelectorParts &parts = m_parts[isSource ? 0 : 1];
    auto *w = new QWidget(m_root);
    w->setObjectName(isSource ? QStringLiteral("sourceSelector") : QStringLiteral("targetSelector"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addLayout(CompareSides::sideHeading(w, isSource, color));

    parts.connection = new _SearchableDropdown(tr_("schemadiff_search_connection"), QStringLiteral("storage"), kDropdownKeys, w);
    parts.connection->setObjectName(isSource ? QStringLiteral("sourceConnection") : QStringLiteral("targetConnection"));
    parts.connection->setOnClear([this, isSource] { chooseConnection(isSource, std::nullopt); });
    col->addWidget(parts.connection);
    parts.database = new _SearchableDropdown(tr_("schemadiff_search_database"), QStringLiteral("account_tree"), kDropdownKeys, w);
    parts.database->setObjectName(isSource ? QStringLiteral("sourceDatabase") : QStringLiteral("targetDatabase"));
    parts.database->setOnClear([this, isSource] { chooseDatabase(isSource, std::nullopt); });
    col->addWidget(parts.database);
    parts.loading = new QWidget(w);
    parts.loading->setObjectName(QStringLiteral("loadingDatabase"));
    auto *line = new QHBoxLayout(parts.loading);
    line->setContentsMargins(4, 6, 0, 6);
    line->setSpacing(8);
    line->addWidget(new BusySpinner(14, color, parts.loading));
    line->addWidget(Kit::label(tr_("schemadiff_loading_database"), c.onSurfaceVariant, Kit::pt(8.5), 400, parts.loading));
    line->addStretch();
    col->addWidget(parts.loading);
    col->addStretch();
    return w;
}

QWidget *SchemaDiffScreen::_buildFilterBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(m_root);
    bar->setObjectName(QStringLiteral("schemaDiffFilterBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 4, 16, 8);
    row->setSpacing(8);
    const std::pair<Filter, QColor> chips[] = {
        {Filter::all, c.primary}, {Filter::different, kTarget}, {Filter::source, kSource}, {Filter::target, kTargetOnly}};
    for (const auto &[value, color] : chips) {
        auto *chip = new _FilterChip(QString(), color, bar);
        chip->setObjectName(QStringLiteral("filterChip"));
        connect(chip, &QAbstractButton::clicked, this, [this, value] { setFilter(value); });
        row->addWidget(chip);
        m_chips << chip;
    }
    row->addStretch();
    m_sameToggle = Kit::textButton(QString(), bar);
    m_sameToggle->setObjectName(QStringLiteral("showSameToggle"));
    connect(m_sameToggle, &QPushButton::clicked, this, [this] { setShowSame(!m_showSame); });
    row->addWidget(m_sameToggle);
    return bar;
}

QWidget *SchemaDiffScreen::_buildBody() {
    const auto &c = AppTheme::colors();
    m_body = new QStackedWidget(m_root);
    m_body->setObjectName(QStringLiteral("schemaDiffBody"));
    // 0 comparing
    auto *spinner = new BusySpinner(32, c.primary);
    m_body->addWidget(CompareSides::centredColumn(
        m_body, {spinner, CompareSides::centredLine(tr_("schemadiff_comparing_schema"), c.onSurface, Kit::pt(10.5), 600),
                 CompareSides::centredLine(tr_("schemadiff_comparing_hint"), c.onSurfaceVariant, Kit::pt(8.5), 400)}));
    // 1 error
    m_errorLabel = CompareSides::centredLine(QString(), c.onSurface, Kit::pt(9.5), 400);
    m_errorLabel->setObjectName(QStringLiteral("schemaDiffError"));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFixedWidth(560);
    m_body->addWidget(
        CompareSides::centredColumn(m_body, {Kit::iconLabel(QStringLiteral("error_outline"), c.error, 44), m_errorLabel}));
    // 2 empty
    m_body->addWidget(CompareSides::centredColumn(
        m_body, {Kit::iconLabel(QStringLiteral("compare_arrows"), withOpacity(c.onSurfaceVariant, 0.3), 72),
                 CompareSides::centredLine(tr_("schemadiff_empty_title"), c.onSurface, Kit::pt(11), 600),
                 CompareSides::centredLine(tr_("schemadiff_empty_subtitle"), c.onSurfaceVariant, Kit::pt(9), 400)}));
    // 3 list
    m_scroll = PanelParts::scrollColumn(QStringLiteral("schemaDiffCards"), &m_cardColumn, QMargins(16, 4, 16, 16), 8);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cardColumn->addStretch();
    // Cards are built as the list scrolls towards its end, and while the built ones do not fill
    // the view.
    auto more = [this] {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        if (bar->value() >= bar->maximum() - m_scroll->viewport()->height()) addCards(kCardBatch);
    };
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, more);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, more);
    m_body->addWidget(m_scroll);
    // 4 nothing listed
    auto *none = CompareSides::centredLine(tr_("schemadiff_no_diff_found"), c.onSurface, Kit::pt(10.5), 600);
    none->setObjectName(QStringLiteral("schemaDiffNoDiff"));
    m_body->addWidget(CompareSides::centredColumn(m_body, {Kit::iconLabel(QStringLiteral("check_circle"), kSource, 48), none}));
    return m_body;
}

void SchemaDiffScreen::_loadDbs(const ConnectionProfile &profile, bool isSource) {
    CompareSides::loadDatabases(
        this, m_pool, profile, [this, isSource]() -> CompareSide & { return side(isSource); },
        tr_("schemadiff_load_db_failed") + QStringLiteral(": "), [this] { refresh(); });
}

void SchemaDiffScreen::chooseConnection(bool isSource, const std::optional<ConnectionProfile> &profile) {
    Side &s = side(isSource);
    s.profile = profile;
    s.db.reset();
    s.dbList.clear();
    ++s.generation;
    refresh();
    if (profile) _loadDbs(*profile, isSource);
}

void SchemaDiffScreen::chooseDatabase(bool isSource, const std::optional<QString> &database) {
    side(isSource).db = database;
    refresh();
}

void SchemaDiffScreen::setFilter(Filter filter) {
    m_filter = filter;
    refresh();
}

void SchemaDiffScreen::setShowSame(bool on) {
    m_showSame = on;
    refresh();
}

void SchemaDiffScreen::_runCompare() {
    if (m_comparing || !m_source.profile || !m_source.db || !m_target.profile || !m_target.db) return;
    m_comparing = true;
    m_errorText.reset();
    m_result.reset();
    refresh();
    const ConnectionProfile target = *m_target.profile;
    const QString targetDb = *m_target.db;
    DatabaseDiffService::compareSchema(*m_source.profile, *m_source.db, target, targetDb, m_pool)
        .then(this, [this, target, targetDb](QFuture<SchemaDiffResult> done) {
            m_comparing = false;
            try {
                m_result = done.result();
                m_comparedProfile = target;
                m_comparedDb = targetDb;
            } catch (...) {
                m_errorText = displayMessage(std::current_exception());
            }
            refresh();
        });
}

_ExecuteScriptDialog *SchemaDiffScreen::_showExecuteScriptDialog() {
    if (!m_result || !m_comparedProfile || m_comparedDb.isEmpty()) return nullptr;
    // The script is for the target the comparison was made with, whatever the pickers say now.
    const QString script = DatabaseDiffService::generateAlterScript(*m_result, m_comparedProfile->engine, m_comparedDb);
    const QStringList statements = cutScriptStatements(script, m_result->targetDialect);
    return new _ExecuteScriptDialog(this, script, statements, *m_comparedProfile, m_comparedDb, m_pool);
}

void SchemaDiffScreen::refresh() {
    refreshSelectors();
    const bool ready = m_source.profile && m_source.db && m_target.profile && m_target.db;
    m_scriptButtons->setVisible(m_result.has_value());
    m_spinner->setVisible(m_comparing);
    m_compare->setVisible(!m_comparing);
    m_compare->setEnabled(ready);
    m_filterBar->setVisible(m_result.has_value());
    if (m_result) refreshFilterBar();

    const QList<int> listed = m_result ? listedTables(*m_result, m_filter, m_showSame) : QList<int>();
    if (m_comparing) {
        m_body->setCurrentIndex(0);
    } else if (m_errorText) {
        m_errorLabel->setText(*m_errorText);
        m_body->setCurrentIndex(1);
    } else if (!m_result) {
        m_body->setCurrentIndex(2);
    } else if (!listed.isEmpty()) {
        m_body->setCurrentIndex(3);
    } else {
        m_body->setCurrentIndex(4);
    }
    if (listed != m_listed || !m_result) {
        m_listed = listed;
        rebuildCards();
    }
    for (_TableDiffCard *card : m_cards) card->setDatabases(m_source.db.value_or(QString()), m_target.db.value_or(QString()));
}

void SchemaDiffScreen::refreshSelectors() {
    const QList<ConnectionProfile> offered = CompareSides::offeredProfiles(stores<ConnectionProvider>().profiles());
    for (bool isSource : {true, false}) {
        const Side &s = side(isSource);
        SelectorParts &parts = m_parts[isSource ? 0 : 1];
        CompareSides::offerConnections(parts.connection, offered, s.profile,
                                       [this, isSource](const ConnectionProfile &p) { chooseConnection(isSource, p); });
        CompareSides::offerNames(parts.database, s.dbList, s.db,
                                 [this, isSource](const QString &n) { chooseDatabase(isSource, n); });
        parts.loading->setVisible(s.dbList.isEmpty() && s.profile.has_value());
    }
}

void SchemaDiffScreen::refreshFilterBar() {
    const SchemaDiffResult &r = *m_result;
    const QString labels[] = {
        tr_("schemadiff_filter_all") + QStringLiteral(" (%1)").arg(r.totalTables),
        QStringLiteral("≠ ") + tr_("schemadiff_filter_different") + QStringLiteral(" (%1)").arg(r.differentCount),
        QStringLiteral("+ Source Only (%1)").arg(r.onlyInSourceCount),
        QStringLiteral("+ Target Only (%1)").arg(r.onlyInTargetCount),
    };
    const Filter values[] = {Filter::all, Filter::different, Filter::source, Filter::target};
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setLabel(labels[i]);
        m_chips[i]->setSelected(values[i] == m_filter);
    }
    const auto &c = AppTheme::colors();
    Kit::setButtonIcon(m_sameToggle, m_showSame ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                       c.onSurfaceVariant, 16);
    m_sameToggle->setText(Kit::buttonText(tr_("schemadiff_filter_same") + QStringLiteral(" (%1)").arg(r.sameCount)));
}

void SchemaDiffScreen::rebuildCards() {
    for (_TableDiffCard *card : m_cards) card->deleteLater();
    for (_TableDiffCard *card : m_cards) card->hide();
    m_cards.clear();
    addCards(kCardBatch);
    m_scroll->verticalScrollBar()->setValue(0);
}

void SchemaDiffScreen::addCards(int count) {
    if (!m_result) return;
    for (int n = 0; n < count && m_cards.size() < m_listed.size(); ++n) {
        const TableSchemaDiff &t = m_result->tables[m_listed[m_cards.size()]];
        auto *card = new _TableDiffCard(t, m_source.db.value_or(QString()), m_target.db.value_or(QString()));
        m_cardColumn->insertWidget(m_cardColumn->count() - 1, card);
        m_cards << card;
    }
}

void SchemaDiffScreen::buildAllCards() { addCards(int(m_listed.size())); }

QList<_TableDiffCard *> SchemaDiffScreen::cards() const { return m_cards; }

_SearchableDropdown *SchemaDiffScreen::connectionChooser(bool isSource) const { return m_parts[isSource ? 0 : 1].connection; }
_SearchableDropdown *SchemaDiffScreen::databaseChooser(bool isSource) const { return m_parts[isSource ? 0 : 1].database; }

bool SchemaDiffScreen::showsLoadingLine(bool isSource) const { return !m_parts[isSource ? 0 : 1].loading->isHidden(); }

QString SchemaDiffScreen::bodyState() const {
    static const char *const names[] = {"comparing", "error", "empty", "list", "none"};
    return QString::fromLatin1(names[m_body->currentIndex()]);
}

void SchemaDiffScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark) && m_root) {
        m_listed.clear();
        QTimer::singleShot(0, this, [this] { build(); });
    }
}

// The desktop's tab goes home with its back arrow; a pushed page closes itself.
WF_TOOL_SCREEN(schema, [](const ToolScreenContext &ctx) -> QWidget * {
    return new SchemaDiffScreen(std::nullopt, std::nullopt, nullptr,
                                ctx.host == ToolScreenContext::Host::desktopTab ? ctx.showHome : std::function<void()>{});
});
