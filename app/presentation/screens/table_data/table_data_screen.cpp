#include "presentation/screens/table_data/table_data_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "domain/services/db/base_session.h"
#include "platform/preferences.h"
#include "presentation/screens/table_data/table_data_grid.h"
#include "presentation/screens/table_data/table_data_model.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

QToolButton *iconButton(const QString &icon, const QString &tooltip, const QColor &color, QWidget *parent, const char *name) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tooltip);
    b->setIcon(MaterialIcons::icon(icon, color, 20));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(34, 34);
    return b;
}

// The content area: a press that no control takes closes an open cell editor.
class TapArea : public QStackedWidget {
public:
    TapArea(QWidget *parent, std::function<void()> onTap) : QStackedWidget(parent), m_onTap(std::move(onTap)) {}

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (m_onTap) m_onTap();
        QStackedWidget::mousePressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

namespace DataPage {
enum { loading = 0, error = 1, empty = 2, grid = 3 };
}

} // namespace

TableDataScreen::TableDataScreen(std::shared_ptr<BaseSession> session, QString database, QString table, bool embedded,
                                 std::function<void()> onClose, std::optional<InitialFilters> initialFilters, QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_database(std::move(database)), m_table(std::move(table)),
      m_embedded(embedded), m_onClose(std::move(onClose)), m_dialect(m_session ? m_session->dialect() : SqlDialect::mySql),
      m_model(new TableDataModel(this)) {
    setObjectName(QStringLiteral("tableDataScreen"));
    m_colWidthSaveTimer.setSingleShot(true);
    m_colWidthSaveTimer.setInterval(400);
    connect(&m_colWidthSaveTimer, &QTimer::timeout, this, [this] {
        Preferences &prefs = Preferences::instance();
        if (m_colWidths.isEmpty()) {
            prefs.remove(colWidthPrefsKey());
            return;
        }
        Json object = Json::object();
        for (const QString &c : m_model->columns())
            if (m_colWidths.contains(c)) object[c.toStdString()] = m_colWidths.value(c);
        for (auto it = m_colWidths.cbegin(); it != m_colWidths.cend(); ++it)
            if (!object.contains(it.key().toStdString())) object[it.key().toStdString()] = it.value();
        prefs.setString(colWidthPrefsKey(), QString::fromStdString(object.dump()));
    });

    if (initialFilters && !initialFilters->isEmpty()) {
        m_showFilters = true;
        for (const auto &[column, value] : *initialFilters)
            m_filters << FilterRule{column, FilterOp::equals, value, FilterConjunction::And};
    }
    buildUi();
    loadColWidths();
    fetchData();
}

TableDataScreen::~TableDataScreen() = default;

const QStringList &TableDataScreen::columns() const { return m_model->columns(); }
const QStringList &TableDataScreen::keyColumns() const { return m_model->keyColumns(); }
bool TableDataScreen::hasPendingChanges() const { return m_model->hasPendingChanges(); }

bool TableDataScreen::hasUnsavedChanges() const {
    return m_model->hasPendingChanges() || (m_model->isEditing() && m_view->editor() && m_view->editor()->isModified());
}

QString TableDataScreen::unsavedSummary() const {
    const int cells = qMax(1, m_model->changedCellCount());
    return m_database + u'.' + m_table + QStringLiteral(" — ") +
           AppStrings::count(cells, QStringLiteral("td_unsaved_columns_suffix"));
}

QFuture<bool> TableDataScreen::saveUnsavedChanges() {
    return saveAll().then(this, [this] { return !m_model->hasPendingChanges(); });
}

void TableDataScreen::discardUnsavedChanges() {
    cancelEdit();
    m_model->clearPendingChanges();
}

QString TableDataScreen::colWidthPrefsKey() const {
    return QStringLiteral("td_colw::") + m_database + QStringLiteral("::") + m_table;
}

QString TableDataScreen::qid(const QString &identifier) const { return table_sql::qid(identifier, m_dialect); }
QString TableDataScreen::qTable() const { return table_sql::qTable(m_dialect, m_database, m_table); }
QString TableDataScreen::buildWhereClause() const { return table_sql::buildWhereClause(m_filters, m_dialect); }

void TableDataScreen::message(const QString &text, bool error, int durationMs) {
    table_tools::showMessage(this, text, error, durationMs);
}

// ---------------------------------------------------------------- layout

void TableDataScreen::buildUi() {
    const auto &c = AppTheme::colors();
    setAutoFillBackground(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_header = m_embedded ? buildEmbeddedHeader() : buildAppBar();
    m_root->addWidget(m_header);
    if (!m_embedded) {
        m_saveBar = buildSaveBar();
        m_root->addWidget(m_saveBar);
    }
    m_filterPanel = new QWidget(this);
    m_filterPanel->setObjectName(QStringLiteral("filterPanel"));
    m_filterPanel->setAttribute(Qt::WA_StyledBackground);
    m_filterPanel->setStyleSheet(QStringLiteral("#filterPanel { background: %1; border-bottom: 1px solid %2; }")
                                     .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    new QVBoxLayout(m_filterPanel);
    m_root->addWidget(m_filterPanel);

    auto *content = new TapArea(this, [this] { cancelEdit(); });
    m_content = content;
    m_content->setObjectName(QStringLiteral("tableDataContent"));

    m_content->addWidget(table_tools::loadingView(m_content));

    m_errorText = new QLabel;
    m_errorText->setObjectName(QStringLiteral("tableDataErrorText"));
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *retry = table_tools::outlinedButton(QStringLiteral("refresh"), tr_("td_retry"), nullptr);
    retry->setObjectName(QStringLiteral("tableDataRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { fetchData(); });
    m_content->addWidget(table_tools::statusView(m_content, QStringLiteral("error_outline"), c.error, m_errorText, retry));

    auto *emptyText = Kit::label(tr_("td_table_empty"), c.onSurfaceVariant, Kit::pt(11), 500, nullptr);
    emptyText->setObjectName(QStringLiteral("tableDataEmptyText"));
    m_content->addWidget(table_tools::statusView(m_content, QStringLiteral("table_chart"), c.outline, emptyText));

    auto *grid = new QWidget(m_content);
    auto *gl = new QVBoxLayout(grid);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);
    m_view = new TableDataView(grid);
    m_view->setDataModel(m_model);
    gl->addWidget(m_view, 1);

    m_selectionBar = new QWidget(grid);
    m_selectionBar->setObjectName(QStringLiteral("selectionBar"));
    m_selectionBar->setAttribute(Qt::WA_StyledBackground);
    m_selectionBar->setStyleSheet(
        QStringLiteral("#selectionBar { background: %1; }").arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.10))));
    auto *sl = new QHBoxLayout(m_selectionBar);
    sl->setContentsMargins(12, 4, 12, 4);
    auto *check = new QLabel(m_selectionBar);
    check->setPixmap(MaterialIcons::pixmap(QStringLiteral("check_circle"), c.primary, 18, devicePixelRatioF()));
    sl->addWidget(check);
    m_selectionText = Kit::label(QString(), c.primary, Kit::pt(9.5), 600, m_selectionBar);
    m_selectionText->setObjectName(QStringLiteral("selectionText"));
    sl->addWidget(m_selectionText);
    sl->addStretch(1);
    auto *deselect = new QPushButton(Kit::buttonText(tr_("td_deselect")), m_selectionBar);
    deselect->setObjectName(QStringLiteral("selectionDeselect"));
    deselect->setFlat(true);
    connect(deselect, &QPushButton::clicked, this, [this] { m_model->clearSelection(); });
    sl->addWidget(deselect);
    m_selectionDelete = table_tools::filledButton(QString(), c.error, c.onError, m_selectionBar);
    m_selectionDelete->setObjectName(QStringLiteral("selectionDelete"));
    m_selectionDelete->setIcon(MaterialIcons::icon(QStringLiteral("delete_sweep"), c.onError, 16));
    connect(m_selectionDelete, &QPushButton::clicked, this, [this] { bulkDeleteSelected(); });
    sl->addWidget(m_selectionDelete);
    gl->addWidget(m_selectionBar);

    m_footer = new QWidget(grid);
    m_footer->setObjectName(QStringLiteral("tableDataFooter"));
    m_footer->setAttribute(Qt::WA_StyledBackground);
    m_footer->setStyleSheet(QStringLiteral("#tableDataFooter { border-top: 1px solid %1; background: %2; }")
                                .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surfaceContainerLow)));
    auto *fl = new QHBoxLayout(m_footer);
    fl->setContentsMargins(12, 2, 8, 2);
    m_rangeText = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(9), 500, m_footer);
    m_rangeText->setObjectName(QStringLiteral("rangeText"));
    fl->addWidget(m_rangeText);
    fl->addStretch(1);
    m_pager = new QWidget(m_footer);
    auto *pl = new QHBoxLayout(m_pager);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(2);
    m_firstButton = iconButton(QStringLiteral("first_page"), tr_("td_first"), c.onSurface, m_pager, "pagerFirst");
    m_prevButton = iconButton(QStringLiteral("chevron_left"), tr_("td_previous"), c.onSurface, m_pager, "pagerPrevious");
    m_pageLabel = Kit::label(QString(), c.onSurface, Kit::pt(9), 600, m_pager);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_nextButton = iconButton(QStringLiteral("chevron_right"), tr_("td_next"), c.onSurface, m_pager, "pagerNext");
    m_lastButton = iconButton(QStringLiteral("last_page"), tr_("td_last"), c.onSurface, m_pager, "pagerLast");
    for (QWidget *w :
         {static_cast<QWidget *>(m_firstButton), static_cast<QWidget *>(m_prevButton), static_cast<QWidget *>(m_pageLabel),
          static_cast<QWidget *>(m_nextButton), static_cast<QWidget *>(m_lastButton)})
        pl->addWidget(w);
    connect(m_firstButton, &QToolButton::clicked, this, [this] { goToPage(0); });
    connect(m_prevButton, &QToolButton::clicked, this, [this] { goToPage(m_page - 1); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { goToPage(m_page + 1); });
    connect(m_lastButton, &QToolButton::clicked, this, [this] {
        if (const auto pages = table_paging::pageCount(m_totalCount)) goToPage(*pages - 1);
    });
    fl->addWidget(m_pager);
    gl->addWidget(m_footer);
    m_content->addWidget(grid);
    m_root->addWidget(m_content, 1);

    // The grid's gestures.
    connect(m_view, &TableDataView::cellTapped, this, &TableDataScreen::startEdit);
    connect(m_view, &TableDataView::cellDoubleTapped, this,
            [this](int row, const QString &column) { showFullValue(column, m_model->displayedValue(row, column)); });
    connect(m_view, &TableDataView::cellMenuRequested, this, &TableDataScreen::showCellContextMenu);
    connect(m_view, &TableDataView::rowMenuRequested, this, &TableDataScreen::showRowContextMenu);
    connect(m_view, &TableDataView::selectToggled, m_model, &TableDataModel::toggleRowSelection);
    connect(m_view, &TableDataView::duplicateClicked, this, [this](int row) { duplicateRow(row); });
    connect(m_view, &TableDataView::deleteClicked, this, [this](int row) { confirmDeleteRow(row); });
    connect(m_view, &TableDataView::emptyAreaClicked, this, &TableDataScreen::cancelEdit);
    connect(m_view, &TableDataView::deleteKeyPressed, this, [this] { bulkDeleteSelected(); });
    connect(m_view, &TableDataView::sortRequested, this, &TableDataScreen::toggleSort);
    connect(m_view, &TableDataView::selectAllClicked, m_model, &TableDataModel::toggleSelectAll);
    connect(m_view, &TableDataView::userWidthChanged, this, &TableDataScreen::setUserWidth);
    connect(m_view, &TableDataView::userWidthReset, this, &TableDataScreen::resetUserWidth);
    connect(m_view, &TableDataView::editRequested, this, &TableDataScreen::startEdit);
    connect(m_view, &TableDataView::editorConfirmed, this, &TableDataScreen::confirmEdit);
    connect(m_view, &TableDataView::editorCancelled, this, &TableDataScreen::cancelEdit);
    connect(m_view, &TableDataView::editorTabbed, this, [this](bool forward) {
        confirmEdit();
        m_view->stepCurrentCell(forward);
    });
    // The save of the pending edits, as the Save button does it.
    auto *save = new QShortcut(QKeySequence::Save, this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (m_model->isEditing()) confirmEdit();
        if (m_model->hasPendingChanges() && !m_saving) saveAll();
    });
    connect(m_view, &TableDataView::editorNullRequested, this, [this] {
        if (const auto row = m_model->editingRow()) setCellNull(*row, m_model->editingColumn());
    });
    connect(m_view, &TableDataView::editorCalendarRequested, this, [this] {
        if (const auto row = m_model->editingRow())
            openDatePickerForEdit(*row, m_model->editingColumn(), m_view->editor() ? m_view->editor()->text() : QString());
    });
    connect(m_model, &TableDataModel::pendingChanged, this, &TableDataScreen::refreshChrome);
    connect(m_model, &TableDataModel::selectionChanged, this, &TableDataScreen::refreshSelectionBar);

    rebuildFilterPanel();
    refreshChrome();
}

void TableDataScreen::addHeaderButtons(QHBoxLayout *row, QWidget *bar, bool withImport) {
    const auto &c = AppTheme::colors();
    m_filterButton = iconButton(QStringLiteral("filter_list"), tr_("td_filter"), c.onSurface, bar, "filterToggle");
    connect(m_filterButton, &QToolButton::clicked, this, &TableDataScreen::toggleFilterPanel);
    row->addWidget(m_filterButton);
    m_filterBadge = new QLabel(m_filterButton);
    m_filterBadge->setObjectName(QStringLiteral("filterBadge"));
    m_filterBadge->setAlignment(Qt::AlignCenter);
    m_filterBadge->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 7px; font-size: 8px; font-weight: 700;")
            .arg(AppTheme::css(c.primary), AppTheme::css(c.onPrimary)));
    m_filterBadge->setGeometry(19, 2, 14, 14);
    auto *insert = iconButton(QStringLiteral("add"), tr_("td_insert_new_row"), c.onSurface, bar, "insertButton");
    connect(insert, &QToolButton::clicked, this, &TableDataScreen::showInsertDialog);
    row->addWidget(insert);
    if (withImport) {
        auto *import = iconButton(QStringLiteral("file_upload"), tr_("td_import_data_tooltip"), c.onSurface, bar, "importButton");
        connect(import, &QToolButton::clicked, this, &TableDataScreen::importData);
        row->addWidget(import);
    }
    m_refreshButton = iconButton(QStringLiteral("refresh"), tr_("td_refresh"), c.onSurface, bar, "refreshButton");
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { fetchData(); });
    row->addWidget(m_refreshButton);
    m_discardButton = iconButton(QStringLiteral("undo"), tr_("td_discard_changes"), c.error, bar, "discardButton");
    connect(m_discardButton, &QToolButton::clicked, this, &TableDataScreen::discardAll);
    row->addWidget(m_discardButton);
}

QWidget *TableDataScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tableDataAppBar"));
    QHBoxLayout *row = table_tools::appBar(bar, 56, QStringLiteral("tableDataBack"), [this] { goBack(); });
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = Kit::label(m_table.toUpper(), c.onSurface, Kit::pt(12), 700, bar);
    title->setObjectName(QStringLiteral("tableDataTitle"));
    titles->addWidget(title);
    auto *sub = Kit::label(m_database, c.primary, Kit::pt(8), 600, bar);
    QFont sf = sub->font();
    sf.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    sub->setFont(sf);
    titles->addWidget(sub);
    row->addLayout(titles);
    row->addStretch(1);
    addHeaderButtons(row, bar, true);
    return bar;
}

QWidget *TableDataScreen::buildEmbeddedHeader() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tableDataHeader"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#tableDataHeader { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    bar->setFixedHeight(46);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 2, 8, 2);
    row->setSpacing(4);
    auto *icon = new QLabel(bar);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("table_chart"), c.primary, 18, devicePixelRatioF()));
    row->addWidget(icon);
    auto *title = Kit::label(m_table, c.onSurface, Kit::pt(10.5), 700, bar);
    title->setObjectName(QStringLiteral("tableDataTitle"));
    row->addWidget(title);
    row->addWidget(Kit::label(QStringLiteral("· ") + m_database, c.primary, Kit::pt(8.5), 500, bar));
    row->addStretch(1);
    addHeaderButtons(row, bar, false);
    m_headerSaveButton = table_tools::filledButton(tr_("td_save"), c.primary, c.onPrimary, bar);
    m_headerSaveButton->setObjectName(QStringLiteral("headerSaveButton"));
    connect(m_headerSaveButton, &QPushButton::clicked, this, [this] { saveAll(); });
    row->addWidget(m_headerSaveButton);
    if (m_onClose) {
        auto *close = iconButton(QStringLiteral("close"), tr_("td_close"), c.onSurfaceVariant, bar, "tableDataClose");
        connect(close, &QToolButton::clicked, this, [this] { closeEmbedded(); });
        row->addWidget(close);
    }
    return bar;
}

QWidget *TableDataScreen::buildSaveBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("saveBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#saveBar { background: %1; }").arg(AppTheme::css(c.primaryContainer)));
    bar->setFixedHeight(48);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 4, 12, 4);
    auto *icon = new QLabel(bar);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("edit"), c.onPrimaryContainer, 18, devicePixelRatioF()));
    row->addWidget(icon);
    m_saveBarText = Kit::label(QString(), c.onPrimaryContainer, Kit::pt(9.5), 600, bar);
    m_saveBarText->setObjectName(QStringLiteral("saveBarText"));
    row->addWidget(m_saveBarText);
    row->addStretch(1);
    m_saveBarButton = table_tools::filledButton(tr_("td_save"), c.primary, c.onPrimary, bar);
    m_saveBarButton->setObjectName(QStringLiteral("saveBarButton"));
    connect(m_saveBarButton, &QPushButton::clicked, this, [this] { saveAll(); });
    row->addWidget(m_saveBarButton);
    return bar;
}

void TableDataScreen::refreshChrome() {
    const auto &c = AppTheme::colors();
    const bool pending = m_model->hasPendingChanges();
    const int changed = m_model->changedCellCount();
    if (m_filterButton)
        m_filterButton->setIcon(MaterialIcons::icon(QStringLiteral("filter_list"), m_showFilters ? c.primary : c.onSurface, 20));
    if (m_filterBadge) {
        m_filterBadge->setText(QString::number(m_filters.size()));
        m_filterBadge->setVisible(!m_filters.isEmpty());
    }
    if (m_refreshButton) {
        m_refreshButton->setEnabled(!pending);
        if (m_embedded) {
            auto *effect = m_refreshButton->graphicsEffect();
            Q_UNUSED(effect);
            m_refreshButton->setIcon(MaterialIcons::icon(QStringLiteral("refresh"),
                                                         pending ? AppTheme::withOpacity(c.onSurface, 0.3) : c.onSurface, 20));
        }
    }
    if (m_discardButton) m_discardButton->setVisible(pending);
    const QString saveLabel = m_saving ? tr_("td_saving") : tr_("td_save");
    const QIcon saveIcon =
        MaterialIcons::icon(m_saving ? QStringLiteral("hourglass_top") : QStringLiteral("save"), c.onPrimary, 16);
    if (m_headerSaveButton) {
        m_headerSaveButton->setVisible(pending);
        m_headerSaveButton->setEnabled(!m_saving);
        m_headerSaveButton->setIcon(saveIcon);
        m_headerSaveButton->setText(m_saving ? saveLabel
                                             : saveLabel + QStringLiteral(" (") + QString::number(changed) + QLatin1Char(')'));
    }
    if (m_saveBar) {
        m_saveBar->setVisible(pending);
        m_saveBarText->setText(trCount_(changed, "td_unsaved_columns_suffix"));
        m_saveBarButton->setEnabled(!m_saving);
        m_saveBarButton->setText(saveLabel);
        m_saveBarButton->setIcon(saveIcon);
    }
    if (m_filterCountText) {
        m_filterCountText->setVisible(!m_filters.isEmpty() && m_totalCount >= 0);
        m_filterCountText->setText(trCount_(m_totalCount, "td_rows_found_suffix"));
    }
    refreshContent();
}

void TableDataScreen::refreshContent() {
    if (m_loading) {
        m_content->setCurrentIndex(DataPage::loading);
    } else if (m_error) {
        m_errorText->setText(*m_error);
        m_content->setCurrentIndex(DataPage::error);
    } else if (m_model->rows().isEmpty()) {
        m_content->setCurrentIndex(DataPage::empty);
    } else {
        m_content->setCurrentIndex(DataPage::grid);
    }
    refreshSelectionBar();
    refreshFooter();
}

void TableDataScreen::refreshSelectionBar() {
    const int n = int(m_model->selectedRows().size());
    m_selectionBar->setVisible(n > 0);
    m_selectionText->setText(trCount_(n, "td_rows_selected_suffix"));
    m_selectionDelete->setText(Kit::buttonText(tr_("td_delete")) + QLatin1Char(' ') + QString::number(n));
}

void TableDataScreen::refreshFooter() {
    const int rows = int(m_model->rows().size());
    m_rangeText->setText(table_paging::rangeText(m_page, rows, m_totalCount));
    const bool prev = table_paging::hasPrevious(m_page);
    const bool next = table_paging::hasNext(m_page, m_totalCount, rows);
    m_pager->setVisible(prev || next);
    m_firstButton->setEnabled(prev);
    m_prevButton->setEnabled(prev);
    m_nextButton->setEnabled(next);
    m_lastButton->setVisible(m_totalCount >= 0);
    m_lastButton->setEnabled(next);
    m_pageLabel->setText(table_paging::pageLabel(m_page, m_totalCount));
}

void TableDataScreen::toggleFilterPanel() { setFilterPanelVisible(!m_showFilters); }

void TableDataScreen::setFilterPanelVisible(bool shown) {
    m_showFilters = shown;
    rebuildFilterPanel();
    refreshChrome();
}

void TableDataScreen::rebuildFilterPanel() {
    const auto &c = AppTheme::colors();
    auto *layout = static_cast<QVBoxLayout *>(m_filterPanel->layout());
    m_filterCountText = nullptr;
    Kit::clearLayout(layout);
    m_filterPanel->setVisible(m_showFilters);
    if (!m_showFilters) return;
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);

    auto *head = new QWidget(m_filterPanel);
    auto *hl = new QHBoxLayout(head);
    hl->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(head);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("filter_list"), c.primary, 16, devicePixelRatioF()));
    hl->addWidget(icon);
    auto *title = Kit::label(tr_("td_filter_header"), c.primary, Kit::pt(8.5), 700, head);
    QFont tf = title->font();
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    title->setFont(tf);
    hl->addWidget(title);
    m_filterCountText = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(8.5), 500, head);
    m_filterCountText->setObjectName(QStringLiteral("filterCountText"));
    m_filterCountText->setVisible(!m_filters.isEmpty() && m_totalCount >= 0);
    m_filterCountText->setText(trCount_(m_totalCount, "td_rows_found_suffix"));
    hl->addWidget(m_filterCountText);
    hl->addStretch(1);
    if (!m_filters.isEmpty()) {
        auto *clear = new QPushButton(Kit::buttonText(tr_("td_clear_all")), head);
        clear->setObjectName(QStringLiteral("filterClearAll"));
        clear->setFlat(true);
        clear->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.error)));
        connect(clear, &QPushButton::clicked, this, &TableDataScreen::clearFilters);
        hl->addWidget(clear);
    }
    layout->addWidget(head);

    const QStringList &cols = m_model->columns();
    for (int i = 0; i < m_filters.size(); ++i) {
        const FilterRule &rule = m_filters[i];
        auto *line = new QWidget(m_filterPanel);
        line->setObjectName(QStringLiteral("filterRule%1").arg(i));
        auto *rl = new QHBoxLayout(line);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(6);
        auto *slot = new QWidget(line);
        slot->setFixedWidth(44);
        auto *slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        if (i > 0) {
            auto *chip =
                new QPushButton(rule.conjunction == FilterConjunction::Or ? QStringLiteral("OR") : QStringLiteral("AND"), slot);
            chip->setObjectName(QStringLiteral("filterConjunction"));
            chip->setCursor(Qt::PointingHandCursor);
            const QColor chipColor = rule.conjunction == FilterConjunction::Or ? QColor(0xF59E0B) : c.primary;
            chip->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; "
                               "font-size: 8px; font-weight: 700; padding: 3px 2px; }")
                    .arg(AppTheme::css(chipColor), AppTheme::css(AppTheme::withOpacity(chipColor, 0.12)),
                         AppTheme::css(AppTheme::withOpacity(chipColor, 0.4))));
            connect(chip, &QPushButton::clicked, this, [this, i] {
                if (i >= m_filters.size()) return;
                m_filters[i].conjunction =
                    m_filters[i].conjunction == FilterConjunction::Or ? FilterConjunction::And : FilterConjunction::Or;
                rebuildFilterPanel();
            });
            slotLayout->addWidget(chip);
        }
        rl->addWidget(slot);
        if (cols.isEmpty()) {
            rl->addWidget(new BusySpinner(14, c.primary, line), 3);
        } else {
            auto *colBox = new QComboBox(line);
            colBox->setObjectName(QStringLiteral("filterColumn"));
            colBox->addItems(cols);
            colBox->setCurrentIndex(std::max(0, int(cols.indexOf(rule.column))));
            connect(colBox, &QComboBox::activated, this, [this, i, colBox](int index) {
                if (i < m_filters.size()) m_filters[i].column = colBox->itemText(index);
            });
            rl->addWidget(colBox, 3);
        }
        auto *opBox = new QComboBox(line);
        opBox->setObjectName(QStringLiteral("filterOp"));
        for (FilterOp op : table_sql::filterOps()) opBox->addItem(table_sql::filterOpLabel(op), int(op));
        opBox->setCurrentIndex(int(table_sql::filterOps().indexOf(rule.op)));
        connect(opBox, &QComboBox::activated, this, [this, i, opBox](int index) {
            if (i >= m_filters.size()) return;
            const FilterOp op = FilterOp(opBox->itemData(index).toInt());
            const bool relayout = table_sql::filterOpTakesValue(op) != table_sql::filterOpTakesValue(m_filters[i].op);
            m_filters[i].op = op;
            if (relayout) QTimer::singleShot(0, this, [this] { rebuildFilterPanel(); });
        });
        rl->addWidget(opBox, 3);
        if (table_sql::filterOpTakesValue(rule.op)) {
            auto *value = new QLineEdit(rule.value, line);
            value->setObjectName(QStringLiteral("filterValue"));
            value->setPlaceholderText(tr_("td_value_hint"));
            connect(value, &QLineEdit::textChanged, this, [this, i](const QString &t) {
                if (i < m_filters.size()) m_filters[i].value = t;
            });
            connect(value, &QLineEdit::returnPressed, this, &TableDataScreen::applyFilters);
            rl->addWidget(value, 4);
        } else {
            rl->addStretch(4);
        }
        if (i == m_filters.size() - 1) {
            auto *search = table_tools::filledButton(tr_("td_search"), c.primary, c.onPrimary, line);
            search->setObjectName(QStringLiteral("filterSearch"));
            search->setIcon(MaterialIcons::icon(QStringLiteral("search"), c.onPrimary, 16));
            connect(search, &QPushButton::clicked, this, &TableDataScreen::applyFilters);
            rl->addWidget(search);
        }
        auto *remove = iconButton(QStringLiteral("close"), QString(), c.onSurfaceVariant, line, "filterRemove");
        connect(remove, &QToolButton::clicked, this, [this, i] { removeFilter(i); });
        rl->addWidget(remove);
        layout->addWidget(line);
    }

    auto *add =
        new QPushButton(MaterialIcons::icon(QStringLiteral("add"), c.primary, 16), Kit::buttonText(tr_("td_add")), m_filterPanel);
    add->setObjectName(QStringLiteral("filterAdd"));
    add->setFlat(true);
    add->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.primary)));
    connect(add, &QPushButton::clicked, this, &TableDataScreen::addFilter);
    layout->addWidget(add, 0, Qt::AlignLeft);
}

// ---------------------------------------------------------------- loading

QFuture<void> TableDataScreen::fetchData() {
    const quint64 seq = ++m_fetchSeq;
    m_loading = true;
    m_error.reset();
    m_model->clearPage();
    refreshChrome();

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    auto finish = [promise] { promise->finish(); };

    const QString where = buildWhereClause();
    TableDataOptions options;
    options.offset = m_page * table_paging::kPageSize;
    options.whereClause = where;
    options.orderByColumn = m_sortColumn;
    options.orderAsc = m_sortAsc;
    // All three go to the session at once (it runs them in turn). The page shows as soon as
    // its rows and columns are there; the count, which can take long on a big table, follows.
    QFuture<Rows> data = m_session->getTableData(m_database, m_table, table_paging::kPageSize, options);
    QFuture<Rows> schema = m_session->getTableSchema(m_database, m_table);
    QFuture<qint64> count = fetchTotalCount(where);
    m_counting = true;

    auto fail = [this, seq, finish](const QString &error) {
        if (seq == m_fetchSeq) {
            m_error = error;
            m_loading = false;
            m_counting = false;
            refreshChrome();
            Q_EMIT dataLoaded();
        }
        finish();
    };
    table_tools::onSettled(
        this, data,
        [this, seq, schema, count, finish, fail](const Rows &rows) {
            table_tools::onSettled(
                this, schema,
                [this, seq, rows, count, finish](const Rows &schemaRows) {
                    // Only the latest fetch applies: an older one finishing later would show
                    // rows of another page, order or filter.
                    if (seq != m_fetchSeq) return finish();
                    m_pageArrival.start();
                    m_totalCount = -1;
                    readSchema(schemaRows, rows);
                    m_loading = false;
                    if (m_showFilters) rebuildFilterPanel();
                    refreshChrome();
                    applyWidthsToView();
                    if (m_model->foreignKeys().isEmpty()) loadForeignKeys();
                    table_tools::onSettled(
                        this, count,
                        [this, seq, finish](qint64 n) {
                            if (seq == m_fetchSeq) {
                                m_totalCount = n;
                                m_counting = false;
                                refreshChrome();
                                Q_EMIT dataLoaded();
                            }
                            finish();
                        },
                        [finish](const QString &) { finish(); });
                },
                fail);
        },
        fail);
    return done;
}

void TableDataScreen::readSchema(const Rows &schema, const Rows &rows) {
    using C = catalog::ColumnRow;
    QStringList columns = m_model->columns();
    if (!rows.isEmpty()) {
        columns = rows.first().columns();
    } else if (!schema.isEmpty()) {
        QStringList fromSchema;
        for (const Row &r : schema)
            if (!r.text(C::Field).isEmpty()) fromSchema << r.text(C::Field);
        columns = fromSchema;
    }
    QHash<QString, QString> types;
    QStringList keys;
    m_autoIncrementColumns.clear();
    for (const Row &r : schema) {
        const QString name = r.text(C::Field);
        const QString type = r.text(C::Type).toLower();
        types.insert(name, type);
        if (r.text(C::Key) == C::primaryKey) keys << name;
        if (name.isEmpty()) continue;
        const QString extra = r.text(C::Extra).toLower();
        const QString def = r.text(C::Default).toLower();
        if (extra.contains(QLatin1String("auto_increment")) || def.contains(QLatin1String("nextval(")) ||
            type == QLatin1String("serial") || type == QLatin1String("bigserial") || type == QLatin1String("smallserial"))
            m_autoIncrementColumns.insert(name);
    }
    m_hasPrimaryKey = !keys.isEmpty();
    if (keys.isEmpty() && !columns.isEmpty()) keys << columns.first();
    m_model->setPage(rows, columns, keys, types);
    m_autoWidths = table_widths::computeAutoWidths(rows, columns);
}

QFuture<qint64> TableDataScreen::fetchTotalCount(const QString &whereClause) {
    QFuture<qint64> count =
        m_session->queryDataIn(m_database, table_sql::countStatement(qTable(), whereClause)).then([](const Rows &rows) -> qint64 {
            if (rows.isEmpty() || rows.first().isEmpty()) return -1;
            const QVariant v = rows.first().entries().first().second;
            bool ok = false;
            const qint64 n = BaseSession::valueText(v).trimmed().toLongLong(&ok);
            return ok ? n : -1;
        });
    return async::recover(count, [](const std::exception &) { return qint64(-1); });
}

QFuture<void> TableDataScreen::loadForeignKeys() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    table_tools::onSettled(
        this, m_session->getForeignKeys(m_database, m_table),
        [this, promise](const Rows &rows) {
            QHash<QString, ForeignKeyRef> fks;
            using F = catalog::ForeignKeyRow;
            for (const Row &r : rows) {
                const QString column = r.text(F::column_name);
                const QString refTable = r.text(F::ref_table);
                const QString refColumn = r.text(F::ref_column);
                if (column.isEmpty() || refTable.isEmpty() || column.contains(QLatin1Char(','))) continue;
                fks.insert(column, ForeignKeyRef{refTable, refColumn});
            }
            m_model->setForeignKeys(fks);
            promise->finish();
        },
        [promise](const QString &) { promise->finish(); });
    return done;
}

void TableDataScreen::loadColWidths() {
    const auto text = Preferences::instance().getString(colWidthPrefsKey());
    if (!text) return;
    Json j;
    try {
        j = Json::parse(text->toStdString());
    } catch (...) {
        return;
    }
    if (!j.is_object()) return;
    QHash<QString, double> widths;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_number()) return;
        widths.insert(QString::fromStdString(it.key()), it.value().get<double>());
    }
    m_colWidths = widths;
    applyWidthsToView();
}

double TableDataScreen::widthFor(const QString &column) const {
    if (m_colWidths.contains(column)) return m_colWidths.value(column);
    if (m_autoWidths.contains(column)) return m_autoWidths.value(column);
    return m_model->isDatetimeColumn(column) ? 230 : 180;
}

void TableDataScreen::applyWidthsToView() {
    for (const QString &c : m_model->columns()) m_view->applyColumnWidth(c, widthFor(c));
}

void TableDataScreen::setUserWidth(const QString &column, double width) {
    m_colWidths.insert(column, std::clamp(width, table_widths::kMinUserWidth, table_widths::kMaxUserWidth));
    m_view->applyColumnWidth(column, m_colWidths.value(column));
    scheduleSaveColWidths();
}

void TableDataScreen::resetUserWidth(const QString &column) {
    m_colWidths.remove(column);
    m_view->applyColumnWidth(column, widthFor(column));
    scheduleSaveColWidths();
}

void TableDataScreen::scheduleSaveColWidths() { m_colWidthSaveTimer.start(); }

// ---------------------------------------------------------------- filters, order, pages

void TableDataScreen::guardPendingChanges(std::function<void()> proceed) {
    if (!m_model->hasPendingChanges()) {
        proceed();
        return;
    }
    const auto &c = AppTheme::colors();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("pendingChangesDialog"));
    dialog->setWindowTitle(tr_("td_unsaved_changes_title"));
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(22, 20, 22, 16);
    auto *title = Kit::label(tr_("td_unsaved_changes_title"), c.onSurface, Kit::pt(11.5), 700, dialog);
    col->addWidget(title);
    col->addWidget(Kit::label(trCount_(m_model->changedCellCount(), "td_unsaved_columns_suffix"), c.onSurfaceVariant,
                              Kit::pt(9.5), 400, dialog));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(Kit::buttonText(tr_("td_cancel")), dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setFlat(true);
    auto *discard = new QPushButton(Kit::buttonText(tr_("td_discard")), dialog);
    discard->setObjectName(QStringLiteral("dialogDiscard"));
    discard->setFlat(true);
    discard->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.error)));
    auto *save = table_tools::filledButton(tr_("td_save"), c.primary, c.onPrimary, dialog);
    save->setObjectName(QStringLiteral("dialogConfirm"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(discard);
    buttons->addWidget(save);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
    connect(discard, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    connect(save, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    table_tools::onSettled(
        this, table_tools::openDialog(dialog),
        [this, proceed](int answer) {
            if (answer == 1) {
                cancelEdit();
                m_model->clearPendingChanges();
                proceed();
            } else if (answer == 2) {
                table_tools::onSettled(
                    this, saveAll(),
                    [this, proceed] {
                        if (!m_model->hasPendingChanges()) proceed();
                    },
                    [](const QString &) {});
            }
        },
        [](const QString &) {});
}

void TableDataScreen::addFilter() {
    if (m_model->columns().isEmpty()) return;
    m_filters << FilterRule{m_model->columns().first(), FilterOp::contains, QString(), FilterConjunction::And};
    rebuildFilterPanel();
    refreshChrome();
}

void TableDataScreen::removeFilter(int index) {
    if (index < 0 || index >= m_filters.size()) return;
    guardPendingChanges([this, index] {
        if (index >= m_filters.size()) return;
        m_filters.removeAt(index);
        rebuildFilterPanel();
        m_page = 0;
        fetchData();
    });
}

void TableDataScreen::clearFilters() {
    guardPendingChanges([this] {
        m_filters.clear();
        rebuildFilterPanel();
        m_page = 0;
        fetchData();
    });
}

void TableDataScreen::applyFilters() {
    guardPendingChanges([this] {
        m_page = 0;
        fetchData();
    });
}

void TableDataScreen::toggleSort(const QString &column) {
    guardPendingChanges([this, column] {
        if (m_sortColumn == column) {
            m_sortAsc = !m_sortAsc;
        } else {
            m_sortColumn = column;
            m_sortAsc = true;
        }
        m_view->header()->setSortState(m_sortColumn, m_sortAsc);
        m_page = 0;
        fetchData();
    });
}

void TableDataScreen::goToPage(int page) {
    guardPendingChanges([this, page] {
        m_page = std::max(0, page);
        fetchData();
    });
}

// ---------------------------------------------------------------- editing

void TableDataScreen::startEdit(int row, const QString &column) {
    commitCurrentEdit();
    if (m_model->isKeyColumn(column)) {
        if (m_model->isEditing()) {
            m_view->closeEditor();
            m_model->endEdit();
        }
        const auto &c = AppTheme::colors();
        table_tools::ConfirmSpec spec;
        spec.objectName = QStringLiteral("editKeyDialog");
        spec.iconName = QStringLiteral("warning_amber");
        spec.iconColor = QColor(0xF59E0B);
        spec.title = tr_("td_edit_pk_title") + QLatin1Char('?');
        spec.text = tr_("td_edit_pk_warning_prefix") + QStringLiteral(" \"") + column + QStringLiteral("\" ") +
                    tr_("td_edit_pk_warning_suffix");
        spec.cancelText = tr_("td_cancel");
        spec.confirmText = tr_("td_edit_anyway");
        spec.danger = true;
        Q_UNUSED(c);
        table_tools::onSettled(
            this, table_tools::confirm(this, spec),
            [this, row, column](bool yes) {
                if (yes) doStartEdit(row, column);
            },
            [](const QString &) {});
        return;
    }
    doStartEdit(row, column);
}

void TableDataScreen::doStartEdit(int row, const QString &column) {
    if (row < 0 || row >= m_model->rows().size() || !m_model->columns().contains(column)) return;
    m_model->beginEdit(row, column);
    m_view->openEditor(row, column, m_model->editorText(row, column), m_model->isDatetimeColumn(column));
}

void TableDataScreen::commitCurrentEdit() {
    if (!m_model->isEditing()) return;
    if (TableCellEditor *editor = m_view->editor()) m_model->commitEdit(editor->text(), editor->isModified());
}

void TableDataScreen::confirmEdit() {
    commitCurrentEdit();
    m_view->closeEditor();
    m_model->endEdit();
}

void TableDataScreen::cancelEdit() {
    if (!m_model->isEditing()) return;
    m_view->closeEditor();
    m_model->endEdit();
}

void TableDataScreen::setCellNull(int row, const QString &column) {
    if (m_model->isEditing() && m_model->editingRow() == row && m_model->editingColumn() == column) m_view->closeEditor();
    m_model->setCellNull(row, column);
}

QFuture<void> TableDataScreen::openDatePickerForEdit(int row, const QString &column, const QString &editorText) {
    QString t = editorText;
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    const int dot = int(t.indexOf(QLatin1Char('.')));
    if (dot >= 0) t.truncate(dot);
    QDateTime initial = QDateTime::fromString(t, Qt::ISODate);
    if (!initial.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        initial = d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime::currentDateTime();
    }
    const bool dateOnly = m_model->columnType(column).toLower() == QLatin1String("date");
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    auto apply = [this, row, column, promise](const QString &result) {
        if (!(m_model->isEditing() && m_model->editingRow() == row && m_model->editingColumn() == column))
            doStartEdit(row, column);
        if (TableCellEditor *editor = m_view->editor()) {
            editor->setText(result);
            editor->markModified();
        }
        m_model->setPendingValue(row, column, result);
        promise->finish();
    };
    auto dropped = [promise](const QString &) { promise->finish(); };
    table_tools::onSettled(
        this, table_tools::pickDate(this, initial.date(), QDate(1970, 1, 1), QDate(2099, 1, 1)),
        [this, initial, dateOnly, apply, promise, dropped](std::optional<QDate> date) {
            if (!date) return promise->finish();
            const QString d = date->toString(QStringLiteral("yyyy-MM-dd"));
            if (dateOnly) return apply(d);
            table_tools::onSettled(
                this, table_tools::pickTime(this, QTime(initial.time().hour(), initial.time().minute())),
                [d, apply, promise](std::optional<QTime> time) {
                    if (!time) return promise->finish();
                    apply(d + QLatin1Char(' ') + time->toString(QStringLiteral("HH:mm")) + QStringLiteral(":00"));
                },
                dropped);
        },
        dropped);
    return done;
}

// ---------------------------------------------------------------- cell menu and full value

QMenu *TableDataScreen::buildCellMenu(int row, const QString &column) {
    const auto &c = AppTheme::colors();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("cellMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [menu](const QString &icon, const QColor &color, const QString &text, const QString &key) {
        QAction *a = menu->addAction(MaterialIcons::icon(icon, color, 16), Kit::buttonText(text));
        a->setData(key);
        return a;
    };
    add(QStringLiteral("edit"), c.onSurface, tr_("td_edit"), QStringLiteral("edit"));
    add(QStringLiteral("content_copy"), c.onSurface, tr_("td_copy_cell"), QStringLiteral("copy"));
    add(QStringLiteral("open_in_full"), c.onSurface, tr_("td_view_full_value"), QStringLiteral("full"));
    add(QStringLiteral("block"), c.error, tr_("td_set_to_null"), QStringLiteral("null"));
    const QVariant value = m_model->displayedValue(row, column);
    if (m_model->foreignKeys().contains(column) && value.isValid() && !value.isNull())
        add(QStringLiteral("call_made"), c.tertiary,
            tr_("td_open_parent_row") + QStringLiteral(" → ") + m_model->foreignKeys().value(column).refTable,
            QStringLiteral("parent"));
    QPointer<TableDataScreen> self(this);
    connect(menu, &QMenu::triggered, this, [self, row, column](QAction *a) {
        if (self) self->runCellMenuAction(a->data().toString(), row, column);
    });
    return menu;
}

void TableDataScreen::showCellContextMenu(const QPoint &globalPos, int row, const QString &column) {
    buildCellMenu(row, column)->popup(globalPos);
}

void TableDataScreen::runCellMenuAction(const QString &key, int row, const QString &column) {
    const QVariant value = m_model->displayedValue(row, column);
    if (key == QLatin1String("edit")) {
        startEdit(row, column);
    } else if (key == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(value.isNull() ? QString() : TableDataModel::textOf(value));
        message(tr_("td_cell_copied"), false, 1000);
    } else if (key == QLatin1String("full")) {
        showFullValue(column, value);
    } else if (key == QLatin1String("null")) {
        setCellNull(row, column);
    } else if (key == QLatin1String("parent")) {
        openParentRow(column, value);
    }
}

void TableDataScreen::showFullValue(const QString &column, const QVariant &value) {
    const auto &c = AppTheme::colors();
    const bool isNull = !value.isValid() || value.isNull();
    const QString raw = isNull ? QString() : TableDataModel::textOf(value);
    QString shown = isNull ? QStringLiteral("NULL") : raw;
    const QString trimmed = raw.trimmed();
    if (!isNull && (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')))) {
        try {
            shown = QString::fromStdString(Json::parse(trimmed.toStdString()).dump(2));
        } catch (...) {}
    }
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("fullValueDialog"));
    dialog->setWindowTitle(column);
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(18, 16, 18, 12);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(dialog);
    QFont tf = AppTheme::monospaceFont(10.5);
    tf.setBold(true);
    title->setFont(tf);
    title->setText(QFontMetrics(tf).elidedText(column, Qt::ElideRight, 520));
    head->addWidget(title, 1);
    auto *copy = new QToolButton(dialog);
    copy->setObjectName(QStringLiteral("fullValueCopy"));
    copy->setAutoRaise(true);
    copy->setToolTip(tr_("td_copy"));
    copy->setIcon(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurface, 18));
    connect(copy, &QToolButton::clicked, dialog, [raw] { QGuiApplication::clipboard()->setText(raw); });
    head->addWidget(copy);
    col->addLayout(head);
    auto *body = new QPlainTextEdit(shown, dialog);
    body->setObjectName(QStringLiteral("fullValueText"));
    body->setReadOnly(true);
    body->setFont(AppTheme::monospaceFont(10));
    body->setMaximumSize(640, 480);
    body->setMinimumSize(360, 120);
    body->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    col->addWidget(body, 1);
    auto *close = new QPushButton(Kit::buttonText(tr_("td_close")), dialog);
    close->setObjectName(QStringLiteral("dialogCancel"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    col->addWidget(close, 0, Qt::AlignRight);
    table_tools::openDialog(dialog);
}

void TableDataScreen::openParentRow(const QString &column, const QVariant &value) {
    if (!m_model->foreignKeys().contains(column) || !value.isValid() || value.isNull()) return;
    const ForeignKeyRef ref = m_model->foreignKeys().value(column);
    auto *screen = new TableDataScreen(m_session, m_database, ref.refTable, false, {},
                                       InitialFilters{{ref.refColumn, TableDataModel::textOf(value)}});
    table_tools::pushPage(this, screen);
}
