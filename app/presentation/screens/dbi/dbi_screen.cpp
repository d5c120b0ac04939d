#include "presentation/screens/dbi/dbi_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/dbi/dbi_sql_builder.h"
#include "domain/services/dbi/dbi_stores.h"
#include "presentation/screens/dbi/dbi_filter_editor.h"
#include "presentation/screens/dbi/dbi_screen_parts.h"
#include "presentation/widgets/dbi_chart/dbi_chart_spec.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

const QColor kDbiDimensionBlue(0x4F, 0x86, 0xF7);
const QColor kDbiMeasureTeal(0x34, 0xC4, 0xA9);
const QColor kDbiAmber(0xF5, 0xA6, 0x23);
const QColor kDbiDanger(0xEF, 0x44, 0x44);

QColor dbiRoleColor(const DbiField &field) { return field.role == DbiRole::measure ? kDbiMeasureTeal : kDbiDimensionBlue; }

QString dbiTypeIcon(DbiDataType type) {
    switch (type) {
    case DbiDataType::text: return QStringLiteral("text_fields");
    case DbiDataType::number: return QStringLiteral("tag");
    case DbiDataType::date: return QStringLiteral("calendar_today");
    case DbiDataType::boolean: return QStringLiteral("toggle_on");
    }
    return QStringLiteral("text_fields");
}

struct DbiKindButton {
    DbiChartType kind;
    const char *icon;
};
// The chart-kind bar, in its order ("Auto" first, a divider after it).
constexpr std::array<DbiKindButton, 12> kDbiKindButtons{{{DbiChartType::auto_, "auto_fix_high"},
                                                         {DbiChartType::bar, "bar_chart"},
                                                         {DbiChartType::barGrouped, "assessment"},
                                                         {DbiChartType::barStacked, "stacked_bar_chart"},
                                                         {DbiChartType::line, "show_chart"},
                                                         {DbiChartType::area, "area_chart"},
                                                         {DbiChartType::pie, "pie_chart"},
                                                         {DbiChartType::scatter, "scatter_plot"},
                                                         {DbiChartType::heatmap, "grid_on"},
                                                         {DbiChartType::treemap, "view_quilt"},
                                                         {DbiChartType::kpi, "looks_one"},
                                                         {DbiChartType::pivotTable, "table_chart"}}};

Json dbiRowJson(const Row &row) {
    Json j = Json::object();
    const QStringList names = row.columns();
    for (int i = 0; i < names.size(); ++i) {
        const QVariant v = row.valueAt(i);
        if (!v.isValid() || v.isNull())
            j[names[i].toStdString()] = nullptr;
        else
            j[names[i].toStdString()] = v.toString().toStdString();
    }
    return j;
}

struct DbiShelfFrame {
    _DbiTile *row;
    FlowLayout *flow;
    QWidget *holder;
};

QWidget *dbiHint(const QString &text, bool bright, QWidget *parent);

// A drop row: its label at the left, a wrapping row of chips (or the hint when `empty`), the
// hint drawn brighter while a drag hovers.
DbiShelfFrame dbiShelfFrame(const QString &label, const QString &objectName, bool empty) {
    const auto &c = AppTheme::colors();
    auto *row = new _DbiTile;
    row->setObjectName(objectName);
    row->setMinimumHeight(44);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->setSpacing(8);
    auto *name = Kit::label(label, c.onSurfaceVariant, 12, QFont::DemiBold, row);
    name->setFixedWidth(64);
    line->addWidget(name);
    auto *holder = new QWidget(row);
    auto *flow = new FlowLayout(holder, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    if (empty) flow->addWidget(dbiHint(QStringLiteral("Tarik field ke sini"), false, holder));
    line->addWidget(holder, 1);
    QObject::connect(row, &_DbiTile::hoverChanged, holder, [holder](bool on) {
        if (auto *hint = holder->findChild<QLabel *>(QStringLiteral("dbiDropHint")))
            Kit::setTextColor(hint, on ? AppTheme::colors().primary : AppTheme::withOpacity(AppTheme::colors().onSurfaceVariant, 0.7));
    });
    return {row, flow, holder};
}

QWidget *dbiHint(const QString &text, bool bright, QWidget *parent) {
    const auto &c = AppTheme::colors();
    QFont f = Kit::bodyFont(12);
    f.setItalic(true);
    auto *hint = Kit::label(text, bright ? c.primary : AppTheme::withOpacity(c.onSurfaceVariant, 0.7), f, parent);
    hint->setObjectName(QStringLiteral("dbiDropHint"));
    return hint;
}

} // namespace

DbiScreen::DbiScreen(std::shared_ptr<BaseSession> session, QString database, std::optional<QString> table, QString engine,
                     QString connectionId, QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_database(std::move(database)), m_tableParam(std::move(table)),
      m_engine(std::move(engine)), m_connectionId(std::move(connectionId)), m_table(m_tableParam) {
    setObjectName(QStringLiteral("dbiScreen"));
    setAutoFillBackground(true);
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { (void)_run(); });
    markSaved();
    build();
    redraw();
    if (m_table)
        (void)_loadFields();
    else
        (void)_loadTables();
}

DbiScreen::~DbiScreen() { m_debounce->stop(); }

// --- state ---

DbiChartView *DbiScreen::chartView() const { return m_chart.data(); }

_TableChooser *DbiScreen::tableChooser() const { return m_chooser.data(); }

bool DbiScreen::runScheduled() const { return m_debounce->isActive(); }

QList<DbiField> DbiScreen::_dimensions() const {
    QList<DbiField> out;
    for (const DbiField &f : m_fields)
        if (f.role == DbiRole::dimension) out << f;
    return out;
}

QList<DbiField> DbiScreen::_measures() const {
    QList<DbiField> out;
    for (const DbiField &f : m_fields)
        if (f.role == DbiRole::measure) out << f;
    return out;
}

// --- loading ---

QFuture<void> DbiScreen::_loadTables() {
    m_tablesLoading = true;
    redrawDataPane();
    auto done = async::startedPromise<void>();
    table_tools::onSettled(
        this, m_session->getTables(m_database),
        [this, done](const Rows &rows) {
            QStringList names;
            for (const Row &r : rows) {
                const QString name = r.isNull(QStringLiteral("name")) ? QString() : r.text(QStringLiteral("name"));
                if (!name.isEmpty()) names << name;
            }
            std::sort(names.begin(), names.end()); // code-unit order, case-sensitive
            m_tables = names;
            m_tablesLoading = false;
            redraw();
            done->finish();
        },
        [this, done](const QString &message) {
            m_error = QStringLiteral("Gagal memuat daftar tabel: ") + message;
            m_tablesLoading = false;
            redraw();
            done->finish();
        });
    return done->future();
}

QFuture<void> DbiScreen::_loadFields() {
    m_busy = true;
    const quint64 number = ++m_fieldsNumber;
    redraw();
    auto done = async::startedPromise<void>();
    table_tools::onSettled(
        this, m_session->getTableSchema(m_database, m_table.value_or(QString())),
        [this, done, number](const Rows &rows) {
            if (number == m_fieldsNumber) {
                QList<DbiField> fields;
                for (const Row &r : rows) {
                    DbiField f = DbiField::fromSchemaRow(r);
                    if (!f.name.isEmpty()) fields << f;
                }
                m_fields = fields;
                m_busy = false;
                redraw();
            }
            done->finish();
        },
        [this, done, number](const QString &message) {
            if (number == m_fieldsNumber) {
                m_error = QStringLiteral("Gagal memuat kolom: ") + message;
                m_busy = false;
                redraw();
            }
            done->finish();
        });
    return done->future();
}

void DbiScreen::clearShelfState() {
    m_fields.clear();
    m_result.reset();
    m_error.reset();
    m_lastSql.reset();
    m_shelf.columns.clear();
    m_shelf.rows.clear();
    m_shelf.color.reset();
    m_shelf.size.reset();
    m_shelf.label.reset();
    m_shelf.filters.clear();
    m_debounce->stop();
    ++m_runNumber; // answers of runs on the former table are dropped
    ++m_fieldsNumber;
    m_busy = false;
}

void DbiScreen::_selectTable(const QString &table) {
    clearShelfState();
    m_table = table;
    (void)_loadFields();
}

void DbiScreen::_changeSource() {
    clearShelfState();
    m_table.reset();
    redraw();
    if (m_tables.isEmpty()) (void)_loadTables();
}

// --- the run ---

void DbiScreen::_scheduleRun() { m_debounce->start(); }

QFuture<void> DbiScreen::_run() {
    if (!m_table) return async::ready();
    const quint64 number = ++m_runNumber;
    if (m_shelf.isEmpty()) {
        m_result.reset();
        m_error.reset();
        m_lastSql.reset();
        m_busy = false;
        redraw();
        return async::ready();
    }
    m_busy = true;
    m_error.reset();
    const DbiShelf planned = m_shelf;
    const std::optional<QString> sql = DbiSqlBuilder(DbiSqlDialect(m_session->dialect())).build(m_database, planned, *m_table);
    m_lastSql = sql;
    if (!sql) {
        m_busy = false;
        m_result.reset();
        redraw();
        return async::ready();
    }
    redraw();
    auto done = async::startedPromise<void>();
    table_tools::onSettled(
        this, m_session->queryData(*sql),
        [this, done, number, planned](const Rows &rows) {
            if (number == m_runNumber) {
                m_result = _resultFromRows(planned, rows);
                m_busy = false;
                redraw();
            }
            done->finish();
        },
        [this, done, number](const QString &message) {
            if (number == m_runNumber) {
                m_error = QStringLiteral("Query gagal: ") + message;
                m_busy = false;
                redraw();
            }
            done->finish();
        });
    return done->future();
}

DbiResultSet DbiScreen::_resultFromRows(const DbiShelf &shelf, const Rows &rows) {
    const QList<DbiPlanEntry> plan = DbiResolver::plan(shelf);
    QList<DbiRow> out;
    out.reserve(rows.size());
    for (const Row &r : rows) out << dbiRowJson(r);
    const bool truncated = rows.size() >= DbiSqlBuilder::maxRows;
    return DbiResultSet(DbiResolver::dimensions(plan), DbiResolver::measures(plan), std::move(out), truncated);
}

// --- shelf changes ---

void DbiScreen::_handleDrop(DbiShelfSlot slot, std::optional<int> index, const _DragData &drag) {
    dbishelf::placeDrop(m_shelf, slot, index, drag);
    redraw();
    _scheduleRun();
}

void DbiScreen::_updatePill(const _PillRef &at, const DbiPill &pill) {
    if (dbishelf::putPill(m_shelf, at, pill)) redraw();
    _scheduleRun();
}

void DbiScreen::_removePill(const _PillRef &at) {
    dbishelf::removeFrom(m_shelf, at);
    redraw();
    _scheduleRun();
}

void DbiScreen::_onPillMenu(const _PillRef &at, const DbiPill &pill, const QString &value) {
    if (value == QLatin1String("remove")) {
        _removePill(at);
        return;
    }
    if (const std::optional<DbiPill> changed = dbishelf::menuChoice(pill, value)) _updatePill(at, *changed);
}

void DbiScreen::_swapRowsCols() {
    dbishelf::swapRowsCols(m_shelf);
    redraw();
    _scheduleRun();
}

void DbiScreen::_setChartKind(DbiChartType kind) {
    m_kind = kind;
    redraw();
}

void DbiScreen::_toggleLabels() {
    m_labels = !m_labels;
    redraw();
}

// --- filters ---

QFuture<void> DbiScreen::_addFilter(const DbiField &field) {
    DbiFilterDef f;
    f.field = field;
    f.kind = field.dataType == DbiDataType::number ? DbiFilterKind::range
             : field.dataType == DbiDataType::date ? DbiFilterKind::dateRange
                                                   : DbiFilterKind::inList;
    m_shelf.filters << f;
    redraw();
    return _editFilter(int(m_shelf.filters.size()) - 1, f);
}

QFuture<void> DbiScreen::_editFilter(int position, const DbiFilterDef &filter) {
    auto done = async::startedPromise<void>();
    const QFuture<QStringList> values = filter.kind == DbiFilterKind::inList ? _fetchDistinct(filter.field) : async::ready(QStringList{});
    auto openEditor = [this, done, position, filter](const QStringList &offered) {
        const QFuture<std::optional<DbiFilterDef>> answer = _FilterEditorDialog::ask(this, filter, offered, _measures());
        table_tools::onSettled(
            this, answer,
            [this, done, position](const std::optional<DbiFilterDef> &edited) {
                if (edited && position < m_shelf.filters.size()) {
                    m_shelf.filters[position] = *edited;
                    redraw();
                    _scheduleRun();
                }
                done->finish();
            },
            [done](const QString &) { done->finish(); });
    };
    table_tools::onSettled(this, values, openEditor, [openEditor](const QString &) { openEditor({}); });
    return done->future();
}

void DbiScreen::_removeFilter(int position) {
    if (position < 0 || position >= m_shelf.filters.size()) return;
    m_shelf.filters.removeAt(position);
    redraw();
    _scheduleRun();
}

QFuture<QStringList> DbiScreen::_fetchDistinct(const DbiField &field) {
    const DbiSqlDialect dialect(m_session->dialect());
    const QString c = dialect.q(field.name);
    const QString t = dialect.qualifiedTable(m_database, m_table.value_or(QString()));
    const QString sql = QStringLiteral("SELECT DISTINCT ") + c + QStringLiteral(" AS v FROM ") + t + QStringLiteral(" WHERE ") + c +
                        QStringLiteral(" IS NOT NULL ORDER BY v LIMIT ") + QString::number(kDistinctLimit);
    auto out = async::startedPromise<QStringList>();
    auto answer = [out](const QStringList &values) {
        out->addResult(values);
        out->finish();
    };
    table_tools::onSettled(
        this, m_session->queryData(sql),
        [answer](const Rows &rows) {
            QStringList values;
            for (const Row &r : rows) {
                const QString v = r.isNull(QStringLiteral("v")) ? QString() : r.text(QStringLiteral("v"));
                if (!v.isEmpty()) values << v;
            }
            answer(values);
        },
        [answer](const QString &) { answer({}); });
    return out->future();
}

// --- saving and opening ---

Json DbiScreen::workForm() const { return m_shelf.toJson(); }

void DbiScreen::markSaved() { m_savedForm = workForm(); }

QFuture<bool> DbiScreen::_saveWorksheetDialog() {
    auto done = async::startedPromise<bool>();
    auto answer = [done](bool ok) {
        if (done->future().isFinished()) return;
        done->addResult(ok);
        done->finish();
    };
    table_tools::onSettled(
        this, dbiws::_NameDialog::ask(this),
        [this, answer](const std::optional<QString> &text) {
            const QString name = text ? text->trimmed() : QString();
            if (name.isEmpty()) return answer(false);
            DbiWorksheet ws;
            ws.name = name;
            ws.engine = m_engine;
            ws.database = m_database;
            ws.table = m_table.value_or(m_tableParam.value_or(QString()));
            ws.inMemory = false;
            ws.shelf = m_shelf.clone();
            ws.chartType = m_kind;
            ws.connectionId = m_connectionId;
            const Json savedForm = ws.shelf.toJson();
            table_tools::onSettled(
                this, DbiWorksheetStore::save(ws),
                [this, answer, name, savedForm] {
                    m_savedForm = savedForm;
                    FloatingMessage::show(this, QStringLiteral("Worksheet \"") + name + QStringLiteral("\" disimpan"), 2500);
                    answer(true);
                },
                [this, answer](const QString &message) {
                    FloatingMessage::show(this, message, 4000, AppTheme::colors().error);
                    answer(false);
                });
        },
        [answer](const QString &) { answer(false); });
    return done->future();
}

QFuture<void> DbiScreen::_openWorksheetDialog() {
    auto done = async::startedPromise<void>();
    auto finish = [done] { done->finish(); };
    table_tools::onSettled(
        this, DbiWorksheetStore::loadAll(),
        [this, finish](const QList<DbiWorksheet> &saved) {
            if (saved.isEmpty()) {
                FloatingMessage::show(this, QStringLiteral("Belum ada worksheet tersimpan"), 4000);
                return finish();
            }
            table_tools::onSettled(
                this, dbiws::_OpenWorksheetDialog::ask(this, saved),
                [this, finish](const std::optional<DbiWorksheet> &chosen) {
                    if (chosen) _applyWorksheet(*chosen);
                    finish();
                },
                [finish](const QString &) { finish(); });
        },
        [this, finish](const QString &) {
            FloatingMessage::show(this, QStringLiteral("Belum ada worksheet tersimpan"), 4000);
            finish();
        });
    return done->future();
}

void DbiScreen::_applyWorksheet(const DbiWorksheet &worksheet) {
    m_shelf.columns = worksheet.shelf.columns;
    m_shelf.rows = worksheet.shelf.rows;
    m_shelf.color = worksheet.shelf.color;
    m_shelf.size = worksheet.shelf.size;
    m_shelf.label = worksheet.shelf.label;
    m_shelf.filters = worksheet.shelf.filters;
    m_kind = worksheet.chartType;
    markSaved();
    m_debounce->stop();
    redraw();
    (void)_run();
}

void DbiScreen::_showSqlDialog() { dbiws::showSqlDialog(this, m_lastSql.value_or(QString())); }

void DbiScreen::_openDashboards() { Q_EMIT dashboardsRequested(); }

void DbiScreen::requestBack() {
    QPointer<DbiScreen> self(this);
    Unsaved::leaveAsking(this, [self] {
        if (self) Q_EMIT self->backRequested();
    });
}

bool DbiScreen::hasUnsavedChanges() const {
    const bool blank = m_shelf.isEmpty() && m_shelf.filters.isEmpty();
    return !blank && workForm() != m_savedForm;
}

QString DbiScreen::unsavedSummary() const {
    return tr_("dbi_unsaved_summary") + QLatin1Char(' ') + m_table.value_or(m_database);
}

QFuture<bool> DbiScreen::saveUnsavedChanges() { return _saveWorksheetDialog(); }

void DbiScreen::discardUnsavedChanges() { markSaved(); }

// --- the view ---

void DbiScreen::build() {
    const auto &c = AppTheme::colors();
    m_builtDark = c.dark;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.surface);
    setPalette(pal);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildAppBar());
    col->addWidget(Kit::divider(this));

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *data = new QWidget(this);
    data->setObjectName(QStringLiteral("dbiDataPane"));
    data->setFixedWidth(216);
    auto *dataCol = new QVBoxLayout(data);
    dataCol->setContentsMargins(0, 0, 0, 0);
    dataCol->setSpacing(0);
    dataCol->addWidget(paneHeader(QStringLiteral("storage"), QStringLiteral("DATA")));
    m_dataPane = new QVBoxLayout;
    m_dataPane->setContentsMargins(0, 0, 0, 0);
    m_dataPane->setSpacing(0);
    dataCol->addLayout(m_dataPane, 1);
    body->addWidget(data);
    body->addWidget(Kit::divider(this, QColor(), Qt::Vertical));

    auto *centre = new QVBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    m_shelves = new QVBoxLayout;
    m_shelves->setContentsMargins(12, 8, 12, 8);
    m_shelves->setSpacing(6);
    centre->addLayout(m_shelves);
    centre->addWidget(Kit::divider(this));
    auto *canvas = new QWidget(this);
    canvas->setObjectName(QStringLiteral("dbiCanvas"));
    m_canvas = new QVBoxLayout(canvas);
    m_canvas->setContentsMargins(12, 12, 12, 8);
    centre->addWidget(canvas, 1);
    auto *status = new QWidget(this);
    status->setObjectName(QStringLiteral("dbiStatusBar"));
    status->setFixedHeight(30);
    m_status = new QHBoxLayout(status);
    m_status->setContentsMargins(12, 0, 8, 0);
    m_status->setSpacing(8);
    centre->addWidget(status);
    body->addLayout(centre, 1);
    body->addWidget(Kit::divider(this, QColor(), Qt::Vertical));

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("dbiShowPane"));
    right->setFixedWidth(72);
    auto *rightCol = new QVBoxLayout(right);
    rightCol->setContentsMargins(0, 0, 0, 0);
    rightCol->setSpacing(0);
    rightCol->addWidget(paneHeader(QStringLiteral("insights"), QStringLiteral("SHOW")));
    m_showMe = new QVBoxLayout;
    m_showMe->setContentsMargins(2, 6, 2, 6);
    m_showMe->setSpacing(2);
    rightCol->addLayout(m_showMe);
    rightCol->addStretch(1);
    body->addWidget(right);
    col->addLayout(body, 1);
    m_dataKey.clear();
}

QWidget *DbiScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("dbiAppBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(6);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QStringLiteral("Kembali"), 22, bar);
    back->setObjectName(QStringLiteral("dbiBack"));
    connect(back, &QPushButton::clicked, this, &DbiScreen::requestBack);
    row->addWidget(back);
    row->addWidget(Kit::iconLabel(QStringLiteral("insights"), c.primary, 22, bar));
    auto *title = Kit::styled(new ElidedLabel(QString(), bar), c.onSurface, 16, QFont::Bold);
    title->setObjectName(QStringLiteral("dbiTitle"));
    m_title = title;
    row->addWidget(title, 1);
    auto action = [&](const QString &icon, const QString &tip, const QString &name, std::function<void()> op) {
        auto *b = Kit::iconButton(icon, c.onSurface, tip, 20, bar);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [op] { op(); });
        row->addWidget(b);
        return b;
    };
    action(QStringLiteral("swap_horiz"), QStringLiteral("Tukar Baris/Kolom"), QStringLiteral("dbiSwap"), [this] { _swapRowsCols(); });
    m_labelsButton = action(QStringLiteral("label"), QString(), QStringLiteral("dbiLabels"), [this] { _toggleLabels(); });
    action(QStringLiteral("refresh"), QStringLiteral("Refresh"), QStringLiteral("dbiRefresh"), [this] { (void)_run(); });
    action(QStringLiteral("folder_open"), QStringLiteral("Buka Worksheet"), QStringLiteral("dbiOpen"),
           [this] { (void)_openWorksheetDialog(); });
    action(QStringLiteral("save"), QStringLiteral("Simpan Worksheet"), QStringLiteral("dbiSave"), [this] { (void)_saveWorksheetDialog(); });
    action(QStringLiteral("dashboard"), QStringLiteral("Dashboards"), QStringLiteral("dbiDashboards"), [this] { _openDashboards(); });
    return bar;
}

QWidget *DbiScreen::paneHeader(const QString &icon, const QString &title) {
    const auto &c = AppTheme::colors();
    auto *strip = new QWidget(this);
    strip->setFixedHeight(34);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(4);
    row->addWidget(Kit::iconLabel(icon, c.onSurfaceVariant, 14, strip));
    row->addWidget(Kit::caption(title, c.onSurfaceVariant, 11, QFont::Bold, 0.8, strip));
    row->addStretch(1);
    return strip;
}

void DbiScreen::refreshAppBar() {
    const auto &c = AppTheme::colors();
    m_title->setText(QStringLiteral("DBI \u00B7 ") + m_table.value_or(m_database));
    m_labelsButton->setToolTip(QStringLiteral("Label ") + (m_labels ? QStringLiteral("aktif") : QStringLiteral("nonaktif")));
    Kit::setButtonIcon(m_labelsButton, m_labels ? QStringLiteral("label") : QStringLiteral("label_off"), c.onSurface, 20);
}

void DbiScreen::redraw() {
    refreshAppBar();
    redrawDataPane();
    redrawShelves();
    redrawCanvas();
    redrawShowMe();
}

void DbiScreen::redrawDataPane() {
    QStringList fieldNames;
    for (const DbiField &f : std::as_const(m_fields)) fieldNames << f.name + QLatin1Char('/') + dbi::valueName(f.dataType);
    const QString key = m_table.value_or(QStringLiteral("\x01")) + QLatin1Char('|') + m_tables.join(QLatin1Char('\x02')) +
                        QLatin1Char('|') + QString::number(m_tablesLoading) + QLatin1Char('|') + fieldNames.join(QLatin1Char(',')) +
                        QLatin1Char('|') + QString::number(m_busy && m_fields.isEmpty());
    if (key == m_dataKey) return;
    m_dataKey = key;
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_dataPane);
    m_chooser = nullptr;
    if (!m_table) {
        m_chooser = new _TableChooser(
            m_tables, m_tablesLoading, [this](const QString &t) { _selectTable(t); }, [this] { (void)_loadTables(); });
        m_dataPane->addWidget(m_chooser, 1);
        return;
    }
    auto *source = new _DbiTile;
    source->setObjectName(QStringLiteral("dbiSourceBar"));
    auto *srow = new QHBoxLayout(source);
    srow->setContentsMargins(10, 6, 8, 6);
    srow->setSpacing(6);
    srow->addWidget(Kit::iconLabel(QStringLiteral("table_chart"), c.primary, 16, source));
    srow->addWidget(Kit::styled(new ElidedLabel(*m_table, source), c.onSurface, 13, QFont::DemiBold), 1);
    srow->addWidget(Kit::iconLabel(QStringLiteral("unfold_more"), c.onSurfaceVariant, 16, source));
    source->setTap([this] { _changeSource(); });
    m_dataPane->addWidget(source);
    m_dataPane->addWidget(Kit::divider());
    if (m_busy && m_fields.isEmpty()) {
        auto *spin = new BusySpinner(24, c.primary);
        spin->setObjectName(QStringLiteral("dbiFieldsLoading"));
        m_dataPane->addStretch(1);
        m_dataPane->addWidget(spin, 0, Qt::AlignHCenter);
        m_dataPane->addStretch(1);
        return;
    }
    auto group = [&](const QString &title, const QColor &color, const QList<DbiField> &fields) {
        auto *heading = Kit::caption(title.toUpper(), color, 11, QFont::Bold, 0.6);
        heading->setContentsMargins(10, 10, 8, 4);
        m_dataPane->addWidget(heading);
        if (fields.isEmpty()) {
            auto *none = Kit::label(QStringLiteral("\u2014"), c.onSurfaceVariant, 13);
            none->setContentsMargins(12, 2, 8, 2);
            m_dataPane->addWidget(none);
        }
        for (const DbiField &f : fields) m_dataPane->addWidget(fieldTile(f));
    };
    group(QStringLiteral("Dimensions"), kDbiDimensionBlue, _dimensions());
    group(QStringLiteral("Measures"), kDbiMeasureTeal, _measures());
    m_dataPane->addStretch(1);
}

QWidget *DbiScreen::fieldTile(const DbiField &field) {
    const auto &c = AppTheme::colors();
    const QColor role = dbiRoleColor(field);
    auto *tile = new _DbiTile;
    tile->setObjectName(QStringLiteral("dbiField:") + field.name);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 4, 8, 4);
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(dbiTypeIcon(field.dataType), role, 16, tile));
    row->addWidget(Kit::styled(new ElidedLabel(field.name, tile), c.onSurface, 13), 1);
    _DragData drag;
    drag.field = field;
    tile->setDrag(drag, 0.40);
    return tile;
}

QWidget *DbiScreen::pillChip(const DbiPill &pill, const _PillRef &at, bool draggable) {
    const QColor role = dbiRoleColor(pill.field);
    auto *chip = new _DbiTile;
    chip->setObjectName(QStringLiteral("dbiPill:") + dbi::valueName(at.slot) + QLatin1Char(':') + QString::number(at.index));
    chip->setStyleSheet(QStringLiteral("_DbiTile { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(role, 0.18)), AppTheme::css(AppTheme::withOpacity(role, 0.6))));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 3, 4, 3);
    row->setSpacing(2);
    if (pill.sort != DbiSort::none)
        row->addWidget(Kit::iconLabel(pill.sort == DbiSort::asc ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"),
                                      role, 14, chip));
    auto *text = Kit::label(pill.displayLabel(), role, 12, QFont::DemiBold, chip);
    text->setObjectName(QStringLiteral("dbiPillText"));
    row->addWidget(text);
    row->addWidget(Kit::iconLabel(QStringLiteral("arrow_drop_down"), role, 18, chip));
    if (draggable) {
        _DragData drag;
        drag.pill = pill;
        drag.from = at;
        chip->setDrag(drag, 0.35);
        chip->setDrop(_DbiTile::HoverLook::insertBar, [this, at](const _DragData &d) { _handleDrop(at.slot, at.index, d); });
    }
    QPointer<_DbiTile> self(chip);
    chip->setTap([this, self, at, pill] {
        if (self) showPillMenu(self, at, pill);
    });
    return chip;
}

void DbiScreen::showPillMenu(QWidget *chip, const _PillRef &at, const DbiPill &pill) {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("dbiPillMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const DbiPillMenuItem &item : dbishelf::menuItems(pill)) {
        if (item.divider) {
            menu->addSeparator();
            continue;
        }
        QAction *action = nullptr;
        if (item.danger) {
            auto *wa = new QWidgetAction(menu);
            auto *button = Kit::textButton(item.label);
            button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; text-align: left;"
                                                 " padding: 5px 20px; } QPushButton:hover { background: %2; }")
                                      .arg(AppTheme::css(kDbiDanger), AppTheme::css(AppTheme::withOpacity(kDbiDanger, 0.12))));
            Kit::setButtonIcon(button, QStringLiteral("delete"), kDbiDanger);
            connect(button, &QPushButton::clicked, wa, [wa, menu] {
                wa->trigger();
                menu->close();
            });
            wa->setDefaultWidget(button);
            wa->setText(item.label);
            menu->addAction(wa);
            action = wa;
        } else {
            action = menu->addAction(item.label);
            action->setCheckable(true);
            action->setChecked(item.ticked);
        }
        action->setData(item.value);
    }
    connect(menu, &QMenu::triggered, this, [this, at, pill](QAction *action) { _onPillMenu(at, pill, action->data().toString()); });
    menu->popup(chip->mapToGlobal(QPoint(0, chip->height())));
}

QWidget *DbiScreen::shelfRow(const QString &label, DbiShelfSlot slot) {
    const QList<DbiPill> &pills = slot == DbiShelfSlot::rows ? m_shelf.rows : m_shelf.columns;
    const DbiShelfFrame frame = dbiShelfFrame(label, QStringLiteral("dbiShelf:") + dbi::valueName(slot), pills.isEmpty());
    for (int i = 0; i < pills.size(); ++i) frame.flow->addWidget(pillChip(pills[i], _PillRef{slot, i}, true));
    frame.row->setDrop(_DbiTile::HoverLook::tint, [this, slot](const _DragData &d) { _handleDrop(slot, std::nullopt, d); });
    return frame.row;
}

QWidget *DbiScreen::filtersRow() {
    const auto &c = AppTheme::colors();
    const DbiShelfFrame frame = dbiShelfFrame(QStringLiteral("Filters"), QStringLiteral("dbiFilters"), m_shelf.filters.isEmpty());
    for (int i = 0; i < m_shelf.filters.size(); ++i) {
        const DbiFilterDef f = m_shelf.filters[i];
        auto *chip = new _DbiTile(frame.holder);
        chip->setObjectName(QStringLiteral("dbiFilterChip:") + QString::number(i));
        chip->setStyleSheet(QStringLiteral("_DbiTile { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(AppTheme::css(AppTheme::withOpacity(kDbiAmber, 0.18)), AppTheme::css(AppTheme::withOpacity(kDbiAmber, 0.7))));
        auto *cl = new QHBoxLayout(chip);
        cl->setContentsMargins(8, 3, 4, 3);
        cl->setSpacing(4);
        cl->addWidget(Kit::iconLabel(QStringLiteral("filter_alt"), kDbiAmber, 14, chip));
        auto *text = Kit::label(f.field.name + QStringLiteral(": ") + f.summary(), c.onSurface, 12, QFont::DemiBold, chip);
        text->setObjectName(QStringLiteral("dbiFilterChipText"));
        cl->addWidget(text);
        auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 14, chip);
        close->setObjectName(QStringLiteral("dbiFilterChipClose"));
        close->setFixedSize(18, 18);
        connect(close, &QPushButton::clicked, this, [this, i] { _removeFilter(i); });
        cl->addWidget(close);
        chip->setTap([this, i, f] { (void)_editFilter(i, f); });
        frame.flow->addWidget(chip);
    }
    frame.row->setDrop(_DbiTile::HoverLook::tint, [this](const _DragData &d) {
        if (const std::optional<DbiField> field = d.droppedField()) (void)_addFilter(*field);
    });
    return frame.row;
}

QWidget *DbiScreen::marksCard() {
    const auto &c = AppTheme::colors();
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("dbiMarks"));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(8, 2, 8, 2);
    line->setSpacing(8);
    auto *name = Kit::label(QStringLiteral("Marks"), c.onSurfaceVariant, 12, QFont::DemiBold, card);
    name->setFixedWidth(64);
    line->addWidget(name);
    const struct {
        DbiShelfSlot slot;
        const char *label;
        const char *icon;
    } markSlots[] = {{DbiShelfSlot::color, "Color", "palette"}, {DbiShelfSlot::size, "Size", "straighten"}, {DbiShelfSlot::label, "Label", "text_format"}};
    for (const auto &s : markSlots) {
        auto *slotTile = new _DbiTile(card);
        slotTile->setObjectName(QStringLiteral("dbiMark:") + dbi::valueName(s.slot));
        slotTile->setMinimumWidth(96);
        slotTile->setMinimumHeight(36);
        slotTile->setStyleSheet(QStringLiteral("_DbiTile { border: 1px dashed %1; border-radius: 8px; }").arg(AppTheme::css(c.outlineVariant)));
        auto *sl = new QHBoxLayout(slotTile);
        sl->setContentsMargins(8, 2, 8, 2);
        sl->setSpacing(6);
        const std::optional<DbiPill> pill = dbishelf::pillAt(m_shelf, _PillRef{s.slot, -1});
        if (pill) {
            sl->addWidget(pillChip(*pill, _PillRef{s.slot, -1}, false));
        } else {
            sl->addWidget(Kit::iconLabel(QString::fromLatin1(s.icon), c.onSurfaceVariant, 16, slotTile));
            sl->addWidget(Kit::label(QString::fromLatin1(s.label), c.onSurfaceVariant, 12, QFont::Normal, slotTile));
        }
        sl->addStretch(1);
        const DbiShelfSlot slot = s.slot;
        slotTile->setDrop(_DbiTile::HoverLook::tint, [this, slot](const _DragData &d) { _handleDrop(slot, std::nullopt, d); });
        line->addWidget(slotTile);
    }
    line->addStretch(1);
    return card;
}

void DbiScreen::redrawShelves() {
    if (_DbiTile::dragging()) {
        // The tile that started the drag must outlive it: rebuild once the drag has ended.
        if (!m_shelvesHeld) {
            m_shelvesHeld = true;
            QTimer::singleShot(30, this, [this] {
                m_shelvesHeld = false;
                redrawShelves();
            });
        }
        return;
    }
    Kit::clearLayout(m_shelves);
    m_shelves->addWidget(shelfRow(QStringLiteral("Columns"), DbiShelfSlot::columns));
    m_shelves->addWidget(shelfRow(QStringLiteral("Rows"), DbiShelfSlot::rows));
    m_shelves->addWidget(filtersRow());
    m_shelves->addWidget(marksCard());
}

void DbiScreen::redrawCanvas() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_canvas);
    m_chart = nullptr;
    auto centred = [&](const QString &name, const QString &icon, const QString &text, const QColor &color) {
        auto *box = new QWidget;
        box->setObjectName(name);
        auto *col = new QVBoxLayout(box);
        col->addStretch(1);
        col->addWidget(Kit::iconLabel(icon, AppTheme::withOpacity(color, 0.6), 56, box), 0, Qt::AlignHCenter);
        auto *label = Kit::paragraph(text, color, 14, QFont::Normal, box);
        label->setObjectName(QStringLiteral("dbiCanvasText"));
        label->setAlignment(Qt::AlignCenter);
        col->addWidget(label);
        m_canvas->addWidget(box, 1);
        return col;
    };
    if (!m_table && !m_error) {
        centred(QStringLiteral("dbiCanvasPickTable"), QStringLiteral("table_chart"), QStringLiteral("Pilih tabel sumber di panel kiri untuk memulai"),
                c.onSurfaceVariant)
            ->addStretch(1);
    } else if (m_error) {
        QVBoxLayout *col = centred(QStringLiteral("dbiCanvasError"), QStringLiteral("error_outline"), *m_error, c.error);
        auto *retry = Kit::pill(c.primary, QStringLiteral("refresh"), QStringLiteral("Coba lagi"), 0.14, 0.0);
        retry->setObjectName(QStringLiteral("dbiRetry"));
        connect(retry, &QPushButton::clicked, this, [this] { (void)_run(); });
        col->addSpacing(8);
        col->addWidget(retry, 0, Qt::AlignHCenter);
        col->addStretch(1);
    } else if (m_shelf.isEmpty()) {
        centred(QStringLiteral("dbiCanvasEmpty"), QStringLiteral("insights"), QStringLiteral("Tarik field ke Columns / Rows untuk memulai"),
                c.onSurfaceVariant)
            ->addStretch(1);
    } else if (m_busy && !m_result) {
        auto *spin = new BusySpinner(32, c.primary);
        spin->setObjectName(QStringLiteral("dbiCanvasBusy"));
        m_canvas->addStretch(1);
        m_canvas->addWidget(spin, 0, Qt::AlignHCenter);
        m_canvas->addStretch(1);
    } else if (m_result) {
        m_chart = new DbiChartView(*m_result, m_shelf, m_kind, m_labels);
        m_chart->setObjectName(QStringLiteral("dbiChart"));
        m_canvas->addWidget(m_chart, 1);
        if (m_busy) {
            auto *spin = new BusySpinner(18, c.primary, m_chart);
            spin->setObjectName(QStringLiteral("dbiChartBusy"));
            spin->move(qMax(0, m_canvas->parentWidget()->width() - 60), 4);
            spin->raise();
        }
    }

    // The status bar.
    Kit::clearLayout(m_status);
    const int count = m_result ? int(m_result->rows().size()) : 0;
    auto *rows = Kit::label(QString::number(count) + QStringLiteral(" baris"), c.onSurfaceVariant, 12);
    rows->setObjectName(QStringLiteral("dbiRowCount"));
    m_status->addWidget(rows);
    auto *kind = Kit::label(QStringLiteral("\u00B7 ") + dbi::chartTypeLabel(DbiChartAdvisor::resolve(m_kind, m_shelf)), c.onSurfaceVariant, 12);
    kind->setObjectName(QStringLiteral("dbiKindLabel"));
    m_status->addWidget(kind);
    if (m_result && m_result->truncated()) {
        m_status->addWidget(Kit::iconLabel(QStringLiteral("warning_amber"), kDbiAmber, 14));
        auto *cap = Kit::label(QStringLiteral("dibatasi 5000 baris"), kDbiAmber, 12, QFont::DemiBold);
        cap->setObjectName(QStringLiteral("dbiTruncated"));
        m_status->addWidget(cap);
    }
    m_status->addStretch(1);
    if (m_lastSql) {
        auto *sql = Kit::textButton(QStringLiteral("SQL"));
        sql->setObjectName(QStringLiteral("dbiShowSql"));
        Kit::setButtonIcon(sql, QStringLiteral("code"), c.primary, 14);
        connect(sql, &QPushButton::clicked, this, [this] { _showSqlDialog(); });
        m_status->addWidget(sql);
    }
}

void DbiScreen::redrawShowMe() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_showMe);
    for (const DbiKindButton &k : kDbiKindButtons) {
        const bool on = k.kind == m_kind;
        const QString label = dbi::chartTypeLabel(k.kind);
        auto *b = new QToolButton;
        b->setObjectName(QStringLiteral("dbiKind:") + dbi::valueName(k.kind));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(MaterialIcons::icon(QString::fromLatin1(k.icon), on ? c.primary : c.onSurfaceVariant, 20));
        b->setIconSize(QSize(20, 20));
        b->setFont(Kit::labelFont(10, on ? QFont::Bold : QFont::Normal));
        b->setText(b->fontMetrics().elidedText(label, Qt::ElideRight, 64));
        b->setToolTip(label);
        b->setCheckable(true);
        b->setChecked(on);
        b->setFixedSize(68, 48);
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px; background: %2; color: %3; }")
                             .arg(AppTheme::css(on ? AppTheme::withOpacity(c.primary, 0.6) : QColor(Qt::transparent)),
                                  AppTheme::css(on ? AppTheme::withOpacity(c.primary, 0.14) : QColor(Qt::transparent)),
                                  AppTheme::css(on ? c.primary : c.onSurfaceVariant)));
        const DbiChartType kind = k.kind;
        connect(b, &QToolButton::clicked, this, [this, kind] { _setChartKind(kind); });
        m_showMe->addWidget(b, 0, Qt::AlignHCenter);
        if (k.kind == DbiChartType::auto_) m_showMe->addWidget(Kit::divider());
    }
}

void DbiScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_builtDark)) return;
    delete layout();
    for (QObject *child : children())
        if (auto *w = qobject_cast<QWidget *>(child)) w->deleteLater();
    build();
    redraw();
}
