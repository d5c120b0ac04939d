#include "presentation/screens/db_io/export_wizard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/models/engine_names.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_cli_commands.h"
#include "presentation/widgets/backup_method_picker.h"
#include "presentation/screens/db_io/db_io_wizard_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

using AppTheme::css;
using AppTheme::withOpacity;
using DbIoUi::kGreen;

// A selectable option tile of step 1 (all tables / chosen tables).
QWidget *optionTile(const QString &objectName, const QString &icon, const QString &title, const QString &subtitle, bool chosen,
                    std::function<void()> onTap) {
    const auto &c = AppTheme::colors();
    auto *tile = new DbIoUi::TapFrame;
    tile->setObjectName(objectName);
    tile->setMinimumHeight(58);
    tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
                            .arg(objectName, css(chosen ? withOpacity(kGreen, 0.12) : withOpacity(c.onSurface, 0.03)))
                            .arg(chosen ? 1.5 : 1.0)
                            .arg(css(chosen ? kGreen : c.outlineVariant)));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(icon, chosen ? kGreen : c.onSurfaceVariant, 20, tile));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(Kit::label(title, c.onSurface, Kit::pt(9), 700, tile));
    auto *sub = Kit::label(subtitle, c.onSurfaceVariant, Kit::pt(7.5), 400, tile);
    sub->setObjectName(objectName + QStringLiteral("Subtitle"));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    if (chosen) row->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), kGreen, 18, tile));
    for (QLabel *l : tile->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QObject::connect(tile, &DbIoUi::TapFrame::clicked, tile, [onTap] { onTap(); });
    return tile;
}

} // namespace

ExportWizard *ExportWizard::openFor(const DbIoContext &ctx, const QString &database) {
    if (ctx.host.isNull()) return nullptr;
    auto *wizard = new ExportWizard(ctx, database);
    wizard->open();
    return wizard;
}

ExportWizard::ExportWizard(DbIoContext ctx, QString database)
    : CardDialog(ctx.host, 480, QStringLiteral("exportWizard")), m_ctx(std::move(ctx)), m_database(std::move(database)) {
    (void)BackupSettings::instance().init();
    m_method = BackupSettings::instance().method();
    setWidthRule([this](int) { return m_step == 0 ? 420 : 480; });
    setSteadyHeight(kSteadyHeight); // Back and Next stay where they were from step to step
    // The tables of the exported database: the explorer's list when it has one, else listed now.
    std::optional<Rows> loaded = m_ctx.loadedTables ? m_ctx.loadedTables(m_database) : std::nullopt;
    if (loaded) {
        m_rows = *loaded;
    } else if (m_ctx.session) {
        m_loadingRows = true;
        m_ctx.session->getTables(m_database)
            .then(this, [this](const Rows &rows) { setRows(rows); })
            .onFailed(this, [this](const std::exception &) { setRows({}); });
    }
    rebuild();
}

void ExportWizard::setRows(const Rows &rows) {
    m_rows = rows;
    m_loadingRows = false;
    rebuild();
}

QStringList ExportWizard::visibleTables() const {
    QStringList out;
    for (const Row &r : m_rows) {
        const QString name = r.text(QStringLiteral("name"));
        if (name.toLower().contains(m_filter)) out << name;
    }
    return out;
}

int ExportWizard::exportCount() const { return m_allTables ? int(m_rows.size()) : int(m_picked.size()); }
bool ExportWizard::canLeaveTables() const { return m_allTables || !m_picked.isEmpty(); }

QString ExportWizard::badgeText() const {
    if (m_filter.isEmpty()) return QString::number(m_picked.size()) + u'/' + QString::number(m_rows.size());
    const QStringList visible = visibleTables();
    int pickedVisible = 0;
    for (const QString &n : visible)
        if (m_picked.contains(n)) ++pickedVisible;
    return QString::number(pickedVisible) + u'/' + QString::number(visible.size()) + u' ' + tr_("dbx_filtered") +
           QStringLiteral(" • ") + QString::number(m_picked.size()) + u' ' + tr_("dbx_total_selected");
}

QString ExportWizard::toggleText() const {
    const QStringList visible = visibleTables();
    bool all = !visible.isEmpty();
    for (const QString &n : visible) all = all && m_picked.contains(n);
    if (all) return tr_("dbx_unselect_all");
    QString text = tr_("dbx_select_all");
    if (!m_filter.isEmpty()) text += u' ' + tr_("dbx_results_suffix");
    return text;
}

void ExportWizard::setFormat(const QString &format) {
    m_format = format;
    rebuild();
}

void ExportWizard::setMethod(BackupMethod method) {
    m_method = method;
    (void)BackupSettings::instance().setMethod(method);
    rebuild();
}

void ExportWizard::next() {
    if (m_step == 0)
        m_step = 1;
    else if (m_step == 1 && canLeaveTables())
        m_step = 2;
    else
        return;
    rebuild();
}

void ExportWizard::back() {
    if (m_step == 0) return;
    --m_step;
    rebuild();
}

void ExportWizard::chooseAllTables() {
    m_allTables = true;
    m_picked.clear();
    rebuild();
}

void ExportWizard::chooseCustomTables() {
    m_allTables = false;
    if (m_picked.isEmpty())
        for (const Row &r : m_rows) m_picked << r.text(QStringLiteral("name"));
    rebuild();
}

void ExportWizard::toggleTable(const QString &name) {
    if (m_picked.contains(name))
        m_picked.removeAll(name);
    else
        m_picked << name;
    rebuildTableArea();
}

void ExportWizard::toggleVisible() {
    const QStringList visible = visibleTables();
    bool all = !visible.isEmpty();
    for (const QString &n : visible) all = all && m_picked.contains(n);
    if (all) {
        for (const QString &n : visible) m_picked.removeAll(n);
    } else {
        for (const QString &n : visible)
            if (!m_picked.contains(n)) m_picked << n;
    }
    rebuildTableArea();
}

void ExportWizard::setFilter(const QString &text) {
    m_filter = text.toLower();
    if (m_search && m_search->text().toLower() != m_filter) m_search->setText(text);
    rebuildTableArea();
}

void ExportWizard::setNoData(bool on) {
    m_noData = on;
    Q_EMIT stateChanged();
}
void ExportWizard::setNoCreateInfo(bool on) {
    m_noCreateInfo = on;
    Q_EMIT stateChanged();
}
void ExportWizard::setCompress(bool on) {
    m_compress = on;
    rebuild();
}

void ExportWizard::startExport() {
    const DbIoContext ctx = m_ctx;
    const QString database = m_database;
    const BackupMethod method = m_method;
    const bool compress = m_compress, noCreateInfo = m_noCreateInfo, noData = m_noData;
    const QString format = m_format;
    std::optional<QStringList> tables = m_allTables ? std::nullopt : std::optional<QStringList>(m_picked);
    // Table files of every table: the tables this wizard listed, which are the exported
    // database's even when the explorer shows another one.
    if (m_allTables && format != QLatin1String("sql")) {
        QStringList all;
        for (const Row &r : m_rows) all << r.text(QStringLiteral("name"));
        tables = all;
    }
    close();
    DbIoActions::runExport(ctx, database, method, compress, format, noCreateInfo, noData, tables);
}

void ExportWizard::clearContent() {
    m_tableArea = nullptr;
    m_tableAreaLayout = nullptr;
    m_search = nullptr;
    Kit::clearLayout(content());
    Kit::clearLayout(actions());
}

void ExportWizard::rebuild() {
    clearContent();
    switch (m_step) {
    case 0: buildFormatStep(); break;
    case 1: buildTablesStep(); break;
    default: buildOptionsStep(); break;
    }
    relayout();
    // The card follows the new step's content once its widgets are laid out.
    QTimer::singleShot(0, this, [this] { relayout(); });
    Q_EMIT stateChanged();
}

void ExportWizard::buildFormatStep() {
    const auto &c = AppTheme::colors();
    content()->addWidget(DbIoUi::wizardHeader(kGreen, QStringLiteral("upload"), tr_("dbx_export_database"), m_database));
    content()->addWidget(Kit::label(tr_("dbx_choose_output_format"), c.onSurfaceVariant, Kit::pt(9)));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(8);
    const struct {
        const char *value, *title, *icon;
        QString description;
    } formats[] = {
        {"sql", "SQL Dump", "code", QStringLiteral("mysqldump / pg_dump\n") + tr_("dbx_fmt_sql_desc")},
        {"csv", "CSV", "table_chart", tr_("dbx_fmt_csv_desc") + QStringLiteral("\nCan be opened in Excel / Spreadsheet")},
        {"json", "JSON", "data_object", tr_("dbx_fmt_json_desc") + QStringLiteral("\nAPI / NoSQL friendly format")},
    };
    for (const auto &f : formats) {
        auto *card = new DbIoUi::FormatCard(QString::fromLatin1(f.value), QString::fromLatin1(f.title),
                                            QString::fromLatin1(f.icon), f.description, kGreen);
        card->setSelected(m_format == QLatin1String(f.value));
        connect(card, &DbIoUi::FormatCard::chosen, this, [this](const QString &v) { setFormat(v); });
        cards->addWidget(card, 1);
    }
    content()->addLayout(cards);
    if (m_format == QLatin1String("sql")) {
        auto *picker = new BackupMethodPicker(
            m_method,
            [this](BackupMethod m) {
                m_method = m; // the picker saves the choice itself
                QMetaObject::invokeMethod(
                    this, [this] { rebuild(); }, Qt::QueuedConnection);
            },
            c);
        picker->setObjectName(QStringLiteral("exportMethodPicker"));
        content()->addWidget(picker);
    } else {
        content()->addWidget(DbIoUi::infoBox(kGreen, QStringLiteral("info_outline"), tr_("dbx_csv_json_direct_info")));
    }
    actions()->addStretch();
    auto *cancel = Kit::textButton(tr_("dbx_cancel"));
    cancel->setObjectName(QStringLiteral("wizardCancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    actions()->addWidget(cancel);
    auto *nextButton = Kit::filledButton(kGreen, QStringLiteral("arrow_forward"), tr_("dbx_next"));
    nextButton->setObjectName(QStringLiteral("wizardNext"));
    nextButton->setLayoutDirection(Qt::RightToLeft);
    connect(nextButton, &QPushButton::clicked, this, [this] { next(); });
    actions()->addWidget(nextButton);
}

void ExportWizard::buildTablesStep() {
    const auto &c = AppTheme::colors();
    content()->addWidget(DbIoUi::wizardHeader(kGreen, QStringLiteral("table_chart"),
                                              tr_("dbx_choose_table") + QStringLiteral(" — ") + m_format.toUpper(), m_database));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    tiles->addWidget(optionTile(QStringLiteral("allTablesTile"), QStringLiteral("select_all"), tr_("dbx_all_tables"),
                                trCount_(m_rows.size(), "dbx_tables_lower"), m_allTables, [this] { chooseAllTables(); }),
                     1);
    auto chosenText = [this] {
        return m_allTables ? tr_("dbx_custom_selection") : QString::number(m_picked.size()) + u' ' + tr_("dbx_selected");
    };
    QWidget *chosenTile = optionTile(QStringLiteral("chosenTablesTile"), QStringLiteral("checklist"), tr_("dbx_choose_table"),
                                     chosenText(), !m_allTables, [this] { chooseCustomTables(); });
    tiles->addWidget(chosenTile, 1);
    // The count follows each pick (the tile itself is built once per step).
    if (auto *sub = chosenTile->findChild<QLabel *>(QStringLiteral("chosenTablesTileSubtitle")))
        connect(this, &ExportWizard::stateChanged, sub, [sub, chosenText] { sub->setText(chosenText()); });
    content()->addLayout(tiles);
    if (m_allTables) {
        auto *line =
            Kit::label(tr_("dbx_all_word") + u' ' + trCount_(m_rows.size(), "dbx_tables_will_export"), kGreen, Kit::pt(9), 600);
        line->setObjectName(QStringLiteral("allTablesLine"));
        content()->addWidget(line);
    } else {
        m_search = new QLineEdit;
        m_search->setObjectName(QStringLiteral("tableSearch"));
        m_search->setPlaceholderText(tr_("dbx_search_table_hint"));
        m_search->setClearButtonEnabled(true);
        m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
        m_search->setText(m_filter);
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) {
            m_filter = t.toLower();
            rebuildTableArea();
        });
        content()->addWidget(m_search);
        m_tableArea = new QWidget;
        m_tableAreaLayout = new QVBoxLayout(m_tableArea);
        m_tableAreaLayout->setContentsMargins(0, 0, 0, 0);
        m_tableAreaLayout->setSpacing(8);
        content()->addWidget(m_tableArea);
        rebuildTableArea();
    }
    DbIoUi::backAction(actions(), this, [this] { back(); });
    auto *nextButton = Kit::filledButton(kGreen, QStringLiteral("arrow_forward"), QString());
    nextButton->setObjectName(QStringLiteral("wizardNext"));
    nextButton->setLayoutDirection(Qt::RightToLeft);
    connect(nextButton, &QPushButton::clicked, this, [this] { next(); });
    actions()->addWidget(nextButton);
    connect(this, &ExportWizard::stateChanged, nextButton, [this, nextButton] {
        nextButton->setText(
            Kit::buttonText(tr_("dbx_next") + QStringLiteral(" (") + trCount_(exportCount(), "dbx_tables_lower") + u')'));
        nextButton->setEnabled(canLeaveTables());
    });
    nextButton->setText(
        Kit::buttonText(tr_("dbx_next") + QStringLiteral(" (") + trCount_(exportCount(), "dbx_tables_lower") + u')'));
    nextButton->setEnabled(canLeaveTables());
}

void ExportWizard::rebuildTableArea() {
    if (!m_tableAreaLayout) {
        Q_EMIT stateChanged();
        return;
    }
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_tableAreaLayout);
    const QStringList visible = visibleTables();
    auto *bar = new QHBoxLayout;
    auto *toggle = new QPushButton;
    toggle->setObjectName(QStringLiteral("selectToggle"));
    toggle->setCursor(Qt::PointingHandCursor);
    const bool allVisible = toggleText() == tr_("dbx_unselect_all");
    toggle->setIcon(MaterialIcons::icon(allVisible ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                                        allVisible ? kGreen : c.onSurfaceVariant, 18));
    toggle->setText(toggleText());
    toggle->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 2px; "
                                         "font-weight: 600; }")
                              .arg(css(c.onSurface)));
    connect(toggle, &QPushButton::clicked, this, [this] { toggleVisible(); });
    bar->addWidget(toggle);
    bar->addStretch();
    auto *badge = Kit::badge(badgeText(), m_picked.isEmpty() ? c.onSurfaceVariant : kGreen, Kit::pt(7.5), QFont::Bold);
    badge->setObjectName(QStringLiteral("selectionBadge"));
    bar->addWidget(badge);
    m_tableAreaLayout->addLayout(bar);
    if (visible.isEmpty()) {
        auto *none = new QWidget;
        none->setObjectName(QStringLiteral("noTableMatch"));
        auto *col = new QVBoxLayout(none);
        col->addWidget(Kit::iconLabel(QStringLiteral("search_off"), c.onSurfaceVariant, 28, none), 0, Qt::AlignHCenter);
        auto *text = Kit::label(tr_("dbx_no_table_match") + u'\n' + u'"' + m_filter + u'"', c.onSurfaceVariant, Kit::pt(9));
        text->setObjectName(QStringLiteral("noTableMatchText"));
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        m_tableAreaLayout->addWidget(none);
    } else {
        auto *list = new QTreeWidget;
        list->setObjectName(QStringLiteral("tableList"));
        list->setColumnCount(2);
        list->setHeaderHidden(true);
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setFocusPolicy(Qt::NoFocus);
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        list->setStyleSheet(
            QStringLiteral("QTreeWidget { background: transparent; border: 1px solid %1; border-radius: 10px; }"
                           "QTreeWidget::item { border-bottom: 1px solid %2; padding: 3px 2px; }"
                           "QTreeWidget::indicator { width: 12px; height: 12px; border: 2px solid %3; border-radius: 4px; "
                           "background: transparent; }"
                           "QTreeWidget::indicator:checked { background: %4; border-color: %4; image: url(%5); }")
                .arg(
                    css(c.outlineVariant), css(withOpacity(c.outlineVariant, 0.5)), css(c.onSurfaceVariant), css(kGreen),
                    QStringLiteral(":/theme/icons/check_%1.svg").arg(c.dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        const QFont mono = AppTheme::monospaceFont(8.5);
        QFont bold = mono;
        bold.setWeight(QFont::DemiBold);
        for (const Row &r : m_rows) {
            const QString name = r.text(QStringLiteral("name"));
            if (!visible.contains(name)) continue;
            const bool picked = m_picked.contains(name);
            QString rows = catalog::TableRow::countText(r);
            if (rows.isEmpty()) rows = QStringLiteral("0");
            QString meta = rows + (rows == QLatin1String("1") ? QStringLiteral(" row") : QStringLiteral(" rows"));
            const QString size = r.text(QStringLiteral("size"));
            if (!size.isEmpty()) meta += QStringLiteral(" · ") + size;
            auto *item = new QTreeWidgetItem(list, {name, meta});
            item->setData(0, Qt::UserRole, name);
            item->setCheckState(0, picked ? Qt::Checked : Qt::Unchecked);
            item->setFont(0, picked ? bold : mono);
            item->setForeground(0, picked ? c.onSurface : withOpacity(c.onSurface, 0.7));
            item->setForeground(1, c.onSurfaceVariant);
        }
        connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
            const QString name = item->data(0, Qt::UserRole).toString();
            QMetaObject::invokeMethod(
                this, [this, name] { toggleTable(name); }, Qt::QueuedConnection);
        });
        const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : 24;
        list->setFixedHeight(qMin(260, int(visible.size()) * rowHeight + 6));
        m_tableAreaLayout->addWidget(list);
    }
    Q_EMIT stateChanged();
}

void ExportWizard::buildOptionsStep() {
    const auto &c = AppTheme::colors();
    content()->addWidget(DbIoUi::wizardHeader(
        kGreen, QStringLiteral("tune"), tr_("dbx_export_options") + QStringLiteral(" — ") + m_format.toUpper(), m_database));
    const bool sql = m_format == QLatin1String("sql");
    if (sql) {
        content()->addWidget(Kit::caption(tr_("dbx_dump_options"), AppTheme::colors().onSurfaceVariant, Kit::pt(7.5), 700, 1.2));
        content()->addWidget(
            DbIoUi::switchTile(tr_("dbx_no_data_title"), tr_("dbx_no_data_sub"), m_noData, [this](bool on) { setNoData(on); }));
        content()->addWidget(DbIoUi::switchTile(tr_("dbx_no_ddl_title"), tr_("dbx_no_ddl_sub"), m_noCreateInfo,
                                                [this](bool on) { setNoCreateInfo(on); }));
        content()->addWidget(DbIoUi::switchTile(tr_("dbx_compress_title"), tr_("dbx_compress_sub"), m_compress,
                                                [this](bool on) { setCompress(on); }));
    }
    auto *summary = new QWidget;
    summary->setObjectName(QStringLiteral("exportSummary"));
    summary->setAttribute(Qt::WA_StyledBackground);
    summary->setStyleSheet(QStringLiteral("#exportSummary { background: %1; border: 1px solid %2; border-radius: 12px; }")
                               .arg(css(withOpacity(kGreen, 0.06)), css(withOpacity(kGreen, 0.25))));
    auto *col = new QVBoxLayout(summary);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    col->addWidget(Kit::caption(tr_("dbx_summary"), AppTheme::colors().onSurfaceVariant, Kit::pt(7.5), 700, 1.2));
    col->addWidget(DbIoUi::summaryRow(tr_("dbx_database_label"), m_database));
    col->addWidget(DbIoUi::summaryRow(tr_("dbx_format_label"), m_format.toUpper()));
    col->addWidget(DbIoUi::summaryRow(
        tr_("dbx_table_label"), m_allTables ? tr_("dbx_all_word") + QStringLiteral(" (") + QString::number(m_rows.size()) + u')'
                                            : QString::number(m_picked.size()) + u' ' + tr_("dbx_selected")));
    if (sql) {
        const bool pg = db_cli::familyFor(m_ctx.profile.engine) == db_cli::Family::postgres;
        col->addWidget(DbIoUi::summaryRow(tr_("dbx_tool_label"), m_method == BackupMethod::nativeQuery
                                                                     ? QStringLiteral("Native Query (built-in)")
                                                                 : pg ? QStringLiteral("pg_dump")
                                                                      : QStringLiteral("mysqldump")));
        col->addWidget(DbIoUi::summaryRow(tr_("dbx_compression_label"), m_compress ? tr_("dbx_yes_gz") : tr_("dbx_no")));
    }
    if (!m_allTables && !m_picked.isEmpty()) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(4);
        for (qsizetype i = 0; i < qMin<qsizetype>(5, m_picked.size()); ++i) {
            auto *chip = Kit::badge(m_picked[i], kGreen, Kit::pt(7.5), QFont::Bold);
            chip->setObjectName(QStringLiteral("tableChip"));
            chips->addWidget(chip);
        }
        if (m_picked.size() > 5) {
            auto *more = Kit::badge(QStringLiteral("+") + QString::number(m_picked.size() - 5) + u' ' + tr_("dbx_more"),
                                    c.onSurfaceVariant, Kit::pt(7.5), QFont::Bold);
            more->setObjectName(QStringLiteral("tableChip"));
            chips->addWidget(more);
        }
        chips->addStretch();
        col->addLayout(chips);
    }
    content()->addWidget(summary);
    DbIoUi::backAction(actions(), this, [this] { back(); });
    DbIoUi::startAction(actions(), this, kGreen, QStringLiteral("upload"), tr_("dbx_start_export"), [this] { startExport(); });
}
