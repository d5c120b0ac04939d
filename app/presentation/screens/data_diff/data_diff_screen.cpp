#include "presentation/screens/data_diff/data_diff_screen.h"

#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/pooled_call.h"
#include "domain/services/db/session_pool.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/data_diff/data_diff_model.h"
#include "presentation/screens/data_diff/data_sync_dialog.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/compare_sides.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/panel_parts.h"
#include "presentation/widgets/searchable_dropdown.h"

using AppTheme::css;
using AppTheme::withOpacity;
namespace ddm = DataDiffModel;

namespace {
constexpr int kTileBatch = 40;
constexpr int kStatusWidth = 100;
constexpr int kEndCellWidth = 40;
const DropdownTextKeys kDataDropdownKeys{QStringLiteral("datadiff_of"), QStringLiteral("datadiff_items"),
                                         QStringLiteral("datadiff_not_found")};

// A row of the list and of the header: the status cell, six value cells, the end cell.
QHBoxLayout *cellRow(QWidget *owner) {
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    return row;
}
} // namespace

// --- summary badge ---

_StatBadge::_StatBadge(const QString &label, int count, const QColor &color, QWidget *parent)
    : QFrame(parent), m_text(QString::number(count) + QLatin1Char(' ') + label) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("statBadge"));
    setStyleSheet(QStringLiteral("#statBadge { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(css(withOpacity(color, 0.10)), css(withOpacity(color, 0.30))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    row->addWidget(Kit::label(QString::number(count), color, Kit::pt(11), 700, this));
    row->addWidget(Kit::label(label, c.onSurfaceVariant, Kit::pt(8), 400, this));
}

// --- row tile ---

_RowDiffTile::_RowDiffTile(const RowDiff &row, const QStringList &columnNames, QWidget *parent) : QWidget(parent), m_row(row) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("rowDiffTile"));
    const ddm::StatusInfo info = ddm::statusInfo(row.status);
    if (row.status == DiffStatus::different) setCursor(Qt::PointingHandCursor);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *line = new QWidget(this);
    QHBoxLayout *cells = cellRow(line);
    auto *status = new QWidget(line);
    status->setFixedWidth(kStatusWidth);
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    auto *bar = new QWidget(status);
    bar->setFixedSize(3, 16);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(css(info.color)));
    statusRow->addWidget(bar);
    statusRow->addWidget(Kit::iconLabel(info.icon, info.color, 14, status));
    statusRow->addWidget(Kit::label(info.label, info.color, Kit::pt(8), 600, status));
    statusRow->addStretch();
    cells->addWidget(status);
    for (int i = 0; i < qMin(ddm::kShownColumns, int(columnNames.size())); ++i) {
        const QString &name = columnNames[i];
        auto *cell = new ElidedLabel(ddm::cellText(row, name), line);
        cell->setObjectName(QStringLiteral("rowCell"));
        Kit::applyStyle(cell, row.changedColumns.contains(name) ? ddm::kAmber : c.onSurface, Kit::pt(8.5));
        cell->setFont(AppTheme::monospaceFont(8.5));
        cells->addWidget(cell, 1);
        m_cells << cell;
    }
    if (columnNames.size() > ddm::kShownColumns) {
        m_endCell = true;
        cells->addSpacing(kEndCellWidth - cells->spacing());
    }
    col->addWidget(line);
    col->addWidget(Kit::divider(this));
}

void _RowDiffTile::toggle() {
    if (m_row.status != DiffStatus::different) return;
    m_expanded = !m_expanded;
    if (!m_detail) {
        m_detail = _buildDiffDetail();
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_detail);
    }
    m_detail->setVisible(m_expanded);
    update();
}

QStringList _RowDiffTile::cellTexts() const {
    QStringList out;
    for (QLabel *l : m_cells) out << static_cast<ElidedLabel *>(l)->fullText();
    return out;
}

QList<QStringList> _RowDiffTile::detailLines() const {
    QList<QStringList> out;
    if (!m_expanded) return out;
    for (const QString &name : m_row.changedColumns)
        out << QStringList{name, ddm::detailText(m_row.source, name), ddm::detailText(m_row.target, name)};
    return out;
}

void _RowDiffTile::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
    QWidget::mouseReleaseEvent(event);
}

void _RowDiffTile::paintEvent(QPaintEvent *) {
    if (!m_expanded) return;
    QPainter p(this);
    p.fillRect(rect(), withOpacity(ddm::statusInfo(m_row.status).color, 0.05));
}

QWidget *_RowDiffTile::_buildDiffDetail() {
    const auto &c = AppTheme::colors();
    auto *outer = new QWidget(this);
    outer->setObjectName(QStringLiteral("rowDiffDetail"));
    auto *pad = new QVBoxLayout(outer);
    pad->setContentsMargins(12 + kStatusWidth, 0, 12, 10);
    auto *box = new QFrame(outer);
    box->setObjectName(QStringLiteral("diffDetailBox"));
    box->setStyleSheet(QStringLiteral("#diffDetailBox { border: 1px solid %1; border-radius: 8px; background: %2; }")
                           .arg(css(withOpacity(c.outline, 0.5)), css(c.surface)));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(4);
    auto line = [box](QLabel *a, QLabel *b, QLabel *d) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        a->setFixedWidth(160);
        row->addWidget(a);
        row->addWidget(b, 1);
        row->addWidget(d, 1);
        return row;
    };
    col->addLayout(line(Kit::label(tr_("datadiff_column"), c.onSurfaceVariant, Kit::pt(8), 700, box),
                        Kit::label(QStringLiteral("Source"), ddm::kGreen, Kit::pt(8), 700, box),
                        Kit::label(QStringLiteral("Target"), ddm::kAmber, Kit::pt(8), 700, box)));
    col->addWidget(Kit::divider(box));
    const QFont mono = AppTheme::monospaceFont(8.5);
    for (const QString &name : m_row.changedColumns) {
        auto *n = Kit::label(name, c.onSurface, mono, box);
        auto *s = new ElidedLabel(ddm::detailText(m_row.source, name), box);
        auto *t = new ElidedLabel(ddm::detailText(m_row.target, name), box);
        for (auto [l, color] : {std::pair{s, ddm::kGreen}, std::pair{t, ddm::kAmber}}) {
            l->setFont(mono);
            Kit::setTextColor(l, color);
        }
        col->addLayout(line(n, s, t));
    }
    pad->addWidget(box);
    return outer;
}

// --- screen ---

DataDiffScreen::DataDiffScreen(std::optional<ConnectionProfile> profile, std::optional<QString> database, SessionPool *pool,
                               std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_pool(pool ? pool : &SessionPool::instance()), m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("dataDiffScreen"));
    if (profile) {
        m_source.profile = std::move(profile);
        m_source.db = std::move(database);
    }
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    build();
    connect(&stores<ConnectionProvider>(), &Store::changed, this, &DataDiffScreen::refreshSelectors);
    // After the first frame: the source's databases, then the tables of the chosen one.
    if (m_source.profile)
        QTimer::singleShot(0, this, [this, generation = m_source.generation] {
            if (!m_source.profile || m_source.generation != generation) return;
            const ConnectionProfile p = *m_source.profile;
            _loadDbs(p, true, [this, p, generation] {
                if (m_source.generation == generation && m_source.db) _loadTables(p, *m_source.db, true);
            });
        });
}

void DataDiffScreen::build() {
    const auto &c = AppTheme::colors();
    m_shownDark = AppTheme::isDark();
    delete m_root;
    m_tiles.clear();
    m_pills.clear();
    m_badges.clear();
    m_listStale = true;
    m_root = new QWidget(this);
    m_root->setObjectName(QStringLiteral("dataDiffRoot"));
    m_root->setAttribute(Qt::WA_StyledBackground);
    m_root->setStyleSheet(QStringLiteral("#dataDiffRoot { background: %1; }").arg(css(c.surface)));
    layout()->addWidget(m_root);
    auto *col = new QVBoxLayout(m_root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Title bar.
    auto *bar = new QWidget(m_root);
    auto *emblem = new QWidget(bar);
    emblem->setObjectName(QStringLiteral("dataDiffEmblem"));
    emblem->setFixedSize(28, 28);
    emblem->setAttribute(Qt::WA_StyledBackground);
    emblem->setStyleSheet(
        QStringLiteral("#dataDiffEmblem { border-radius: 8px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                       "stop:0 %1, stop:1 %2); }")
            .arg(css(ddm::kAccent), css(ddm::kIndigo)));
    auto *emblemRow = new QHBoxLayout(emblem);
    emblemRow->setContentsMargins(0, 0, 0, 0);
    emblemRow->addWidget(Kit::iconLabel(QStringLiteral("difference"), Qt::white, 16, emblem), 0, Qt::AlignCenter);
    QHBoxLayout *row = CompareSides::startTitleBar(
        bar, QStringLiteral("dataDiffBack"),
        [this] {
            if (m_onBack)
                m_onBack();
            else
                Q_EMIT backRequested();
        },
        emblem, QStringLiteral("Data Compare"));
    m_resultActions = new QWidget(bar);
    auto *acts = new QHBoxLayout(m_resultActions);
    acts->setContentsMargins(0, 0, 0, 0);
    QPushButton *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, tr_("datadiff_copy_csv_tooltip"), 20,
                                        m_resultActions);
    copy->setObjectName(QStringLiteral("dataDiffCopyCsv"));
    connect(copy, &QPushButton::clicked, this, &DataDiffScreen::_copyAsCsv);
    QPushButton *sync =
        Kit::iconButton(QStringLiteral("play_circle"), ddm::kGreen, tr_("datadiff_sync_target_tooltip"), 22, m_resultActions);
    sync->setObjectName(QStringLiteral("dataDiffSync"));
    connect(sync, &QPushButton::clicked, this, [this] { (void)_showSyncDialog(); });
    acts->addWidget(copy);
    acts->addWidget(sync);
    row->addWidget(m_resultActions);
    m_compare = CompareSides::finishTitleBar(row, bar, ddm::kAccent, QStringLiteral("compare_arrows"),
                                             QStringLiteral("dataDiffCompare"), &m_spinner);
    connect(m_compare, &QPushButton::clicked, this, &DataDiffScreen::_runCompare);
    row->addWidget(m_compare);
    col->addWidget(bar);
    col->addWidget(Kit::divider(m_root));

    col->addWidget(_buildConfigPanel());
    col->addWidget(Kit::divider(m_root));
    m_summary = _buildSummaryBar();
    col->addWidget(m_summary);
    m_partial = _buildTruncationWarning();
    col->addWidget(m_partial);
    m_filterBar = _buildFilterBar();
    col->addWidget(m_filterBar);
    col->addWidget(_buildBody(), 1);
    refresh();
}

QWidget *DataDiffScreen::_buildConfigPanel() {
    const auto &c = AppTheme::colors();
    auto *panel = new QWidget(m_root);
    panel->setObjectName(QStringLiteral("dataDiffConfig"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(_buildDbTableSelector(true), 1);
    row->addWidget(Kit::iconLabel(QStringLiteral("swap_horiz"), c.onSurfaceVariant, 22, panel), 0,
                   Qt::AlignTop | Qt::AlignHCenter);
    row->addWidget(_buildDbTableSelector(false), 1);
    col->addLayout(row);

    auto *opts = new QHBoxLayout;
    opts->setSpacing(8);
    opts->addWidget(Kit::iconLabel(QStringLiteral("key"), c.onSurfaceVariant, 16, panel));
    opts->addWidget(Kit::label(QStringLiteral("Primary Key:"), c.onSurfaceVariant, Kit::pt(9), 600, panel));
    m_pkCtrl = new QLineEdit(m_pkText, panel);
    m_pkCtrl->setObjectName(QStringLiteral("dataDiffKey"));
    m_pkCtrl->setPlaceholderText(QStringLiteral("id"));
    m_pkCtrl->setFont(AppTheme::monospaceFont(9));
    m_pkCtrl->setFixedWidth(140);
    // Compare follows each keystroke.
    connect(m_pkCtrl, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_pkText = text;
        m_compare->setEnabled(_canCompare());
    });
    opts->addWidget(m_pkCtrl);
    opts->addSpacing(12);
    opts->addWidget(Kit::iconLabel(QStringLiteral("list"), c.onSurfaceVariant, 16, panel));
    opts->addWidget(Kit::label(QStringLiteral("Limit:"), c.onSurfaceVariant, Kit::pt(9), 600, panel));
    m_limit = new QComboBox(panel);
    m_limit->setObjectName(QStringLiteral("dataDiffLimit"));
    for (int n : ddm::kRowLimits) m_limit->addItem(QString::number(n) + QStringLiteral(" rows"), n);
    m_limit->setCurrentIndex(int(ddm::kRowLimits.indexOf(m_rowLimit)));
    connect(m_limit, &QComboBox::activated, this, [this](int index) { setRowLimit(m_limit->itemData(index).toInt()); });
    opts->addWidget(m_limit);
    opts->addStretch();
    col->addLayout(opts);
    return panel;
}

QWidget *DataDiffScreen::_buildDbTableSelector(bool isSource) {
    const QColor color = isSource ? ddm::kGreen : ddm::kAmber;
    auto *w = new QWidget(m_root);
    w->setObjectName(isSource ? QStringLiteral("sourceSelector") : QStringLiteral("targetSelector"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addLayout(CompareSides::sideHeading(w, isSource, color));
    const char *hints[] = {"datadiff_search_connection", "datadiff_search_database", "datadiff_search_table"};
    const QString icons[] = {QStringLiteral("storage"), QStringLiteral("account_tree"), QStringLiteral("table_chart")};
    const QString names[] = {QStringLiteral("Connection"), QStringLiteral("Database"), QStringLiteral("Table")};
    _SearchableDropdown **parts = m_choosers[isSource ? 0 : 1];
    for (int level = 0; level < 3; ++level) {
        parts[level] = new _SearchableDropdown(tr_(hints[level]), icons[level], kDataDropdownKeys, w);
        parts[level]->setObjectName((isSource ? QStringLiteral("source") : QStringLiteral("target")) + names[level]);
        col->addWidget(parts[level]);
    }
    parts[0]->setOnClear([this, isSource] { chooseConnection(isSource, std::nullopt); });
    parts[1]->setOnClear([this, isSource] { chooseDatabase(isSource, std::nullopt); });
    parts[2]->setOnClear([this, isSource] { chooseTable(isSource, std::nullopt); });
    col->addStretch();
    return w;
}

QWidget *DataDiffScreen::_buildSummaryBar() {
    auto *bar = new QWidget(m_root);
    bar->setObjectName(QStringLiteral("dataDiffSummary"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 6);
    row->setSpacing(8);
    row->addStretch();
    m_countsLine = Kit::label(QString(), AppTheme::colors().onSurfaceVariant, AppTheme::monospaceFont(8.5), bar);
    m_countsLine->setObjectName(QStringLiteral("dataDiffCounts"));
    row->addWidget(m_countsLine);
    return bar;
}

QWidget *DataDiffScreen::_buildTruncationWarning() {
    auto *strip = new QWidget(m_root);
    strip->setObjectName(QStringLiteral("dataDiffPartial"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#dataDiffPartial { background: %1; }").arg(css(withOpacity(ddm::kAmber, 0.14))));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(QStringLiteral("warning_amber"), ddm::kDarkAmber, 18, strip), 0, Qt::AlignTop);
    m_partialText = Kit::label(QString(), AppTheme::isDark() ? ddm::kAmber : ddm::kDarkAmber, Kit::pt(8.5), 500, strip);
    m_partialText->setWordWrap(true);
    m_partialText->setTextFormat(Qt::PlainText);
    row->addWidget(m_partialText, 1);
    return strip;
}

QWidget *DataDiffScreen::_buildFilterBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(m_root);
    bar->setObjectName(QStringLiteral("dataDiffFilterBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 6, 16, 8);
    row->setSpacing(8);
    const std::tuple<QString, QString, QColor> pills[] = {
        {tr_("datadiff_different"), QStringLiteral("different"), ddm::kAmber},
        {QStringLiteral("Source Only"), QStringLiteral("source"), ddm::kGreen},
        {QStringLiteral("Target Only"), QStringLiteral("target"), ddm::kIndigo},
        {tr_("datadiff_same"), QStringLiteral("same"), c.primary},
        {tr_("datadiff_all"), QStringLiteral("all"), c.onSurfaceVariant},
    };
    for (const auto &[label, value, color] : pills) {
        auto *pill = new _FilterChip(label, color, bar);
        pill->setObjectName(QStringLiteral("filterPill"));
        pill->setProperty("filter", value);
        connect(pill, &QAbstractButton::clicked, this, [this, value] { setFilter(value); });
        row->addWidget(pill);
        m_pills << pill;
    }
    row->addStretch();
    return bar;
}

QWidget *DataDiffScreen::_buildBody() {
    const auto &c = AppTheme::colors();
    m_body = new QStackedWidget(m_root);
    m_body->setObjectName(QStringLiteral("dataDiffBody"));
    // 0 comparing
    m_comparingLines[0] = CompareSides::centredLine(QString(), c.onSurface, Kit::pt(10.5), 600);
    m_comparingLines[1] = CompareSides::centredLine(QString(), c.onSurfaceVariant, Kit::pt(8.5), 400);
    m_body->addWidget(
        CompareSides::centredColumn(m_body, {new BusySpinner(32, ddm::kAccent), m_comparingLines[0], m_comparingLines[1]}));
    // 1 error
    m_errorLabel = CompareSides::centredLine(QString(), c.error, Kit::pt(9.5), 400);
    m_errorLabel->setObjectName(QStringLiteral("dataDiffError"));
    m_errorLabel->setFont(AppTheme::monospaceFont(9));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFixedWidth(560);
    m_body->addWidget(
        CompareSides::centredColumn(m_body, {Kit::iconLabel(QStringLiteral("error_outline"), c.error, 44), m_errorLabel}));
    // 2 empty
    m_body->addWidget(CompareSides::centredColumn(
        m_body, {Kit::iconLabel(QStringLiteral("difference"), withOpacity(c.onSurfaceVariant, 0.3), 72),
                 CompareSides::centredLine(tr_("datadiff_empty_hint"), c.onSurface, Kit::pt(11), 600),
                 CompareSides::centredLine(tr_("datadiff_empty_subtitle"), c.onSurfaceVariant, Kit::pt(9), 400)}));
    // 3 nothing under the filter
    auto *none = CompareSides::centredLine(tr_("datadiff_no_match"), c.onSurface, Kit::pt(10.5), 600);
    none->setObjectName(QStringLiteral("dataDiffNoMatch"));
    m_body->addWidget(
        CompareSides::centredColumn(m_body, {Kit::iconLabel(QStringLiteral("check_circle"), ddm::kGreen, 48), none}));
    // 4 header and list
    auto *page = new QWidget(m_body);
    auto *pageCol = new QVBoxLayout(page);
    pageCol->setContentsMargins(0, 0, 0, 0);
    pageCol->setSpacing(0);
    m_header = new QWidget(page);
    m_header->setObjectName(QStringLiteral("dataDiffHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_header->setStyleSheet(
        QStringLiteral("#dataDiffHeader { background: %1; }").arg(css(withOpacity(c.onSurfaceVariant, 0.06))));
    cellRow(m_header);
    pageCol->addWidget(m_header);
    m_scroll = PanelParts::scrollColumn(QStringLiteral("dataDiffRows"), &m_tileColumn, QMargins(), 0);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tileColumn->addStretch();
    // Tiles are built as the list scrolls towards its end, and while the built ones do not fill the view.
    auto more = [this] {
        QScrollBar *sb = m_scroll->verticalScrollBar();
        if (sb->value() >= sb->maximum() - m_scroll->viewport()->height()) addTiles(kTileBatch);
    };
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, more);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, more);
    pageCol->addWidget(m_scroll, 1);
    m_body->addWidget(page);
    return m_body;
}

void DataDiffScreen::_loadDbs(const ConnectionProfile &profile, bool isSource, std::function<void()> then) {
    CompareSides::loadDatabases(
        this, m_pool, profile, [this, isSource]() -> CompareSide & { return side(isSource); }, QStringLiteral("Error: "),
        [this, then = std::move(then)] {
            refresh();
            if (then) then();
        });
}

void DataDiffScreen::_loadTables(const ConnectionProfile &profile, const QString &database, bool isSource) {
    const quint64 generation = side(isSource).tableGeneration;
    QPointer<DataDiffScreen> self(this);
    SessionPool *pool = m_pool;
    auto fail = [self](const QString &error) {
        if (self) FloatingMessage::show(self, QStringLiteral("Error: ") + error, 4000, AppTheme::colors().error);
    };
    auto apply = [self, isSource, generation](const Rows &tables) {
        if (!self) return;
        Side &s = self->side(isSource);
        // Made for another connection or database than the side has now: dropped.
        if (s.tableGeneration != generation) return;
        QStringList names;
        for (const Row &t : tables) names << t.text(QStringLiteral("name"));
        std::sort(names.begin(), names.end()); // by code units: upper case first
        s.tableList = names;
        self->refresh();
    };
    pooledCall<Rows>(
        pool, profile, [database](BaseSession &session) { return session.getTables(database); }, apply, fail);
}

void DataDiffScreen::chooseConnection(bool isSource, const std::optional<ConnectionProfile> &profile) {
    Side &s = side(isSource);
    s.profile = profile;
    s.db.reset();
    s.table.reset();
    s.dbList.clear();
    s.tableList.clear();
    ++s.generation;
    ++s.tableGeneration;
    refresh();
    if (!profile) return;
    // A connection with a single database lists its tables as well, as start-up does.
    const ConnectionProfile p = *profile;
    const quint64 generation = s.generation;
    _loadDbs(p, isSource, [this, p, isSource, generation] {
        const Side &now = side(isSource);
        if (now.generation == generation && now.dbList.size() == 1 && now.db) _loadTables(p, *now.db, isSource);
    });
}

void DataDiffScreen::chooseDatabase(bool isSource, const std::optional<QString> &database) {
    Side &s = side(isSource);
    s.db = database;
    s.table.reset();
    s.tableList.clear();
    ++s.tableGeneration;
    refresh();
    if (database && s.profile) _loadTables(*s.profile, *database, isSource);
}

void DataDiffScreen::chooseTable(bool isSource, const std::optional<QString> &table) {
    side(isSource).table = table;
    refresh();
}

void DataDiffScreen::setFilter(const QString &filter) {
    m_filter = filter;
    m_listStale = true;
    refresh();
}

void DataDiffScreen::setRowLimit(int limit) {
    m_rowLimit = limit > 0 ? limit : 500;
    refresh();
}

bool DataDiffScreen::_canCompare() const {
    return m_source.profile && m_source.db && m_source.table && m_target.profile && m_target.db && m_target.table &&
           !m_pkText.trimmed().isEmpty();
}

void DataDiffScreen::_runCompare() {
    if (m_comparing || !_canCompare()) return;
    // Every value is read now: choices may change while the comparison runs.
    const ConnectionProfile source = *m_source.profile, target = *m_target.profile;
    const QString sourceDb = *m_source.db, targetDb = *m_target.db, sourceTable = *m_source.table, targetTable = *m_target.table;
    const QString key = m_pkText.trimmed();
    const int limit = m_rowLimit;
    m_comparing = true;
    m_errorText.reset();
    m_result.reset();
    m_listStale = true;
    refresh();
    DatabaseDiffService::compareTableData(limit, key, source, target, sourceDb, targetDb, sourceTable, targetTable, m_pool)
        .then(this, [this, target, targetDb](QFuture<TableDataDiffResult> done) {
            m_comparing = false;
            try {
                m_result = done.result();
                m_comparedProfile = target;
                m_comparedDb = targetDb;
            } catch (...) {
                m_errorText = displayMessage(std::current_exception());
            }
            m_listStale = true;
            refresh();
        });
}

void DataDiffScreen::_copyAsCsv() {
    if (!m_result) return;
    QGuiApplication::clipboard()->setText(ddm::csvText(*m_result));
    FloatingMessage::show(this, tr_("datadiff_copied_csv"), 2000);
}

_DataSyncDialog *DataDiffScreen::_showSyncDialog() {
    if (!m_result || !m_comparedProfile || m_comparedDb.isEmpty()) return nullptr;
    // The rows go to the target the comparison was made with, whatever the pickers say now.
    const QString engine = m_comparedProfile->engine;
    const QString key = m_pkText.trimmed().isEmpty() ? QStringLiteral("id") : m_pkText.trimmed();
    const QString script = DatabaseDiffService::generateDataSyncScript(*m_result, engine, key, false, true, true, m_comparedDb);
    return new _DataSyncDialog(this, script, *m_result, *m_comparedProfile, m_comparedDb, key, engine, m_pool);
}

void DataDiffScreen::refresh() {
    refreshSelectors();
    m_resultActions->setVisible(m_result.has_value());
    m_spinner->setVisible(m_comparing);
    m_compare->setVisible(!m_comparing);
    m_compare->setEnabled(_canCompare());
    m_limit->setCurrentIndex(qMax(0, int(ddm::kRowLimits.indexOf(m_rowLimit))));
    refreshResult();

    if (m_comparing) {
        m_comparingLines[0]->setText(tr_("datadiff_comparing_data") + QLatin1Char(' ') + m_source.table.value_or(QString()) +
                                     QStringLiteral("..."));
        m_comparingLines[1]->setText(tr_("datadiff_fetching") + QLatin1Char(' ') + QString::number(m_rowLimit) +
                                     QLatin1Char(' ') + tr_("datadiff_rows_from_both"));
        m_body->setCurrentIndex(0);
    } else if (m_errorText) {
        m_errorLabel->setText(*m_errorText);
        m_body->setCurrentIndex(1);
    } else if (!m_result) {
        m_body->setCurrentIndex(2);
    } else if (m_listed.isEmpty()) {
        m_body->setCurrentIndex(3);
    } else {
        m_body->setCurrentIndex(4);
    }
}

void DataDiffScreen::refreshSelectors() {
    const QList<ConnectionProfile> offered = CompareSides::offeredProfiles(stores<ConnectionProvider>().profiles());
    for (bool isSource : {true, false}) {
        const Side &s = side(isSource);
        _SearchableDropdown **parts = m_choosers[isSource ? 0 : 1];
        CompareSides::offerConnections(parts[0], offered, s.profile,
                                       [this, isSource](const ConnectionProfile &p) { chooseConnection(isSource, p); });
        CompareSides::offerNames(parts[1], s.dbList, s.db, [this, isSource](const QString &n) { chooseDatabase(isSource, n); });
        CompareSides::offerNames(parts[2], s.tableList, s.table,
                                 [this, isSource](const QString &n) { chooseTable(isSource, n); });
    }
}

void DataDiffScreen::refreshResult() {
    const auto &c = AppTheme::colors();
    const bool has = m_result.has_value();
    m_summary->setVisible(has);
    m_filterBar->setVisible(has);
    m_partial->setVisible(has && m_result->truncated);
    for (_FilterChip *pill : std::as_const(m_pills)) pill->setSelected(pill->property("filter").toString() == m_filter);
    if (!m_listStale) return;
    m_listStale = false;
    auto *summaryRow = static_cast<QHBoxLayout *>(m_summary->layout());
    for (_StatBadge *b : std::as_const(m_badges)) delete b;
    m_badges.clear();
    if (has) {
        const TableDataDiffResult &r = *m_result;
        const std::tuple<QString, int, QColor> badges[] = {
            {QStringLiteral("Total"), int(r.rows.size()), c.primary},
            {tr_("datadiff_different"), r.differentCount, ddm::kAmber},
            {QStringLiteral("+ Source"), r.onlyInSourceCount, ddm::kGreen},
            {QStringLiteral("+ Target"), r.onlyInTargetCount, ddm::kIndigo},
            {tr_("datadiff_same"), r.sameCount, c.onSurfaceVariant},
        };
        int at = 0;
        for (const auto &[label, count, color] : badges) {
            auto *b = new _StatBadge(label, count, color, m_summary);
            summaryRow->insertWidget(at++, b);
            m_badges << b;
        }
        m_countsLine->setText(QStringLiteral("Source: ") + QString::number(r.sourceRowCount) + QLatin1Char(' ') +
                              tr_("datadiff_rows") + QStringLiteral("  |  Target: ") + QString::number(r.targetRowCount) +
                              QLatin1Char(' ') + tr_("datadiff_rows"));
        m_partialText->setText(ddm::partialWarning(r.limit));
    }
    m_listed = has ? ddm::filteredRows(*m_result, m_filter) : QList<int>();
    m_columns = has ? ddm::shownColumns(*m_result, m_listed) : QStringList();
    rebuildList();
}

void DataDiffScreen::rebuildList() {
    const auto &c = AppTheme::colors();
    QLayout *head = m_header->layout();
    Kit::clearLayout(head, Kit::ClearMode::Now);
    auto *headRow = static_cast<QHBoxLayout *>(head);
    auto headLabel = [this, &c](const QString &text) {
        auto *l = new ElidedLabel(text, m_header);
        l->setObjectName(QStringLiteral("headerCell"));
        Kit::applyStyle(l, c.onSurfaceVariant, Kit::pt(8), 700);
        return l;
    };
    QLabel *status = headLabel(QStringLiteral("Status"));
    status->setFixedWidth(kStatusWidth);
    headRow->addWidget(status);
    for (int i = 0; i < qMin(ddm::kShownColumns, int(m_columns.size())); ++i) headRow->addWidget(headLabel(m_columns[i]), 1);
    if (m_columns.size() > ddm::kShownColumns) {
        QLabel *more = headLabel(ddm::moreColumnsLabel(m_columns));
        more->setFixedWidth(kEndCellWidth);
        headRow->addWidget(more);
    }
    for (_RowDiffTile *t : std::as_const(m_tiles)) {
        t->hide();
        t->deleteLater();
    }
    m_tiles.clear();
    addTiles(kTileBatch);
    m_scroll->verticalScrollBar()->setValue(0);
}

void DataDiffScreen::addTiles(int count) {
    if (!m_result) return;
    for (int n = 0; n < count && m_tiles.size() < m_listed.size(); ++n) {
        auto *tile = new _RowDiffTile(m_result->rows[m_listed[m_tiles.size()]], m_columns);
        m_tileColumn->insertWidget(m_tileColumn->count() - 1, tile);
        m_tiles << tile;
    }
}

void DataDiffScreen::buildAllTiles() { addTiles(int(m_listed.size())); }

_SearchableDropdown *DataDiffScreen::chooser(bool isSource, int level) const { return m_choosers[isSource ? 0 : 1][level]; }

QList<_StatBadge *> DataDiffScreen::badges() const { return m_badges; }

QString DataDiffScreen::countsLine() const { return m_countsLine->text(); }

QString DataDiffScreen::partialText() const { return m_partialText->text(); }

QString DataDiffScreen::errorShown() const { return m_errorLabel->text(); }

QStringList DataDiffScreen::headerTexts() const {
    QStringList out;
    for (auto *l : m_header->findChildren<ElidedLabel *>(QStringLiteral("headerCell"), Qt::FindDirectChildrenOnly))
        out << l->fullText();
    return out;
}

QString DataDiffScreen::bodyState() const {
    static const char *const names[] = {"comparing", "error", "empty", "none", "list"};
    return QString::fromLatin1(names[m_body->currentIndex()]);
}

void DataDiffScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark) && m_root) QTimer::singleShot(0, this, [this] { build(); });
}

// The desktop's tab goes home with its back arrow; a pushed page closes itself.
WF_TOOL_SCREEN(datadiff, [](const ToolScreenContext &ctx) -> QWidget * {
    return new DataDiffScreen(std::nullopt, std::nullopt, nullptr,
                              ctx.host == ToolScreenContext::Host::desktopTab ? ctx.showHome : std::function<void()>{});
});
