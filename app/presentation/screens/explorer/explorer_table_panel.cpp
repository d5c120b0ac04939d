#include "presentation/screens/explorer/explorer_table_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/explorer/explorer_table_list.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/screens/explorer/explorer_workspace.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

using namespace ExplorerUi;
using AppTheme::css;
using AppTheme::withOpacity;

namespace {

QLineEdit *makeSearchField(const QString &hint, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(true);
    field->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px;"
                                        " padding: 2px 6px; color: %3; }")
                             .arg(css(c.surfaceContainer), css(withOpacity(c.outlineVariant, 0.7)), css(c.onSurface)));
    return field;
}
} // namespace

ExplorerTablePanel::ExplorerTablePanel(ExplorerWorkspace *screen, QWidget *parent) : QWidget(parent), m_screen(screen) {
    setObjectName(QStringLiteral("explorerTableListPanel"));
    build();
    connect(screen, &ExplorerWorkspace::stateChanged, this, &ExplorerTablePanel::refresh);
    refresh();
}

void ExplorerTablePanel::build() {
    const auto &c = AppTheme::colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("tablePanelHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(44);
    header->setStyleSheet(QStringLiteral("#tablePanelHeader { background: %1; border-bottom: 1px solid %2; }")
                              .arg(css(c.surfaceContainerLowest), css(withOpacity(c.outlineVariant, 0.5))));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(QStringLiteral("account_tree"), c.primary, 16, header));
    m_schemaName = Kit::label(QString(), c.onSurface, Kit::pt(10.5), 700, header);
    m_schemaName->setObjectName(QStringLiteral("tablePanelSchema"));
    row->addWidget(m_schemaName);
    m_count = Kit::badge(QString(), c.primary, Kit::pt(7.5), QFont::Bold, {}, header);
    m_count->setObjectName(QStringLiteral("tablePanelCount"));
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    QWidget *holder = nullptr;
    QHBoxLayout *tools = clippedRow(header, &holder);
    holder->setFixedHeight(40);
    row->addWidget(holder, 1);
    m_search = makeSearchField(tr_("dbx_search_table_hint"), header);
    m_search->setObjectName(QStringLiteral("tablePanelSearch"));
    m_search->setFixedSize(180, 30);
    connect(m_search, &QLineEdit::textChanged, m_screen, &ExplorerWorkspace::setTableSearch);
    tools->addWidget(m_search);
    auto *refresh = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, tr_("dbx_refresh"), 18, header);
    refresh->setObjectName(QStringLiteral("tablePanelRefresh"));
    connect(refresh, &QPushButton::clicked, m_screen, [this] {
        if (auto s = m_screen->activeSchema()) m_screen->loadTables(*s);
    });
    tools->addWidget(refresh);
    auto *newTable = Kit::pill(kViolet, QStringLiteral("add"), QStringLiteral("TABLE"), 0.12, 0.30, header);
    newTable->setObjectName(QStringLiteral("tablePanelNewTable"));
    newTable->setText(QStringLiteral("+ TABLE"));
    newTable->setIcon(QIcon());
    connect(newTable, &QPushButton::clicked, m_screen, &ExplorerWorkspace::showCreateTableDialog);
    tools->addWidget(newTable);
    auto *exp = Kit::pill(kGreen, QStringLiteral("upload"), QStringLiteral("EXPORT"), 0.12, 0.30, header);
    exp->setObjectName(QStringLiteral("tablePanelExport"));
    connect(exp, &QPushButton::clicked, m_screen, [this] {
        if (auto s = m_screen->activeSchema()) m_screen->showExportWizard(*s);
    });
    tools->addWidget(exp);
    auto *imp = Kit::pill(kBlue, QStringLiteral("download"), QStringLiteral("IMPORT"), 0.12, 0.30, header);
    imp->setObjectName(QStringLiteral("tablePanelImport"));
    connect(imp, &QPushButton::clicked, m_screen, [this] {
        if (auto s = m_screen->activeSchema()) m_screen->showImportWizard(*s);
    });
    tools->addWidget(imp);
    column->addWidget(header);

    m_content = new QStackedWidget(this);
    m_loading = new QWidget;
    {
        auto *l = new QVBoxLayout(m_loading);
        l->addStretch();
        l->addWidget(new BusySpinner(32, c.primary, m_loading), 0, Qt::AlignCenter);
        l->addStretch();
    }
    m_content->addWidget(m_loading);

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("tablePanelEmpty"));
    {
        auto *l = new QVBoxLayout(m_empty);
        l->addStretch();
        l->addWidget(Kit::iconLabel(QStringLiteral("table_chart"), withOpacity(c.onSurfaceVariant, 0.6), 44, m_empty), 0,
                     Qt::AlignCenter);
        auto *t = Kit::label(tr_("dbx_no_tables"), c.onSurfaceVariant, Kit::pt(11), 600, m_empty);
        t->setAlignment(Qt::AlignCenter);
        l->addWidget(t);
        auto *again = new QPushButton(Kit::buttonText(tr_("dbx_refresh_tables")), m_empty);
        again->setObjectName(QStringLiteral("tablePanelRefreshTables"));
        again->setCursor(Qt::PointingHandCursor);
        Kit::setButtonIcon(again, QStringLiteral("refresh"), c.primary, 16);
        again->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 9px; padding: 6px 14px;"
                           " background: transparent; }")
                .arg(css(c.primary), css(withOpacity(c.primary, 0.5))));
        connect(again, &QPushButton::clicked, m_screen, [this] {
            if (auto s = m_screen->activeSchema()) m_screen->loadTables(*s);
        });
        l->addWidget(again, 0, Qt::AlignCenter);
        l->addStretch();
    }
    m_content->addWidget(m_empty);

    m_gridPage = new QWidget;
    auto *gridColumn = new QVBoxLayout(m_gridPage);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(0);

    m_columnHeader = new QWidget(m_gridPage);
    m_columnHeader->setObjectName(QStringLiteral("tableGridHeader"));
    m_columnHeader->setAttribute(Qt::WA_StyledBackground);
    m_columnHeader->setFixedHeight(36);
    m_columnHeader->setStyleSheet(QStringLiteral("#tableGridHeader { background: %1; border-bottom: 1px solid %2; }")
                                      .arg(css(c.surfaceContainerLow), css(withOpacity(c.outlineVariant, 0.5))));
    {
        auto *h = new QHBoxLayout(m_columnHeader);
        h->setContentsMargins(16 + 26, 0, 12, 0);
        h->setSpacing(0);
        auto head = [&](const QString &t) { return Kit::caption(t, c.onSurfaceVariant, Kit::pt(7.5), 700, 0.8, m_columnHeader); };
        h->addWidget(head(QStringLiteral("TABLE NAME")), 5);
        h->addWidget(head(QStringLiteral("ROWS")), 2);
        h->addWidget(head(QStringLiteral("SIZE")), 2);
        auto *select = new QPushButton(QStringLiteral("SELECT"), m_columnHeader);
        select->setObjectName(QStringLiteral("tableGridSelect"));
        select->setCursor(Qt::PointingHandCursor);
        Kit::setButtonIcon(select, QStringLiteral("check_box_outline_blank"), c.primary, 14);
        select->setFixedWidth(170);
        select->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-weight: 700;"
                                             " text-align: right; padding-right: 6px; }")
                                  .arg(css(c.primary)));
        connect(select, &QPushButton::clicked, m_screen, [this] { m_screen->setSelectionMode(true); });
        h->addWidget(select);
    }
    gridColumn->addWidget(m_columnHeader);

    m_selectionBar = new QWidget(m_gridPage);
    m_selectionBar->setObjectName(QStringLiteral("tableGridSelectionBar"));
    m_selectionBar->setAttribute(Qt::WA_StyledBackground);
    m_selectionBar->setFixedHeight(40);
    m_selectionBar->setStyleSheet(QStringLiteral("#tableGridSelectionBar { background: %1; border-bottom: 1px solid %2; }")
                                      .arg(css(withOpacity(c.primary, 0.06)), css(withOpacity(c.outlineVariant, 0.5))));
    {
        auto *h = new QHBoxLayout(m_selectionBar);
        h->setContentsMargins(12, 0, 12, 0);
        h->setSpacing(8);
        m_selectAll = new QPushButton(m_selectionBar);
        m_selectAll->setObjectName(QStringLiteral("tableGridSelectAll"));
        m_selectAll->setCursor(Qt::PointingHandCursor);
        m_selectAll->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-weight: 600; }")
                .arg(css(c.onSurface)));
        connect(m_selectAll, &QPushButton::clicked, m_screen, [this] {
            QStringList names;
            for (const Row &r : m_screen->filteredTables()) names << r.text(QStringLiteral("name"));
            m_screen->toggleSelectAll(names);
        });
        h->addWidget(m_selectAll);
        m_selectedCount = Kit::badge(QString(), c.primary, Kit::pt(7.5), QFont::Bold, {}, m_selectionBar);
        m_selectedCount->setObjectName(QStringLiteral("tableGridSelectedCount"));
        h->addWidget(m_selectedCount);
        auto *truncate = Kit::pill(kAmber, QStringLiteral("cleaning_services"), tr_("dbx_truncate"), 0.10, 0.35, m_selectionBar);
        truncate->setObjectName(QStringLiteral("bulkTruncate"));
        connect(truncate, &QPushButton::clicked, m_screen, &ExplorerWorkspace::bulkTruncate);
        auto *del = Kit::pill(kRed, QStringLiteral("delete_sweep"), tr_("dbx_delete_rows"), 0.10, 0.35, m_selectionBar);
        del->setObjectName(QStringLiteral("bulkDeleteRows"));
        connect(del, &QPushButton::clicked, m_screen, &ExplorerWorkspace::bulkDeleteRows);
        auto *drop = Kit::pill(c.error, QStringLiteral("delete"), tr_("dbx_drop"), 0.10, 0.35, m_selectionBar);
        drop->setObjectName(QStringLiteral("bulkDrop"));
        connect(drop, &QPushButton::clicked, m_screen, &ExplorerWorkspace::bulkDropTables);
        h->addWidget(truncate);
        h->addWidget(del);
        h->addWidget(drop);
        m_bulkControls = {m_selectedCount, truncate, del, drop};
        h->addStretch();
        auto *done = new QPushButton(QStringLiteral("DONE"), m_selectionBar);
        done->setObjectName(QStringLiteral("tableGridDone"));
        done->setCursor(Qt::PointingHandCursor);
        Kit::setButtonIcon(done, QStringLiteral("check_box"), c.primary, 14);
        done->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-weight: 700; }")
                                .arg(css(c.primary)));
        connect(done, &QPushButton::clicked, m_screen, [this] { m_screen->setSelectionMode(false); });
        h->addWidget(done);
    }
    gridColumn->addWidget(m_selectionBar);

    m_noMatch = new QWidget(m_gridPage);
    m_noMatch->setObjectName(QStringLiteral("tableGridNoMatch"));
    {
        auto *l = new QVBoxLayout(m_noMatch);
        l->addStretch();
        l->addWidget(Kit::iconLabel(QStringLiteral("search_off"), c.onSurfaceVariant, 36, m_noMatch), 0, Qt::AlignCenter);
        m_noMatchText = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(10), 500, m_noMatch);
        m_noMatchText->setObjectName(QStringLiteral("tableGridNoMatchText"));
        m_noMatchText->setAlignment(Qt::AlignCenter);
        l->addWidget(m_noMatchText);
        l->addStretch();
    }
    gridColumn->addWidget(m_noMatch, 1);
    m_grid = new ExplorerTableList(m_screen, ExplorerTableList::Look::grid, m_gridPage);
    gridColumn->addWidget(m_grid, 1);
    m_content->addWidget(m_gridPage);
    column->addWidget(m_content, 1);
}

void ExplorerTablePanel::refresh() {
    const auto &c = AppTheme::colors();
    const Rows &tables = m_screen->tables();
    m_schemaName->setText(m_screen->activeSchema().value_or(QString()));
    m_count->setText(trCount_(tables.size(), "dbx_tables_lower"));
    m_search->setVisible(!tables.isEmpty());
    if (m_search->text().toLower() != m_screen->tableSearch()) {
        const QSignalBlocker block(m_search);
        m_search->setText(m_screen->tableSearch());
    }
    if (m_screen->loadingTables()) {
        m_content->setCurrentWidget(m_loading);
        return;
    }
    if (tables.isEmpty()) {
        m_content->setCurrentWidget(m_empty);
        return;
    }
    m_content->setCurrentWidget(m_gridPage);
    const Rows listed = m_screen->filteredTables();
    QStringList names;
    for (const Row &r : listed) names << r.text(QStringLiteral("name"));
    const QStringList &selected = m_screen->selectedTables();
    bool all = !names.isEmpty();
    for (const QString &n : names)
        if (!selected.contains(n)) all = false;
    const bool some = !selected.isEmpty() && !all;
    const bool mode = m_screen->selectionMode();
    m_columnHeader->setVisible(!mode);
    m_selectionBar->setVisible(mode);
    if (mode) {
        Kit::setButtonIcon(m_selectAll,
                           all    ? QStringLiteral("check_box")
                           : some ? QStringLiteral("indeterminate_check_box")
                                  : QStringLiteral("check_box_outline_blank"),
                           c.primary, 16);
        m_selectAll->setProperty("state", all ? QStringLiteral("all") : some ? QStringLiteral("some") : QStringLiteral("none"));
        m_selectAll->setText(all ? tr_("dbx_deselect_all") : tr_("dbx_select_all"));
        m_selectedCount->setText(QString::number(selected.size()) + QLatin1Char(' ') + tr_("dbx_selected"));
        for (QWidget *w : m_bulkControls) w->setVisible(!selected.isEmpty());
    }
    const bool noMatch = !m_screen->tableSearch().isEmpty() && listed.isEmpty();
    m_noMatch->setVisible(noMatch);
    m_grid->setVisible(!noMatch);
    m_noMatchText->setText(tr_("dbx_no_table_match") + QStringLiteral(" \"") + m_screen->tableSearch() + QLatin1Char('"'));
    m_grid->setTables(listed);
}
