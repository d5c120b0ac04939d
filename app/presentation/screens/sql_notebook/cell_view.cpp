#include "presentation/screens/sql_notebook/cell_view.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/markdown_view.h"

namespace {

const QColor kAmber(0xF5, 0x9E, 0x0B);
const QColor kViolet(0x8B, 0x5C, 0xF6);
const QColor kGreen(0x10, 0xB9, 0x81);

const QRegularExpression &integerPattern() {
    static const QRegularExpression re(QStringLiteral("^[+-]?(?:[0-9]+|0[xX][0-9a-fA-F]+)\\z"));
    return re;
}
const QRegularExpression &realPattern() {
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(?:(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?|NaN|Infinity)\\z"));
    return re;
}

bool absent(const Row &row, const QString &column) { return !row.contains(column) || row.isNull(column); }

} // namespace

// --- rules ---

bool _CellView::isNumberText(const QString &trimmed) {
    return integerPattern().match(trimmed).hasMatch() || realPattern().match(trimmed).hasMatch();
}

std::optional<double> _CellView::numberOf(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    const QString text = value.toString().trimmed();
    if (integerPattern().match(text).hasMatch()) {
        QString digits = text;
        const bool negative = digits.startsWith(QLatin1Char('-'));
        if (negative || digits.startsWith(QLatin1Char('+'))) digits.remove(0, 1);
        bool ok = false;
        const bool hex = digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        const double n = hex ? double(digits.mid(2).toULongLong(&ok, 16)) : digits.toDouble(&ok);
        if (ok) return negative ? -n : n;
    }
    if (realPattern().match(text).hasMatch()) {
        QString t = text;
        const bool negative = t.startsWith(QLatin1Char('-'));
        if (negative || t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
        double n = 0;
        if (t == QLatin1String("NaN"))
            n = std::nan("");
        else if (t == QLatin1String("Infinity"))
            n = HUGE_VAL;
        else
            n = t.toDouble();
        return negative ? -n : n;
    }
    return std::nullopt;
}

QStringList _CellView::_numericColumns(const NotebookCellResult &result) {
    QStringList out;
    for (const QString &column : result.columns) {
        int tested = 0;
        bool numeric = true;
        for (const Row &row : result.rows) {
            if (tested >= kNumericProbe) break;
            if (absent(row, column)) continue;
            ++tested;
            if (!isNumberText(row.value(column).toString().trimmed())) {
                numeric = false;
                break;
            }
        }
        if (tested > 0 && numeric) out << column;
    }
    return out;
}

std::pair<std::optional<QString>, std::optional<QString>> _CellView::chooseAxes(const NotebookCellResult &result,
                                                                                  std::optional<QString> x,
                                                                                  std::optional<QString> y) {
    // A result without the chosen X falls back to the first column, as Y does.
    if (!x || !result.columns.contains(*x)) x = result.columns.isEmpty() ? std::nullopt : std::optional(result.columns.first());
    const QStringList numeric = _numericColumns(result);
    if (!y || !numeric.contains(*y)) y = numeric.isEmpty() ? std::nullopt : std::optional(numeric.first());
    return {x, y};
}

DbiResultSet _CellView::_buildResultSet(const NotebookCellResult &result, const QString &x, const QString &y) {
    QList<DbiRow> rows;
    rows.reserve(result.rows.size());
    for (const Row &row : result.rows) {
        DbiRow r = Json::object();
        r["f0"] = absent(row, x) ? QString() : row.value(x).toString();
        const std::optional<double> n = absent(row, y) ? std::nullopt : numberOf(row.value(y));
        if (!n)
            r["f1"] = nullptr;
        else if (std::isfinite(*n) && *n == std::trunc(*n) && std::fabs(*n) < 9.0e15)
            r["f1"] = qint64(*n);
        else
            r["f1"] = *n;
        rows << r;
    }
    return DbiResultSet({DbiResolvedField{QStringLiteral("f0"), x, DbiShelfSlot::columns}},
                        {DbiResolvedField{QStringLiteral("f1"), y, DbiShelfSlot::rows}}, rows, false);
}

// --- the view ---

_CellView::_CellView(const NotebookCell &cell, Ops ops, QWidget *parent)
    : QFrame(parent), m_id(cell.id), m_ops(std::move(ops)), m_cell(cell),
      m_controller(new CodeTextController(cell.source, this)),
      m_preview(cell.type == NotebookCellType::markdown && !cell.source.trimmed().isEmpty()) {
    setObjectName(QStringLiteral("notebookCell"));
    setProperty("cellId", m_id);
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("QFrame#notebookCell { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(10, 6, 10, 10);
    m_column->setSpacing(6);
    connect(m_controller, &CodeTextController::changed, this, [this] {
        const QString text = m_controller->text();
        if (text == m_cell.source) return;
        m_cell.source = text;
        if (m_ops.textChanged) m_ops.textChanged(text);
        fitEditor();
    });
}

_CellView::~_CellView() = default;

void _CellView::refresh(const NotebookCell &cell, int position, int count, bool running) {
    m_cell = cell;
    m_position = position;
    m_count = count;
    m_running = running;
    if (m_controller->text() != cell.source) m_controller->setText(cell.source);
    if (m_toolbar) {
        m_column->removeWidget(m_toolbar);
        m_toolbar->hide();
        m_toolbar->deleteLater();
    }
    m_toolbar = _cellToolbar(position, count, running);
    m_column->insertWidget(0, m_toolbar);
    buildBody();
}

void _CellView::setPreview(bool on) {
    m_preview = on;
    buildBody();
}

void _CellView::setChartShown(bool on) {
    m_chartShown = on;
    rebuildResult();
}

void _CellView::pickX(const QString &column) {
    m_x = column;
    rebuildResult();
}

void _CellView::pickY(const QString &column) {
    m_y = column;
    rebuildResult();
}

void _CellView::pickKind(DbiChartType kind) {
    m_kind = kind;
    rebuildResult();
}

QWidget *_CellView::_iconBtn(const QString &icon, std::function<void()> op, const QString &tooltip, const QColor &color,
                             const QString &name) {
    const auto &c = AppTheme::colors();
    auto *b = Kit::iconButton(icon, color.isValid() ? color : c.onSurfaceVariant, tooltip, 18, this);
    b->setObjectName(name);
    b->setEnabled(bool(op));
    if (op) connect(b, &QPushButton::clicked, this, [op] { op(); });
    return b;
}

QWidget *_CellView::_addMenu() {
    const auto &c = AppTheme::colors();
    auto *b = Kit::iconButton(QStringLiteral("add_box"), c.onSurfaceVariant, QStringLiteral("Add cell below"), 18, this);
    b->setObjectName(QStringLiteral("cellAddBelow"));
    auto *menu = new QMenu(b);
    menu->setObjectName(QStringLiteral("cellAddMenu"));
    QAction *sql = menu->addAction(QStringLiteral("+ SQL cell"));
    sql->setObjectName(QStringLiteral("cellAddSql"));
    QAction *md = menu->addAction(QStringLiteral("+ Markdown cell"));
    md->setObjectName(QStringLiteral("cellAddMarkdown"));
    connect(sql, &QAction::triggered, this, [this] {
        if (m_ops.addBelow) m_ops.addBelow(NotebookCellType::sql);
    });
    connect(md, &QAction::triggered, this, [this] {
        if (m_ops.addBelow) m_ops.addBelow(NotebookCellType::markdown);
    });
    b->setMenu(menu);
    b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton::menu-indicator { image: none; width: 0; }"));
    return b;
}

QWidget *_CellView::_cellToolbar(int position, int count, bool running) {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("cellToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    const bool sql = m_cell.type == NotebookCellType::sql;
    const QColor tone = sql ? kAmber : kViolet;
    auto *badge = new QPushButton(bar);
    badge->setObjectName(QStringLiteral("cellTypeBadge"));
    badge->setCursor(Qt::PointingHandCursor);
    badge->setToolTip(sql ? QStringLiteral("SQL") : QStringLiteral("MD"));
    auto *inner = new QHBoxLayout(badge);
    inner->setContentsMargins(8, 2, 6, 2);
    inner->setSpacing(4);
    inner->addWidget(Kit::iconLabel(sql ? QStringLiteral("terminal") : QStringLiteral("notes"), tone, 13, badge));
    auto *badgeText = Kit::label(sql ? QStringLiteral("SQL") : QStringLiteral("MD"), tone, 11, QFont::Bold, badge);
    badgeText->setObjectName(QStringLiteral("cellTypeText"));
    inner->addWidget(badgeText);
    inner->addWidget(Kit::iconLabel(QStringLiteral("swap_horiz"), tone, 12, badge));
    badge->setFixedHeight(24);
    badge->setMinimumWidth(inner->sizeHint().width());
    badge->setStyleSheet(QStringLiteral("QPushButton#cellTypeBadge { background: %1; border: 1px solid %2; border-radius: 8px; }")
                             .arg(AppTheme::css(AppTheme::withAlpha(tone, 0.14)), AppTheme::css(AppTheme::withAlpha(tone, 0.35))));
    connect(badge, &QPushButton::clicked, this, [this] {
        if (m_ops.switchType) m_ops.switchType();
    });
    row->addWidget(badge);

    auto *place = Kit::label(QStringLiteral("  #") + QString::number(position + 1), c.onSurfaceVariant, 12, QFont::DemiBold, bar);
    place->setObjectName(QStringLiteral("cellPosition"));
    row->addWidget(place);
    row->addStretch(1);

    if (sql) {
        if (running) {
            auto *spinner = new BusySpinner(16, kAmber, bar);
            spinner->setObjectName(QStringLiteral("cellSpinner"));
            row->addWidget(spinner);
            row->addWidget(_iconBtn(QStringLiteral("stop"), m_ops.stop, tr_("nb_stop"), c.error, QStringLiteral("cellStop")));
        } else {
            row->addWidget(_iconBtn(QStringLiteral("play_arrow"), m_ops.run, QStringLiteral("Run"), kGreen, QStringLiteral("cellRun")));
        }
    } else {
        row->addWidget(m_preview ? _iconBtn(QStringLiteral("edit"), [this] { setPreview(false); }, QStringLiteral("Edit"), QColor(),
                                            QStringLiteral("cellEdit"))
                                 : _iconBtn(QStringLiteral("visibility"), [this] { setPreview(true); }, QStringLiteral("Preview"),
                                            QColor(), QStringLiteral("cellPreview")));
    }
    row->addWidget(_iconBtn(QStringLiteral("arrow_upward"), position > 0 ? m_ops.moveUp : std::function<void()>(),
                            QStringLiteral("Move up"), QColor(), QStringLiteral("cellMoveUp")));
    row->addWidget(_iconBtn(QStringLiteral("arrow_downward"), position < count - 1 ? m_ops.moveDown : std::function<void()>(),
                            QStringLiteral("Move down"), QColor(), QStringLiteral("cellMoveDown")));
    row->addWidget(_addMenu());
    row->addWidget(_iconBtn(QStringLiteral("delete"), m_ops.remove, QStringLiteral("Delete"), c.error, QStringLiteral("cellDelete")));
    return bar;
}

void _CellView::buildBody() {
    const bool sql = m_cell.type == NotebookCellType::sql;
    const bool same = m_bodyType == m_cell.type && (sql || m_bodyPreview == m_preview);
    if (!same) {
        if (m_body) {
            m_column->removeWidget(m_body);
            m_body->hide();
            m_body->deleteLater();
        }
        m_body = new QWidget(this);
        m_body->setObjectName(QStringLiteral("cellBody"));
        m_bodyLayout = new QVBoxLayout(m_body);
        m_bodyLayout->setContentsMargins(0, 0, 0, 0);
        m_bodyLayout->setSpacing(8);
        m_bodyType = m_cell.type;
        m_bodyPreview = m_preview;
        m_bodyLayout->addWidget(sql ? _sqlEditor() : _markdownBody());
        m_column->addWidget(m_body);
    } else if (!sql && m_preview && m_markdownView && m_markdownView->markdownText() != m_cell.source) {
        m_markdownView->setMarkdownText(m_cell.source);
    }
    rebuildResult();
}

QWidget *_CellView::_sqlEditor() {
    const auto &c = AppTheme::colors();
    auto *box = new QFrame(m_body);
    box->setObjectName(QStringLiteral("cellEditorBox"));
    box->setStyleSheet(QStringLiteral("QFrame#cellEditorBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(AppTheme::css(c.dark ? c.surfaceContainerLowest : c.surfaceContainerHighest),
                                AppTheme::css(c.outlineVariant)));
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(1, 1, 1, 1);
    SyntaxCodeEditor::Params p;
    p.controller = m_controller;
    p.language = QStringLiteral("sql");
    p.isDark = c.dark;
    p.accentColor = kAmber;
    // No snippet language: completion offers the words of "sql" and of the text.
    m_editor = new SyntaxCodeEditor(p, box);
    m_editor->setObjectName(QStringLiteral("cellSqlEditor"));
    l->addWidget(m_editor);
    m_editorBox = box;
    connect(m_editor, &SyntaxCodeEditor::lineCountChanged, this, [this] { fitEditor(); });
    fitEditor();
    return box;
}

void _CellView::fitEditor() {
    if (!m_editor || !m_editorBox) return;
    // The text's lines, the editor's top inset and room for the last line's scroll margin.
    const int lines = qMax(1, int(m_controller->text().count(QLatin1Char('\n'))) + 1);
    const int wanted = int(std::ceil(lines * m_editor->linePitch())) + 10 + 22;
    m_editorBox->setFixedHeight(qBound(kEditorMin, wanted, kEditorMax));
}

QWidget *_CellView::_markdownBody() {
    const auto &c = AppTheme::colors();
    if (m_preview) {
        if (m_cell.source.trimmed().isEmpty()) {
            auto *empty = Kit::label(QStringLiteral("Markdown is empty — tap edit to write"), c.onSurfaceVariant, 13, QFont::Normal,
                                     m_body);
            empty->setObjectName(QStringLiteral("cellMarkdownEmpty"));
            return empty;
        }
        m_markdownView = new MarkdownView(m_cell.source, m_body);
        return m_markdownView;
    }
    auto *field = new QTextEdit(m_body);
    field->setObjectName(QStringLiteral("cellMarkdownField"));
    field->setAcceptRichText(false);
    field->setFrameShape(QFrame::NoFrame);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setPlaceholderText(QStringLiteral("# Heading, **markdown**, - list …"));
    QFont mono(AppTheme::codeFamily());
    mono.setPointSizeF(13.5 * 0.75);
    field->setFont(mono);
    field->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: %1; }").arg(AppTheme::css(c.onSurface)));
    field->setPlainText(m_cell.source);
    // New blocks take the format of the one they split, so one line height holds for the text.
    QTextCursor all(field->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat lineHeight;
    lineHeight.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(lineHeight);
    m_markdownField = field;
    connect(field, &QTextEdit::textChanged, this, [this, field] {
        const QString text = field->toPlainText();
        if (text != m_controller->text()) m_controller->setText(text);
        fitMarkdownField();
    });
    connect(field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitMarkdownField(); });
    fitMarkdownField();
    return field;
}

void _CellView::fitMarkdownField() {
    if (!m_markdownField) return;
    const qreal line = QFontMetricsF(m_markdownField->font()).lineSpacing() * 1.5;
    const qreal doc = m_markdownField->document()->size().height();
    const int margins = m_markdownField->contentsMargins().top() + m_markdownField->contentsMargins().bottom();
    m_markdownField->setFixedHeight(int(std::ceil(qMax(doc, 3 * line + 2 * m_markdownField->document()->documentMargin()))) +
                                    margins + 2);
}

void _CellView::rebuildResult() {
    if (m_result) {
        m_bodyLayout->removeWidget(m_result);
        m_result->hide();
        m_result->deleteLater();
        m_result = nullptr;
    }
    if (m_cell.type != NotebookCellType::sql || !m_cell.lastResult || !m_bodyLayout) return;
    m_result = _resultView(*m_cell.lastResult);
    m_bodyLayout->addWidget(m_result);
}

QWidget *_CellView::_resultView(const NotebookCellResult &result) {
    const auto &c = AppTheme::colors();
    auto *view = new QWidget(m_body);
    view->setObjectName(QStringLiteral("cellResult"));
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (result.error) {
        auto *box = new QFrame(view);
        box->setObjectName(QStringLiteral("cellError"));
        box->setStyleSheet(QStringLiteral("QFrame#cellError { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(AppTheme::css(AppTheme::withAlpha(c.error, 0.10)), AppTheme::css(AppTheme::withAlpha(c.error, 0.40))));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        row->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 18, box), 0, Qt::AlignTop);
        auto *text = new QLabel(*result.error, box);
        text->setObjectName(QStringLiteral("cellErrorText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setFont(AppTheme::monospaceFont(9));
        text->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(AppTheme::css(c.error)));
        row->addWidget(text, 1);
        col->addWidget(box);
        return view;
    }
    const auto axes = chooseAxes(result, m_x, m_y);
    m_x = axes.first;
    m_y = axes.second;
    const QStringList numeric = _numericColumns(result);

    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), kGreen, 15, view));
    QString line = QString::number(result.total) + QStringLiteral(" rows · ") + QString::number(result.elapsedMs) + QStringLiteral(" ms");
    if (result.capped()) line += QStringLiteral(" · showing ") + QString::number(result.rows.size());
    auto *statusText = Kit::label(line, c.onSurfaceVariant, 12, QFont::Normal, view);
    statusText->setObjectName(QStringLiteral("cellStatus"));
    status->addWidget(statusText);
    status->addStretch(1);
    if (!result.rows.isEmpty() && !numeric.isEmpty()) {
        auto *flip = Kit::textButton(m_chartShown ? QStringLiteral("Table") : QStringLiteral("Chart"), view);
        Kit::setButtonIcon(flip, m_chartShown ? QStringLiteral("table_chart") : QStringLiteral("bar_chart"), c.primary);
        flip->setObjectName(QStringLiteral("cellChartToggle"));
        connect(flip, &QPushButton::clicked, this, [this] { setChartShown(!m_chartShown); });
        status->addWidget(flip);
    }
    col->addLayout(status);
    if (result.rows.isEmpty()) {
        auto *none = Kit::label(QStringLiteral("Query finished — no rows."), c.onSurfaceVariant, 12, QFont::Normal, view);
        none->setObjectName(QStringLiteral("cellNoRows"));
        col->addWidget(none);
    } else if (m_chartShown && !numeric.isEmpty()) {
        col->addWidget(_chartPanel(result, numeric));
    } else {
        col->addWidget(_tablePanel(result));
    }
    return view;
}

QWidget *_CellView::_tablePanel(const NotebookCellResult &result) {
    const auto &c = AppTheme::colors();
    auto *table = new QTableWidget(int(result.rows.size()), int(result.columns.size()), m_body);
    table->setObjectName(QStringLiteral("cellTable"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(26);
    table->setStyleSheet(QStringLiteral("QTableWidget#cellTable { border: 1px solid %1; border-radius: 6px; gridline-color: %1; }")
                             .arg(AppTheme::css(c.outlineVariant)));
    QFont bold = Kit::bodyFont(12, QFont::Bold);
    const QFont mono = AppTheme::monospaceFont(9);
    for (int i = 0; i < result.columns.size(); ++i) {
        auto *head = new QTableWidgetItem(result.columns[i]);
        head->setFont(bold);
        table->setHorizontalHeaderItem(i, head);
    }
    for (int r = 0; r < result.rows.size(); ++r) {
        const Row &row = result.rows[r];
        for (int i = 0; i < result.columns.size(); ++i) {
            const QString &column = result.columns[i];
            const bool null = absent(row, column);
            auto *item = new QTableWidgetItem(null ? QStringLiteral("NULL") : row.value(column).toString());
            item->setFont(mono);
            if (null) item->setForeground(AppTheme::withAlpha(c.onSurfaceVariant, 0.6));
            table->setItem(r, i, item);
        }
    }
    table->resizeColumnsToContents();
    for (int i = 0; i < table->columnCount(); ++i) table->setColumnWidth(i, qMin(table->columnWidth(i) + 12, 320));
    int width = 2 * table->frameWidth();
    for (int i = 0; i < table->columnCount(); ++i) width += table->columnWidth(i);
    // Room for the horizontal scroll bar only when the columns are wider than the cell.
    const int bar = width > m_body->width() ? table->horizontalScrollBar()->sizeHint().height() : 0;
    const int height = table->horizontalHeader()->sizeHint().height() + int(result.rows.size()) * 26 + 2 * table->frameWidth() + bar + 2;
    table->setFixedHeight(qMin(kTableMax, height));
    return table;
}

QWidget *_CellView::_axisPicker(const QString &label, const QStringList &entries, const std::optional<QString> &chosen,
                                const QString &name, std::function<void(const QString &)> pick) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(m_body);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(Kit::label(label + QStringLiteral(": "), c.onSurfaceVariant, 12, QFont::DemiBold, w));
    auto *box = new QComboBox(w);
    box->setObjectName(name);
    box->setPlaceholderText(QStringLiteral("—"));
    box->addItems(entries);
    box->setCurrentIndex(chosen ? int(entries.indexOf(*chosen)) : -1);
    connect(box, &QComboBox::activated, this, [box, pick](int index) {
        if (index >= 0) pick(box->itemText(index));
    });
    row->addWidget(box);
    return w;
}

QWidget *_CellView::_typePicker() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(m_body);
    w->setObjectName(QStringLiteral("cellChartKinds"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (DbiChartType kind : {DbiChartType::bar, DbiChartType::line, DbiChartType::area, DbiChartType::pie}) {
        const bool current = kind == m_kind;
        auto *chip = Kit::pill(current ? c.primary : c.onSurfaceVariant, QString(), dbi::chartTypeLabel(kind), current ? 0.16 : 0.05,
                               current ? 0.6 : 0.3, w);
        chip->setObjectName(QStringLiteral("cellKind:") + dbi::chartTypeLabel(kind));
        chip->setCheckable(true);
        chip->setChecked(current);
        connect(chip, &QPushButton::clicked, this, [this, kind] { pickKind(kind); });
        row->addWidget(chip);
    }
    return w;
}

QWidget *_CellView::_chartPanel(const NotebookCellResult &result, const QStringList &numeric) {
    const auto &c = AppTheme::colors();
    auto *panel = new QWidget(m_body);
    panel->setObjectName(QStringLiteral("cellChartPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *pickers = new QWidget(panel);
    auto *flow = new FlowLayout(pickers, 12);
    flow->addWidget(_axisPicker(QStringLiteral("X"), result.columns, m_x, QStringLiteral("cellXPicker"), [this](const QString &x) { pickX(x); }));
    flow->addWidget(_axisPicker(QStringLiteral("Y"), numeric, m_y, QStringLiteral("cellYPicker"), [this](const QString &y) { pickY(y); }));
    flow->addWidget(_typePicker());
    col->addWidget(pickers);
    auto *space = new QWidget(panel);
    space->setFixedHeight(kChartHeight);
    auto *inner = new QVBoxLayout(space);
    inner->setContentsMargins(0, 0, 0, 0);
    if (!m_x || !m_y) {
        auto *ask = Kit::label(QStringLiteral("Choose X and Y columns"), c.onSurfaceVariant, 13, QFont::Normal, space);
        ask->setObjectName(QStringLiteral("cellChooseAxes"));
        ask->setAlignment(Qt::AlignCenter);
        inner->addWidget(ask);
    } else {
        auto *chart = new DbiChartView(_buildResultSet(result, *m_x, *m_y), DbiShelf{}, m_kind, true, space);
        chart->setObjectName(QStringLiteral("cellChart"));
        inner->addWidget(chart);
    }
    col->addWidget(space);
    return panel;
}

SyntaxCodeEditor *_CellView::editor() const { return m_editor; }
