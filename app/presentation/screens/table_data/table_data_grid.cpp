#include "presentation/screens/table_data/table_data_grid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/table_data/table_data_model.h"

namespace {

constexpr int kLineHeight = 36;
constexpr int kSelectWidth = 36;
constexpr int kNumberWidth = 40;
constexpr int kActionWidth = 32;
constexpr int kEditorMinWidth = 230;

using Kind = TableDataModel::ColumnKind;

void drawGlyph(QPainter *p, const QRect &rect, const QString &name, const QColor &color, int px) {
    const QString g = MaterialIcons::glyph(name);
    if (g.isEmpty()) return;
    p->save();
    p->setFont(MaterialIcons::font(px));
    p->setPen(color);
    p->drawText(rect, Qt::AlignCenter, g);
    p->restore();
}

QFont cellFont() {
    static const QFont f = [] {
        QFont m = AppTheme::monospaceFont(9);
        return m;
    }();
    return f;
}

QToolButton *editorButton(const QString &glyph, const QString &text, const QString &tip, const QColor &color, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    if (!glyph.isEmpty() && MaterialIcons::available()) {
        b->setIcon(MaterialIcons::icon(glyph, color, 16));
        b->setIconSize(QSize(16, 16));
    } else {
        b->setText(text);
    }
    b->setFixedSize(24, 24);
    return b;
}

} // namespace

// ---------------------------------------------------------------- editor

TableCellEditor::TableCellEditor(bool withCalendar, QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_StyledBackground, false);
    const auto &c = AppTheme::colors();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 2, 2);
    row->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("cellEditorText"));
    m_edit->setFont(cellFont());
    m_edit->setFrame(false);
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }").arg(AppTheme::css(c.onSurface)));
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_modified = true; });
    row->addWidget(m_edit, 1);
    auto *ok = editorButton(QStringLiteral("check"), QStringLiteral("✓"), QString(), c.primary, this);
    ok->setObjectName(QStringLiteral("cellEditorConfirm"));
    connect(ok, &QToolButton::clicked, this, &TableCellEditor::confirmed);
    row->addWidget(ok);
    auto *null = editorButton(QString(), QStringLiteral("NULL"), AppStrings::of(QStringLiteral("td_set_to_null")), c.error, this);
    null->setObjectName(QStringLiteral("cellEditorNull"));
    null->setFixedWidth(36);
    null->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; font-size: 9px; font-weight: 700; }").arg(AppTheme::css(c.error)));
    connect(null, &QToolButton::clicked, this, &TableCellEditor::nullRequested);
    row->addWidget(null);
    if (withCalendar) {
        auto *cal = editorButton(QStringLiteral("calendar_today"), QStringLiteral("📅"), QString(), c.primary, this);
        cal->setObjectName(QStringLiteral("cellEditorCalendar"));
        connect(cal, &QToolButton::clicked, this, &TableCellEditor::calendarRequested);
        row->addWidget(cal);
    }
    setFocusProxy(m_edit);
}

void TableCellEditor::setText(const QString &text) {
    m_edit->setText(text);
    m_edit->setCursorPosition(int(text.size()));
}

QString TableCellEditor::text() const { return m_edit->text(); }

bool TableCellEditor::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Taken here, before the line edit passes them on to the grid behind it.
        switch (key->key()) {
        case Qt::Key_Escape: Q_EMIT cancelled(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: Q_EMIT confirmed(); return true;
        case Qt::Key_Tab: Q_EMIT tabbed(!(key->modifiers() & Qt::ShiftModifier)); return true;
        case Qt::Key_Backtab: Q_EMIT tabbed(false); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TableCellEditor::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = c.surfaceContainerLowest.isValid() ? c.surfaceContainerLowest : c.surface;
    p.setBrush(base);
    p.setPen(Qt::NoPen);
    p.drawRect(rect());
    p.setBrush(AppTheme::withOpacity(c.primary, 0.10));
    p.setPen(QPen(c.primary, 1.5));
    p.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
}

// A tap on the cell in edit stays in the cell.
void TableCellEditor::mousePressEvent(QMouseEvent *event) { event->accept(); }

// ---------------------------------------------------------------- delegate

void TableDataDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto &c = AppTheme::colors();
    const QRect r = option.rect;
    const Kind kind = Kind(index.data(TableDataModel::KindRole).toInt());
    const bool selected = index.data(TableDataModel::RowSelectedRole).toBool();
    const bool rowPending = index.data(TableDataModel::RowPendingRole).toBool();

    const QColor alternate = c.surfaceContainerLow.isValid() ? c.surfaceContainerLow : c.surface.darker(103);
    p->fillRect(r, index.row() % 2 == 0 ? c.surface : alternate);
    if (selected)
        p->fillRect(r, AppTheme::withOpacity(c.primary, 0.20));
    else if (rowPending)
        p->fillRect(r, AppTheme::withOpacity(c.primary, 0.07));
    // The same pixels as a one-pixel line, by the painter's quick rectangle fill: a line with a
    // see-through pen takes the stroker, most of a page's paint.
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), AppTheme::withOpacity(c.outlineVariant, 0.5));

    switch (kind) {
    case Kind::select:
        drawGlyph(p, r, selected ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                  selected ? c.primary : c.outline, 18);
        return;
    case Kind::number:
        if (rowPending) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setBrush(c.primary);
            p->setPen(Qt::NoPen);
            p->drawEllipse(QPointF(r.center()) + QPointF(0.5, 0.5), 3.5, 3.5);
            p->restore();
        } else {
            p->setPen(c.outline);
            QFont f = option.font;
            f.setPointSizeF(8.5);
            p->setFont(f);
            p->drawText(r, Qt::AlignCenter, QString::number(index.row() + 1));
        }
        return;
    case Kind::duplicate: drawGlyph(p, r, QStringLiteral("content_copy"), c.onSurfaceVariant, 15); return;
    case Kind::remove: drawGlyph(p, r, QStringLiteral("delete_outline"), c.error, 16); return;
    case Kind::data: break;
    }

    const bool isNull = index.data(TableDataModel::IsNullRole).toBool();
    const bool pending = index.data(TableDataModel::IsPendingRole).toBool();
    const bool isKey = index.data(TableDataModel::IsKeyRole).toBool();
    const bool isFk = index.data(TableDataModel::IsForeignKeyRole).toBool();
    if (pending) {
        p->fillRect(r, AppTheme::withOpacity(c.primary, 0.12));
        p->fillRect(QRect(r.left(), r.top(), 2, r.height()), c.primary);
    } else if (isKey) {
        p->fillRect(r, AppTheme::withOpacity(c.tertiary, 0.08));
    }
    if (index.data(TableDataModel::EditingRole).toBool()) return; // the editor covers the cell
    if (option.state & QStyle::State_HasFocus) {
        // The keyboard's cell.
        p->save();
        p->setPen(QPen(c.primary, 1.5));
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75));
        p->restore();
    }

    QFont f = cellFont();
    QColor color = c.onSurface;
    if (isNull) {
        f.setItalic(true);
        color = c.outline;
    } else if (pending) {
        color = c.primary;
    } else if (isFk || isKey) {
        color = c.tertiary;
    }
    QRect textRect = r.adjusted(10, 0, -8, 0);
    const bool link = isFk && !isNull;
    if (link) textRect.adjust(0, 0, -16, 0);
    p->setFont(f);
    p->setPen(color);
    const QString text = QFontMetrics(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    if (link) {
        const int used = QFontMetrics(f).horizontalAdvance(text);
        drawGlyph(p, QRect(textRect.left() + used + 2, r.top(), 14, r.height()), QStringLiteral("link"), c.tertiary, 13);
    }
}

QWidget *TableDataDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const {
    auto *model = qobject_cast<const TableDataModel *>(index.model());
    const bool calendar = model && model->isDatetimeColumn(model->columnAt(index.column()));
    return new TableCellEditor(calendar, parent);
}

void TableDataDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const {
    QRect r = option.rect;
    // A narrow column still gets an editor wide enough for its text and buttons.
    if (r.width() < kEditorMinWidth) r.setWidth(kEditorMinWidth);
    editor->setGeometry(r);
    editor->raise();
}

// ---------------------------------------------------------------- header

TableDataHeader::TableDataHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(kLineHeight);
    setMinimumSectionSize(int(32));
}

void TableDataHeader::setSortState(const QString &column, bool ascending) {
    m_sortColumn = column;
    m_sortAsc = ascending;
    viewport()->update();
}

QSize TableDataHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    s.setHeight(kLineHeight);
    return s;
}

void TableDataHeader::paintSection(QPainter *p, const QRect &r, int logicalIndex) const {
    const auto &c = AppTheme::colors();
    auto *model = qobject_cast<TableDataModel *>(this->model());
    p->save();
    p->fillRect(r, c.surfaceContainerHigh.isValid() ? c.surfaceContainerHigh : c.surface);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), AppTheme::withOpacity(c.outlineVariant, 0.7)); // as the cells' line
    if (!model) {
        p->restore();
        return;
    }
    const Kind kind = model->kindOf(logicalIndex);
    if (kind == Kind::select) {
        const Qt::CheckState s = model->selectAllState();
        const QString g = s == Qt::Checked            ? QStringLiteral("check_box")
                          : s == Qt::PartiallyChecked ? QStringLiteral("indeterminate_check_box")
                                                      : QStringLiteral("check_box_outline_blank");
        drawGlyph(p, r, g, s == Qt::Unchecked ? c.outline : c.primary, 18);
        p->restore();
        return;
    }
    if (kind == Kind::number) {
        p->setPen(c.outline);
        QFont f = font();
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->drawText(r, Qt::AlignCenter, QStringLiteral("#"));
        p->restore();
        return;
    }
    if (kind != Kind::data) {
        p->restore();
        return;
    }
    const QString column = model->columnAt(logicalIndex);
    const bool isKey = model->isKeyColumn(column);
    const bool sorted = column == m_sortColumn;
    if (sorted) p->fillRect(r, AppTheme::withOpacity(c.primary, 0.10));
    QRect area = r.adjusted(10, 0, -12, 0);
    if (isKey) {
        drawGlyph(p, QRect(area.left(), r.top(), 14, r.height()), QStringLiteral("vpn_key"), c.tertiary, 13);
        area.adjust(18, 0, 0, 0);
    }
    QFont f = font();
    f.setWeight(sorted ? QFont::Bold : QFont::DemiBold);
    p->setFont(f);
    p->setPen(sorted ? c.primary : isKey ? c.tertiary : c.onSurface);
    const QRect labelRect = area.adjusted(0, 0, -16, 0);
    const QString label = QFontMetrics(f).elidedText(column, Qt::ElideRight, labelRect.width());
    p->drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, label);
    const int used = QFontMetrics(f).horizontalAdvance(label);
    const QRect arrow(labelRect.left() + used + 2, r.top(), 14, r.height());
    if (sorted)
        drawGlyph(p, arrow, m_sortAsc ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), c.primary, 13);
    else
        drawGlyph(p, arrow, QStringLiteral("unfold_more"), AppTheme::withOpacity(c.outline, 0.5), 13);
    // The drag handle's thin line on the right edge.
    p->fillRect(QRect(r.right() - 1, r.top() + 9, 1, r.height() - 18), AppTheme::withOpacity(c.outlineVariant, 0.9));
    p->restore();
}

// ---------------------------------------------------------------- view

TableDataView::TableDataView(QWidget *parent) : QTableView(parent) {
    setObjectName(QStringLiteral("tableDataView"));
    m_header = new TableDataHeader(this);
    setHorizontalHeader(m_header);
    // The table view sizes a column to its contents on a handle double-click; here it returns
    // the column to its automatic width instead (the screen decides).
    disconnect(m_header, SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
    m_delegate = new TableDataDelegate(this);
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kLineHeight);
    verticalHeader()->setMinimumSectionSize(kLineHeight);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(true);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);

    m_tapTimer.setSingleShot(true);
    m_tapTimer.setInterval(QApplication::doubleClickInterval());
    connect(&m_tapTimer, &QTimer::timeout, this, [this] {
        if (!m_tapIndex.isValid() || !m_model) return;
        Q_EMIT cellTapped(m_tapIndex.row(), m_model->columnAt(m_tapIndex.column()));
    });

    connect(this, &QAbstractItemView::clicked, this, &TableDataView::onClicked);
    connect(this, &QAbstractItemView::doubleClicked, this, &TableDataView::onDoubleClicked);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid() || !m_model) return;
        const QPoint global = viewport()->mapToGlobal(pos);
        if (m_model->kindOf(index.column()) == Kind::data)
            Q_EMIT cellMenuRequested(global, index.row(), m_model->columnAt(index.column()));
        else
            Q_EMIT rowMenuRequested(global, index.row());
    });
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (!m_model) return;
        const Kind kind = m_model->kindOf(logical);
        if (kind == Kind::select)
            Q_EMIT selectAllClicked();
        else if (kind == Kind::data)
            Q_EMIT sortRequested(m_model->columnAt(logical));
    });
    connect(m_header, &QHeaderView::sectionResized, this, &TableDataView::onSectionResized);
    connect(m_header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int logical) {
        if (m_model && m_model->kindOf(logical) == Kind::data) Q_EMIT userWidthReset(m_model->columnAt(logical));
    });
}

void TableDataView::setDataModel(TableDataModel *model) {
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_editor.clear();
        m_editorIndex = QPersistentModelIndex();
        applyFixedWidths();
    });
    connect(model, &TableDataModel::selectionChanged, m_header, [this] { m_header->viewport()->update(); });
    applyFixedWidths();
}

void TableDataView::applyFixedWidths() {
    if (!m_model) return;
    m_programmaticResize = true;
    const int n = m_model->columnCount();
    for (int s = 0; s < n; ++s) {
        switch (m_model->kindOf(s)) {
        case Kind::select:
            m_header->setSectionResizeMode(s, QHeaderView::Fixed);
            m_header->resizeSection(s, kSelectWidth);
            break;
        case Kind::number:
            m_header->setSectionResizeMode(s, QHeaderView::Fixed);
            m_header->resizeSection(s, kNumberWidth);
            break;
        case Kind::duplicate:
        case Kind::remove:
            m_header->setSectionResizeMode(s, QHeaderView::Fixed);
            m_header->resizeSection(s, kActionWidth);
            break;
        case Kind::data: m_header->setSectionResizeMode(s, QHeaderView::Interactive); break;
        }
    }
    m_programmaticResize = false;
}

void TableDataView::applyColumnWidth(const QString &column, double width) {
    if (!m_model) return;
    const int s = m_model->sectionOf(column);
    if (s < 0) return;
    m_programmaticResize = true;
    m_header->resizeSection(s, int(std::lround(width)));
    m_programmaticResize = false;
}

void TableDataView::onSectionResized(int logical, int, int newSize) {
    if (m_programmaticResize || !m_model || m_model->kindOf(logical) != Kind::data) return;
    const int clamped = std::clamp(newSize, int(table_widths::kMinUserWidth), int(table_widths::kMaxUserWidth));
    if (clamped != newSize) {
        m_programmaticResize = true;
        m_header->resizeSection(logical, clamped);
        m_programmaticResize = false;
    }
    Q_EMIT userWidthChanged(m_model->columnAt(logical), clamped);
}

TableCellEditor *TableDataView::openEditor(int row, const QString &column, const QString &text, bool withCalendar) {
    Q_UNUSED(withCalendar); // the delegate reads the column type itself
    closeEditor();
    if (!m_model) return nullptr;
    const int section = m_model->sectionOf(column);
    if (section < 0 || row < 0 || row >= m_model->rowCount()) return nullptr;
    const QModelIndex index = m_model->index(row, section);
    openPersistentEditor(index);
    auto *editor = qobject_cast<TableCellEditor *>(indexWidget(index));
    if (!editor) return nullptr;
    m_editor = editor;
    m_editorIndex = index;
    editor->setText(text);
    connect(editor, &TableCellEditor::confirmed, this, &TableDataView::editorConfirmed);
    connect(editor, &TableCellEditor::cancelled, this, &TableDataView::editorCancelled);
    connect(editor, &TableCellEditor::tabbed, this, &TableDataView::editorTabbed);
    connect(editor, &TableCellEditor::nullRequested, this, &TableDataView::editorNullRequested);
    connect(editor, &TableCellEditor::calendarRequested, this, &TableDataView::editorCalendarRequested);
    setCurrentIndex(index);
    scrollTo(index);
    editor->show();
    editor->setFocus();
    return editor;
}

void TableDataView::closeEditor() {
    if (m_editorIndex.isValid()) closePersistentEditor(m_editorIndex);
    m_editor.clear();
    m_editorIndex = QPersistentModelIndex();
    setFocus();
}

void TableDataView::onClicked(const QModelIndex &index) {
    if (!m_model || !index.isValid()) return;
    const int row = index.row();
    switch (m_model->kindOf(index.column())) {
    case Kind::select: Q_EMIT selectToggled(row, QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); break;
    case Kind::number: break;
    case Kind::duplicate: Q_EMIT duplicateClicked(row); break;
    case Kind::remove: Q_EMIT deleteClicked(row); break;
    case Kind::data:
        // A second tap may follow (full value); the single tap acts once that chance is gone.
        m_tapIndex = index;
        m_tapTimer.start();
        break;
    }
}

void TableDataView::onDoubleClicked(const QModelIndex &index) {
    if (!m_model || !index.isValid() || m_model->kindOf(index.column()) != Kind::data) return;
    m_tapTimer.stop();
    Q_EMIT cellDoubleTapped(index.row(), m_model->columnAt(index.column()));
}

void TableDataView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && !indexAt(event->position().toPoint()).isValid()) Q_EMIT emptyAreaClicked();
    QTableView::mousePressEvent(event);
}

std::optional<std::pair<int, QString>> TableDataView::currentCell() const {
    const QModelIndex i = currentIndex();
    if (!m_model || !i.isValid() || m_model->kindOf(i.column()) != Kind::data) return std::nullopt;
    return std::make_pair(i.row(), m_model->columnAt(i.column()));
}

void TableDataView::setCurrentCell(int row, const QString &column) {
    if (!m_model) return;
    const int section = m_model->sectionOf(column);
    if (section < 0 || row < 0 || row >= m_model->rowCount()) return;
    setCurrentIndex(m_model->index(row, section));
    scrollTo(currentIndex());
}

int TableDataView::dataSection(int section, int step) const {
    const int n = m_model ? m_model->columnCount() : 0;
    for (int s = section; s >= 0 && s < n; s += step)
        if (m_model->kindOf(s) == Kind::data) return s;
    return -1;
}

bool TableDataView::stepCurrentCell(bool forward) {
    if (!m_model || m_model->rowCount() == 0) return false;
    const QModelIndex i = currentIndex();
    const int step = forward ? 1 : -1;
    int row = i.isValid() ? i.row() : 0;
    int section = i.isValid() ? dataSection(i.column() + step, step) : dataSection(0, 1);
    if (section < 0) {
        row += step;
        if (row < 0 || row >= m_model->rowCount()) return false;
        section = forward ? dataSection(0, 1) : dataSection(m_model->columnCount() - 1, -1);
    }
    if (section < 0) return false;
    setCurrentIndex(m_model->index(row, section));
    scrollTo(currentIndex());
    return true;
}

QModelIndex TableDataView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (!m_model || m_model->rowCount() == 0) return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return m_model->index(0, qMax(0, dataSection(0, 1)));
    const int row = current.row(), last = m_model->rowCount() - 1;
    const int page = qMax(1, viewport()->height() / kLineHeight - 1);
    auto at = [this](int r, int section) { return section < 0 ? QModelIndex() : m_model->index(r, section); };
    switch (action) {
    case MoveLeft: return at(row, dataSection(current.column() - 1, -1));
    case MoveRight: return at(row, dataSection(current.column() + 1, 1));
    case MoveUp: return at(qMax(0, row - 1), current.column());
    case MoveDown: return at(qMin(last, row + 1), current.column());
    case MovePageUp: return at(qMax(0, row - page), current.column());
    case MovePageDown: return at(qMin(last, row + page), current.column());
    case MoveHome: return modifiers & Qt::ControlModifier ? at(0, current.column()) : at(row, dataSection(0, 1));
    case MoveEnd:
        return modifiers & Qt::ControlModifier ? at(last, current.column())
                                               : at(row, dataSection(m_model->columnCount() - 1, -1));
    case MoveNext:
    case MovePrevious: break; // Tab and Shift+Tab: keyPressEvent
    }
    return current;
}

void TableDataView::keyPressEvent(QKeyEvent *event) {
    if (!m_model) {
        event->ignore();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Delete && !m_model->selectedRows().isEmpty() && !m_model->isEditing()) {
        Q_EMIT deleteKeyPressed();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) && !m_model->isEditing() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (const auto cell = currentCell()) {
            Q_EMIT editRequested(cell->first, cell->second);
            event->accept();
            return;
        }
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // The grid keeps the focus: a Tab that left it would land in (and scroll) the sidebar.
        stepCurrentCell(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QTableView::keyPressEvent(event);
        event->accept(); // at an edge too: the scroll areas around the grid never get the key
        return;
    default: break;
    }
    event->ignore();
}

void TableDataView::showEvent(QShowEvent *event) {
    QTableView::showEvent(event);
    setFocus();
}
