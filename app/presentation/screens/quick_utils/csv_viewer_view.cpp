#include "presentation/screens/quick_utils/csv_viewer_view.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "platform/durable_file.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/table_tool_support.h"

namespace QuickUtils {

const CsvViewerVariant &screenCsvVariant() {
    static const CsvViewerVariant v = [] {
        CsvViewerVariant s;
        s.unsavedKey = "csvv_unsaved";
        s.rowsKey = "csvv_rows";
        s.colsKey = "csvv_cols";
        s.searchHintKey = "csvv_search_hint";
        s.headerKey = nullptr;
        s.addRowKey = "csvv_add_row";
        s.saveKey = "csvv_save";
        s.openTooltipKey = "csvv_open_csv_file";
        s.emptyTitleKey = "csvv_no_csv";
        s.emptyHintKey = "csvv_open_hint";
        s.emptyButtonKey = "csvv_open_csv_button";
        s.editCellKey = "csvv_edit_cell";
        s.cancelKey = "csvv_cancel";
        s.editorSaveKey = "csvv_save";
        s.editHeaderKey = "csvv_edit_header";
        s.okKey = nullptr;
        s.saveDialogKey = "csvv_save_csv_dialog";
        s.savedKey = "csvv_saved";
        s.openFailedKey = "csvv_open_failed";
        s.saveFailedKey = "csvv_save_failed";
        s.savedMark = QStringLiteral("✅ ");
        s.fallbackHeading = [](int n) { return QStringLiteral("Col ") + QString::number(n); };
        s.cellEditorTitle = [](int row, int col) {
            return tr_("csvv_edit_cell") + QStringLiteral(" [row %1, col %2]").arg(row).arg(col);
        };
        return s;
    }();
    return v;
}

const CsvViewerVariant &panelCsvVariant() {
    static const CsvViewerVariant v = [] {
        CsvViewerVariant p;
        p.panel = true;
        p.accent = 0xFF06B6D4;
        p.searchWidth = 160;
        p.cellWidth = 110;
        p.columnSpacing = 14;
        p.headingHeight = 40;
        p.lineHeight = 34;
        p.unsavedKey = "qu_csv_unsaved";
        p.rowsKey = "qu_csv_rows";
        p.colsKey = "qu_csv_columns";
        p.searchHintKey = "qu_search_hint";
        p.headerKey = "qu_csv_header";
        p.addRowKey = "qu_csv_add_row";
        p.saveKey = "qu_save";
        p.openTooltipKey = "qu_csv_open_tooltip";
        p.emptyTitleKey = "qu_csv_empty_title";
        p.emptyHintKey = "qu_csv_empty_hint";
        p.emptyButtonKey = "qu_csv_open_btn";
        p.editCellKey = "qu_csv_edit_cell";
        p.cancelKey = "qu_cancel";
        p.editorSaveKey = "qu_save";
        p.editHeaderKey = "qu_csv_edit_header";
        p.okKey = "qu_ok";
        p.saveDialogKey = "qu_csv_save_dialog";
        p.savedKey = "qu_saved_prefix";
        p.openFailedKey = "qu_csv_open_failed";
        p.saveFailedKey = "qu_csv_save_failed";
        p.fallbackHeading = [](int n) { return tr_("qu_csv_col") + QLatin1Char(' ') + QString::number(n); };
        p.cellEditorTitle = [](int row, int col) {
            return tr_("qu_csv_edit_cell") + QStringLiteral(" [") + tr_("qu_csv_row") + QLatin1Char(' ') + QString::number(row) +
                   QStringLiteral(", ") + tr_("qu_csv_column") + QLatin1Char(' ') + QString::number(col) + QLatin1Char(']');
        };
        return p;
    }();
    return v;
}

namespace {

QString csvText(const char *key, const char *fixed) { return key ? tr_(key) : QString::fromUtf8(fixed); }

} // namespace

CsvTableModel::CsvTableModel(const CsvViewerVariant &variant, Csv::CsvTable &table, QObject *parent)
    : QAbstractTableModel(parent), m_variant(variant), m_table(table) {}

void CsvTableModel::refresh() {
    beginResetModel();
    m_display = m_table.displayRows();
    m_headers = m_table.headers();
    m_cols = m_table.colCount();
    endResetModel();
}

int CsvTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_display.size()); }

int CsvTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() || m_table.rows.isEmpty() ? 0 : m_cols + 2; }

QVariant CsvTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_display.size()) return {};
    const int col = index.column();
    if (col == 0) {
        if (role == Qt::DisplayRole) return index.row() + 1;
        if (role == Qt::ForegroundRole) return AppTheme::colors().secondaryText;
        return {};
    }
    if (isDeleteColumn(col)) {
        if (role == Qt::DecorationRole) return MaterialIcons::icon(QStringLiteral("delete_outline"), AppTheme::colors().error, 18);
        if (role == Qt::ToolTipRole) return QStringLiteral("Delete");
        return {};
    }
    const Csv::Row &row = m_table.rows.at(m_display[size_t(index.row())]);
    const int c = col - 1;
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::EditRole) {
        const QString text = c < row.size() ? row.at(c) : QString();
        if (role == Qt::ToolTipRole && text.isEmpty()) return {};
        return text;
    }
    return {};
}

QVariant CsvTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::ForegroundRole) return QColor(m_variant.accent);
    if (role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("#");
    if (section > m_cols) return QString();
    const int c = section - 1;
    QString text = c < m_headers.size() ? m_headers.at(c) : m_variant.fallbackHeading(c + 1);
    if (m_table.sortColumn == c) text += m_table.sortAscending ? QStringLiteral(" ↑") : QStringLiteral(" ↓");
    return text;
}

CsvViewerView::CsvViewerView(const CsvViewerVariant &variant, QWidget *parent) : QWidget(parent), m_variant(variant) {
    setObjectName(variant.panel ? QStringLiteral("csvViewerPanelView") : QStringLiteral("csvViewerView"));
    const auto &c = AppTheme::colors();
    const QColor accent(variant.accent);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("csvBar"));
    QHBoxLayout *row = nullptr;
    if (variant.panel) {
        row = new QHBoxLayout(bar);
        row->setContentsMargins(14, 8, 14, 8);
        row->setSpacing(6);
    } else {
        row = table_tools::appBar(bar, 56, QStringLiteral("csvBack"), [this] {
            Unsaved::leaveAsking(this, [this] {
                if (onBack) onBack();
            });
        });
    }
    buildBar(bar, row);
    l->addWidget(bar);
    if (variant.panel) l->addWidget(Kit::divider());

    m_stack = new QStackedWidget;
    m_stack->addWidget(buildEmpty());
    m_model = new CsvTableModel(variant, m_table, this);
    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("csvTable"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(variant.lineHeight);
    QHeaderView *heads = m_view->horizontalHeader();
    heads->setSectionsClickable(true);
    heads->setHighlightSections(false);
    heads->setFixedHeight(variant.headingHeight);
    heads->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    heads->setTextElideMode(Qt::ElideRight);
    heads->setSectionResizeMode(QHeaderView::Fixed);
    heads->setDefaultSectionSize(variant.cellWidth + variant.columnSpacing);
    m_view->setShowGrid(false);
    m_view->setStyleSheet(QStringLiteral("QTableView{background:%1;color:%2;border:none;}"
                                         "QTableView::item{border-bottom:1px solid %3;padding:0 %4px 0 6px;}"
                                         "QHeaderView::section{background:%5;color:%6;font-weight:bold;border:none;"
                                         "border-bottom:1px solid %3;padding:0 6px;}")
                              .arg(AppTheme::css(c.dark ? QColor(0xFF0D1117) : c.surface), AppTheme::css(c.mainText),
                                   AppTheme::css(c.outlineVariant))
                              .arg(variant.columnSpacing)
                              .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(accent)));
    m_stack->addWidget(m_view);
    l->addWidget(m_stack, 1);

    connect(heads, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 1 && section <= m_model->dataColumns()) headingTapped(section - 1);
    });
    connect(heads, &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        m_tapTimer.stop();
        m_pendingTap = -1;
        m_sinceDoubleTap.start();
        if (section >= 1 && section <= m_model->dataColumns()) editHeading(section - 1);
    });
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid() || index.column() == 0) return;
        if (m_model->isDeleteColumn(index.column())) deleteLine(index.row());
        else editCell(index.row(), index.column() - 1);
    });
    m_tapTimer.setSingleShot(true);
    connect(&m_tapTimer, &QTimer::timeout, this, [this] {
        const int column = m_pendingTap;
        m_pendingTap = -1;
        if (column >= 0) sortBy(column);
    });
    refresh();
}

void CsvViewerView::buildBar(QWidget *bar, QHBoxLayout *row) {
    const auto &c = AppTheme::colors();
    const QColor accent(m_variant.accent);
    if (m_variant.panel) {
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setStyleSheet(QStringLiteral("#csvBar{background:%1;}").arg(AppTheme::css(c.surface)));
    }
    row->addWidget(Kit::iconLabel(QStringLiteral("table_chart"), accent, 20));
    row->addSpacing(4);
    row->addWidget(Kit::label(QStringLiteral("CSV VIEWER"), accent, Kit::labelFont(Kit::pt(11), QFont::Bold, 1.2)));
    m_badge = Kit::badge(tr_(m_variant.unsavedKey), QColor(0xFFF97316), 11, QFont::DemiBold);
    m_badge->setObjectName(QStringLiteral("csvUnsaved"));
    row->addSpacing(6);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_counts = Kit::label(QString(), c.secondaryText, 12);
    m_counts->setObjectName(QStringLiteral("csvCounts"));
    row->addSpacing(8);
    row->addWidget(m_counts);
    row->addStretch();

    m_loadedControls = new QWidget;
    auto *controls = new QHBoxLayout(m_loadedControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(6);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("csvSearch"));
    m_search->setPlaceholderText(tr_(m_variant.searchHintKey));
    m_search->setFixedWidth(m_variant.searchWidth);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.secondaryText, 16), QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:3px 6px;}")
                                .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorder)));
    connect(m_search, &QLineEdit::textChanged, this, &CsvViewerView::setSearch);
    controls->addWidget(m_search);
    m_header = new ToggleSwitch(m_table.hasHeader);
    m_header->setObjectName(QStringLiteral("csvHeaderSwitch"));
    m_header->setAccent(accent);
    connect(m_header, &ToggleSwitch::clicked, this, &CsvViewerView::setHasHeader);
    controls->addSpacing(4);
    controls->addWidget(m_header);
    controls->addWidget(Kit::label(csvText(m_variant.headerKey, "Header"), c.mainText, 12));
    auto *add = Kit::textButton(tr_(m_variant.addRowKey));
    add->setStyleSheet(add->styleSheet() + QStringLiteral("QPushButton{color:%1;}").arg(AppTheme::css(accent)));
    add->setObjectName(QStringLiteral("csvAddRow"));
    Kit::setButtonIcon(add, QStringLiteral("add"), accent);
    connect(add, &QPushButton::clicked, this, &CsvViewerView::addRow);
    controls->addWidget(add);
    auto *save = Kit::filledButton(accent, QStringLiteral("save"), tr_(m_variant.saveKey));
    save->setObjectName(QStringLiteral("csvSave"));
    connect(save, &QPushButton::clicked, this, [this] { (void)this->save(); });
    controls->addWidget(save);
    row->addWidget(m_loadedControls);

    auto *open = Kit::iconButton(QStringLiteral("folder_open"), accent, tr_(m_variant.openTooltipKey), 20);
    open->setObjectName(QStringLiteral("csvOpen"));
    connect(open, &QPushButton::clicked, this, [this] { (void)pickFile(); });
    row->addWidget(open);
}

QWidget *CsvViewerView::buildEmpty() {
    const auto &c = AppTheme::colors();
    const QColor accent(m_variant.accent);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("csvEmpty"));
    auto *l = new QVBoxLayout(w);
    l->addStretch();
    auto *icon = Kit::iconLabel(QStringLiteral("table_chart"), AppTheme::withAlpha(accent, 0.6), 64);
    l->addWidget(icon, 0, Qt::AlignHCenter);
    l->addWidget(Kit::label(tr_(m_variant.emptyTitleKey), c.mainText, 17, QFont::DemiBold), 0, Qt::AlignHCenter);
    l->addWidget(Kit::label(tr_(m_variant.emptyHintKey), c.secondaryText, 13), 0, Qt::AlignHCenter);
    l->addSpacing(8);
    auto *open = Kit::filledButton(accent, QStringLiteral("folder_open"), tr_(m_variant.emptyButtonKey));
    open->setObjectName(QStringLiteral("csvEmptyOpen"));
    connect(open, &QPushButton::clicked, this, [this] { (void)pickFile(); });
    l->addWidget(open, 0, Qt::AlignHCenter);
    l->addStretch();
    return w;
}

QString CsvViewerView::countsText() const {
    if (m_table.rows.isEmpty()) return {};
    return QString::number(m_model->lineCount()) + QLatin1Char(' ') + tr_(m_variant.rowsKey) + QStringLiteral(" · ") +
           QString::number(m_model->dataColumns()) + QLatin1Char(' ') + tr_(m_variant.colsKey);
}

void CsvViewerView::refresh() {
    m_model->refresh();
    const bool loaded = !m_table.rows.isEmpty();
    m_badge->setVisible(m_table.modified);
    m_counts->setText(countsText());
    m_counts->setVisible(loaded);
    m_loadedControls->setVisible(loaded);
    m_stack->setCurrentIndex(loaded ? 1 : 0);
    if (loaded) {
        QHeaderView *heads = m_view->horizontalHeader();
        heads->resizeSection(0, 52);
        if (m_model->columnCount() > 0) heads->resizeSection(m_model->columnCount() - 1, 44);
    }
    Q_EMIT refreshed();
}

void CsvViewerView::setSearch(const QString &text) {
    if (m_search->text() != text) m_search->setText(text); // comes back here through textChanged
    if (m_table.search == text) return;
    m_table.search = text;
    refresh();
}

void CsvViewerView::setHasHeader(bool on) {
    m_header->setChecked(on);
    m_table.hasHeader = on;
    refresh();
}

void CsvViewerView::headingTapped(int column) {
    // The release of a double tap's second press arrives here too.
    if (m_sinceDoubleTap.isValid() && m_sinceDoubleTap.elapsed() < QApplication::doubleClickInterval()) return;
    m_pendingTap = column;
    m_tapTimer.start(QApplication::doubleClickInterval());
}

void CsvViewerView::sortBy(int column) {
    m_table.tapHeading(column);
    refresh();
}

void CsvViewerView::addRow() {
    m_table.addRow();
    refresh();
}

void CsvViewerView::deleteLine(int line) {
    if (line < 0 || line >= m_model->lineCount()) return;
    m_table.deleteRow(m_model->storedRowAt(line));
    refresh();
}

void CsvViewerView::editCell(int line, int column) {
    if (line < 0 || line >= m_model->lineCount() || column < 0) return;
    const int stored = m_model->storedRowAt(line);
    m_table.ensureCell(stored, column);
    refresh();
    const QColor accent(m_variant.accent);
    auto *dialog = new CardDialog(this, 460, QStringLiteral("csvCellEditor"));
    dialog->setTitle(QString(), m_variant.cellEditorTitle(stored + 1, column + 1));
    auto *field = new QPlainTextEdit(m_table.rows[stored][column]);
    field->setObjectName(QStringLiteral("csvCellField"));
    field->setFont(AppTheme::monospaceFont());
    field->setFixedHeight(QFontMetrics(field->font()).lineSpacing() * 3 + 16);
    dialog->content()->addWidget(field);
    dialog->setEnterConfirms(false);
    auto *cancel = Kit::textButton(tr_(m_variant.cancelKey));
    cancel->setObjectName(QStringLiteral("csvCellCancel"));
    auto *save = Kit::filledButton(accent, QString(), tr_(m_variant.editorSaveKey));
    save->setObjectName(QStringLiteral("csvCellSave"));
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(save);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    QPointer<CsvViewerView> self(this);
    connect(save, &QPushButton::clicked, dialog, [self, dialog, field, stored, column] {
        if (self && stored < self->m_table.rows.size()) {
            self->m_table.setCell(stored, column, field->toPlainText());
            self->refresh();
        }
        dialog->close();
    });
    dialog->open();
    field->setFocus();
}

void CsvViewerView::editHeading(int column) {
    if (!m_table.canEditHeading() || column < 0) return;
    const QColor accent(m_variant.accent);
    auto *dialog = new CardDialog(this, 420, QStringLiteral("csvHeadingEditor"));
    dialog->setTitle(QString(), tr_(m_variant.editHeaderKey) + QLatin1Char(' ') + QString::number(column + 1));
    const Csv::Row &first = m_table.rows.first();
    auto *field = new QLineEdit(column < first.size() ? first.at(column) : QString());
    field->setObjectName(QStringLiteral("csvHeadingField"));
    dialog->content()->addWidget(field);
    auto *cancel = Kit::textButton(tr_(m_variant.cancelKey));
    cancel->setObjectName(QStringLiteral("csvHeadingCancel"));
    auto *ok = Kit::filledButton(accent, QString(), csvText(m_variant.okKey, "OK"));
    ok->setObjectName(QStringLiteral("csvHeadingOk"));
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    QPointer<CsvViewerView> self(this);
    connect(ok, &QPushButton::clicked, dialog, [self, dialog, field, column] {
        if (self && self->m_table.canEditHeading()) {
            self->m_table.setHeading(column, field->text());
            self->refresh();
        }
        dialog->close();
    });
    dialog->open();
    field->setFocus();
}

QFuture<void> CsvViewerView::pickFile() {
    auto promise = async::startedPromise<void>();
    FilePicker::Options options;
    options.filter = QStringLiteral("CSV (*.csv *.tsv *.txt)");
    QPointer<CsvViewerView> self(this);
    table_tools::onSettled(
        this, FilePicker::openFile(this, tr_(m_variant.openTooltipKey), options),
        [self, promise](const std::optional<QString> &path) {
            if (self && path) {
                QFile f(*path);
                if (!f.open(QIODevice::ReadOnly)) {
                    FloatingMessage::show(self, tr_(self->m_variant.openFailedKey) + QStringLiteral(": ") + f.errorString(), 5000,
                                          AppTheme::colors().error);
                } else {
                    self->m_table.open(*path, Csv::readCsvBytes(f.readAll()));
                    self->refresh();
                }
            }
            promise->finish();
        },
        [self, promise](const QString &error) {
            if (self) FloatingMessage::show(self, tr_(self->m_variant.openFailedKey) + QStringLiteral(": ") + error, 5000, AppTheme::colors().error);
            promise->finish();
        });
    return promise->future();
}

QFuture<bool> CsvViewerView::save() {
    auto promise = async::startedPromise<bool>();
    FilePicker::Options options;
    options.filter = QStringLiteral("CSV (*.csv)");
    const QString name = m_table.suggestedName();
    options.startIn = m_table.filePath.isEmpty() ? name : QFileInfo(m_table.filePath).absolutePath() + QLatin1Char('/') + name;
    QPointer<CsvViewerView> self(this);
    auto fail = [self, promise](const QString &error) {
        if (self) FloatingMessage::show(self, tr_(self->m_variant.saveFailedKey) + QStringLiteral(": ") + error, 5000, AppTheme::colors().error);
        promise->addResult(false);
        promise->finish();
    };
    table_tools::onSettled(
        this, FilePicker::saveFile(this, tr_(m_variant.saveDialogKey), options),
        [self, promise, fail](const std::optional<QString> &path) {
            if (!self || !path) {
                promise->addResult(false);
                promise->finish();
                return;
            }
            QString error;
            if (!DurableFile::write(*path, Csv::csvBytes(self->m_table.rows), &error)) return fail(error);
            self->m_table.savedTo(*path);
            self->refresh();
            const QString message = self->m_variant.savedMark + tr_(self->m_variant.savedKey) + QStringLiteral(": ") + *path;
            if (self->isVisible()) FloatingMessage::show(self, message, 3000, QColor(self->m_variant.accent));
            promise->addResult(true);
            promise->finish();
        },
        fail);
    return promise->future();
}

QString CsvViewerView::unsavedSummary() const {
    const QString name = m_table.filePath.isEmpty() ? m_table.suggestedName() : QFileInfo(m_table.filePath).fileName();
    return QStringLiteral("CSV: ") + name;
}

void CsvViewerView::discardUnsavedChanges() {
    m_table.modified = false;
    refresh();
}

} // namespace QuickUtils
