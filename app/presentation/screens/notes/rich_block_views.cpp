#include "presentation/screens/notes/rich_block_views.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/syntax_highlighter.h"
#include "domain/services/notes/note_block_data.h"
#include "presentation/screens/notes/block_focus_node.h"
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/kit/label.h"

namespace {

QFont notePointFont(qreal points, int weight = QFont::Normal) {
    QFont f = Kit::bodyFont(Kit::pt(points), weight);
    return f;
}

QFont noteMonoFont(qreal points) {
    QFont f(AppTheme::codeFamily());
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(points);
    return f;
}

void setLineHeight(QTextDocument *doc, qreal factor) {
    const QSignalBlocker quiet(doc);
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    QTextBlockFormat bf;
    bf.setLineHeight(factor * 100, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(bf);
}

// A plain multi-line field that grows with its text.
class GrowingTextEdit : public QTextEdit {
public:
    GrowingTextEdit(int minLines, QWidget *parent) : QTextEdit(parent), m_minLines(minLines) {
        setAcceptRichText(false);
        setFrameStyle(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
        connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
    }
    void fit() {
        document()->setTextWidth(viewport()->width());
        const int lines = std::max(1, m_minLines);
        const int h = std::max(int(std::ceil(document()->size().height())) + 4, fontMetrics().lineSpacing() * lines + 8);
        if (h != height()) setFixedHeight(h);
    }

protected:
    void resizeEvent(QResizeEvent *e) override {
        QTextEdit::resizeEvent(e);
        fit();
    }
    void insertFromMimeData(const QMimeData *source) override {
        if (source->hasText()) textCursor().insertText(source->text());
    }

private:
    int m_minLines;
};

QString boxStyle(const QString &name, const QColor &bg, const QColor &border, int radius = 8) {
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(name, AppTheme::css(bg), AppTheme::css(border))
        .arg(radius);
}

QToolButton *smallIconButton(const QString &icon, const QString &tooltip, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setIcon(MaterialIcons::icon(icon, AppTheme::colors().secondaryText, 16));
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setFixedSize(24, 24);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

const QStringList &noteCalloutIcons() {
    static const QStringList icons = {
        QStringLiteral("💡"), QStringLiteral("\u26A0\uFE0F"), QStringLiteral("❗"), QStringLiteral("✅"),
        QStringLiteral("📌"), QStringLiteral("🔥"),             QStringLiteral("📝"), QStringLiteral("🎯"),
        QStringLiteral("🚀"), QStringLiteral("💎"),             QStringLiteral("🧠"), QStringLiteral("📚"),
        QStringLiteral("⭐"), QStringLiteral("🔔"),             QStringLiteral("🔗"), QStringLiteral("💬"),
    };
    return icons;
}

// --- toggle -----------------------------------------------------------------------------------

// The arrow: points right when closed, a quarter turn clockwise when open, turning over 150 ms.
class ToggleArrow : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(qreal angle READ angle WRITE setAngle)
public:
    explicit ToggleArrow(bool open, QWidget *parent) : QToolButton(parent), m_angle(open ? 90 : 0) {
        setFixedSize(24, 24);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
    }
    qreal angle() const { return m_angle; }
    void setAngle(qreal a) {
        m_angle = a;
        update();
    }
    void turnTo(bool open) {
        auto *anim = new QPropertyAnimation(this, "angle", this);
        anim->setDuration(150);
        anim->setStartValue(m_angle);
        anim->setEndValue(open ? 90.0 : 0.0);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_angle);
        const QPixmap arrow = MaterialIcons::pixmap(QStringLiteral("chevron_right"), AppTheme::colors().secondaryText, 18,
                                                    devicePixelRatioF());
        p.drawPixmap(QPointF(-9, -9), arrow);
    }

private:
    qreal m_angle;
};

NoteToggleBlock::NoteToggleBlock(const NoteBlock &block, RichBlockHost host, QWidget *parent)
    : QWidget(parent), m_host(std::move(host)) {
    setObjectName(QStringLiteral("toggleBlock"));
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 2, 0, 2);
    v->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(4);
    m_arrow = new ToggleArrow(m_open, this);
    m_arrow->setObjectName(QStringLiteral("toggleArrow"));
    connect(m_arrow, &QToolButton::clicked, this, [this] { setOpen(!m_open); });
    head->addWidget(m_arrow, 0, Qt::AlignTop);
    m_title = m_host.makeField(this, false);
    m_title->setObjectName(QStringLiteral("toggleTitle"));
    m_title->setFont(notePointFont(14, QFont::DemiBold));
    m_title->document()->setDefaultFont(m_title->font());
    setLineHeight(m_title->document(), 1.6);
    m_title->setPlaceholderText(QStringLiteral("Toggle"));
    head->addWidget(m_title, 1);
    v->addLayout(head);

    m_bodyRow = new QWidget(this);
    auto *bh = new QHBoxLayout(m_bodyRow);
    bh->setContentsMargins(28, 0, 0, 0);
    _bodyCtrl = new GrowingTextEdit(1, m_bodyRow);
    _bodyCtrl->setObjectName(QStringLiteral("toggleBody"));
    _bodyCtrl->setFont(notePointFont(14));
    _bodyCtrl->setPlainText(block.data.value_or(QString()));
    setLineHeight(_bodyCtrl->document(), 1.6);
    _bodyCtrl->setPlaceholderText(QStringLiteral("Empty. Click to write…"));
    QPalette p = _bodyCtrl->palette();
    p.setColor(QPalette::Text, cs.onSurface);
    p.setColor(QPalette::PlaceholderText, AppTheme::withOpacity(cs.onSurface, 0.35));
    _bodyCtrl->setPalette(p);
    connect(_bodyCtrl, &QTextEdit::textChanged, this, [this] {
        m_host.setData(_bodyCtrl->toPlainText());
        m_host.changed();
    });
    bh->addWidget(_bodyCtrl, 1);
    v->addWidget(m_bodyRow);
}

QToolButton *NoteToggleBlock::arrow() const { return m_arrow; }

void NoteToggleBlock::setOpen(bool open) {
    if (open == m_open) return;
    m_open = open;
    m_arrow->turnTo(open);
    m_bodyRow->setVisible(open);
}

// --- table ------------------------------------------------------------------------------------

NoteTableBlock::NoteTableBlock(const NoteBlock &block, RichBlockHost host, QWidget *parent)
    : QWidget(parent), m_host(std::move(host)), _cells(NoteBlockData::parseTable(block.data)) {
    setObjectName(QStringLiteral("tableBlock"));
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 6, 0, 6);
    v->setSpacing(4);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tableScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("tableInner"));
    inner->setStyleSheet(QStringLiteral("#tableInner { background: transparent; }"));
    m_gridSlot = new QVBoxLayout(inner);
    m_gridSlot->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(inner);
    v->addWidget(scroll);
    auto *buttons = new QHBoxLayout;
    m_addRow = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), cs.primary, 16), QStringLiteral("Row"), this);
    m_addColumn = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), cs.primary, 16), QStringLiteral("Column"), this);
    for (QPushButton *b : {m_addRow, m_addColumn}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; font-size: 12px; }")
                             .arg(AppTheme::css(cs.primary)));
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    v->addLayout(buttons);
    connect(m_addRow, &QPushButton::clicked, this, [this] { _addRow(); });
    connect(m_addColumn, &QPushButton::clicked, this, [this] { _addColumn(); });
    rebuild();
}

void NoteTableBlock::rebuild() {
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    if (m_grid) {
        m_grid->hide();
        m_grid->deleteLater();
    }
    m_fields.clear();
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("tableGrid"));
    auto *g = new QVBoxLayout(m_grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    const QColor shade = AppTheme::withOpacity(cs.onSurface, 0.06);
    for (int r = 0; r < _cells.size(); ++r) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        QList<QLineEdit *> fields;
        for (int c = 0; c < _cells[r].size(); ++c) {
            auto *cell = new QLineEdit(_cells[r][c], m_grid);
            cell->setObjectName(QStringLiteral("tableCell_%1_%2").arg(r).arg(c));
            cell->setFixedWidth(150);
            cell->setFont(notePointFont(13, r == 0 ? QFont::DemiBold : QFont::Normal));
            cell->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; background: %2; color: %3; padding: 6px 8px; }")
                                    .arg(AppTheme::css(cs.outlineVariant), r == 0 ? AppTheme::css(shade) : QStringLiteral("transparent"),
                                         AppTheme::css(cs.onSurface)));
            connect(cell, &QLineEdit::textEdited, this, [this, r, c](const QString &text) {
                if (r < _cells.size() && c < _cells[r].size()) _cells[r][c] = text;
                _write();
            });
            row->addWidget(cell);
            fields << cell;
        }
        QToolButton *del = smallIconButton(QStringLiteral("close"), QStringLiteral("Delete row"), m_grid);
        del->setObjectName(QStringLiteral("deleteRow"));
        connect(del, &QToolButton::clicked, this, [this, r] { _deleteRow(r); });
        row->addWidget(del);
        row->addStretch(1);
        g->addLayout(row);
        m_fields << fields;
    }
    auto *cols = new QHBoxLayout;
    cols->setSpacing(0);
    for (int c = 0; c < (_cells.isEmpty() ? 0 : _cells.first().size()); ++c) {
        auto *slot = new QWidget(m_grid);
        slot->setFixedWidth(150);
        auto *sh = new QHBoxLayout(slot);
        sh->setContentsMargins(0, 0, 0, 0);
        QToolButton *del = smallIconButton(QStringLiteral("close"), QStringLiteral("Delete column"), slot);
        del->setObjectName(QStringLiteral("deleteColumn"));
        connect(del, &QToolButton::clicked, this, [this, c] { _deleteColumn(c); });
        sh->addWidget(del, 0, Qt::AlignHCenter);
        cols->addWidget(slot);
    }
    cols->addStretch(1);
    g->addLayout(cols);
    m_gridSlot->addWidget(m_grid);
    auto *scroll = findChild<QScrollArea *>(QStringLiteral("tableScroll"));
    m_grid->adjustSize();
    if (scroll) scroll->setFixedHeight(m_grid->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
}

QLineEdit *NoteTableBlock::cellField(int row, int column) const {
    if (row < 0 || row >= m_fields.size() || column < 0 || column >= m_fields[row].size()) return nullptr;
    return m_fields[row][column];
}

QList<QToolButton *> NoteTableBlock::deleteRowButtons() const {
    return m_grid ? m_grid->findChildren<QToolButton *>(QStringLiteral("deleteRow")) : QList<QToolButton *>();
}

QList<QToolButton *> NoteTableBlock::deleteColumnButtons() const {
    return m_grid ? m_grid->findChildren<QToolButton *>(QStringLiteral("deleteColumn")) : QList<QToolButton *>();
}

void NoteTableBlock::_addRow() {
    const int n = _cells.isEmpty() ? 2 : int(_cells.first().size());
    QStringList row;
    for (int i = 0; i < n; ++i) row << QString();
    _cells << row;
    _write();
    rebuild();
}

void NoteTableBlock::_addColumn() {
    for (QStringList &row : _cells) row << QString();
    _write();
    rebuild();
}

void NoteTableBlock::_deleteRow(int row) {
    if (_cells.size() <= 1 || row < 0 || row >= _cells.size()) return;
    _cells.removeAt(row);
    _write();
    rebuild();
}

void NoteTableBlock::_deleteColumn(int column) {
    if (_cells.isEmpty() || _cells.first().size() <= 1 || column < 0) return;
    for (QStringList &row : _cells)
        if (column < row.size()) row.removeAt(column);
    _write();
    rebuild();
}

void NoteTableBlock::_write() {
    m_host.setData(NoteBlockData::encodeTable(_cells));
    m_host.changed();
}

// --- columns ----------------------------------------------------------------------------------

NoteColumnsBlock::NoteColumnsBlock(const NoteBlock &block, RichBlockHost host, QWidget *parent)
    : QWidget(parent), m_host(std::move(host)), _cols(NoteBlockData::parseColumnsForView(block.data)) {
    setObjectName(QStringLiteral("columnsBlock"));
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 6, 0, 6);
    v->setSpacing(8);
    m_row = new QBoxLayout(QBoxLayout::LeftToRight);
    m_row->setSpacing(10);
    v->addLayout(m_row);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (int n : {2, 3}) {
        auto *chip = new QPushButton(QString::number(n) + QStringLiteral(" columns"), this);
        chip->setObjectName(QStringLiteral("columnsChip%1").arg(n));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 3px 10px; color: %2;"
                                           " background: transparent; font-size: 12px; }"
                                           "QPushButton:checked { background: %3; border-color: %4; }")
                                .arg(AppTheme::css(cs.outlineVariant), AppTheme::css(cs.onSurface),
                                     AppTheme::css(AppTheme::withOpacity(cs.primary, 0.15)), AppTheme::css(cs.primary)));
        connect(chip, &QPushButton::clicked, this, [this, n] { _setColumnCount(n); });
        chips->addWidget(chip);
        m_chips.insert(n, chip);
    }
    chips->addWidget(Kit::iconLabel(QStringLiteral("view_column"), cs.secondaryText, 16, this));
    chips->addStretch(1);
    v->addLayout(chips);
    rebuild();
}

QWidget *NoteColumnsBlock::_field(int index) {
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("columnBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(boxStyle(QStringLiteral("columnBox"), AppTheme::withOpacity(cs.onSurface, 0.03), cs.outlineVariant));
    auto *bl = new QVBoxLayout(box);
    bl->setContentsMargins(10, 6, 10, 6);
    auto *field = new QPlainTextEdit(box);
    field->setObjectName(QStringLiteral("columnField"));
    field->setFrameStyle(QFrame::NoFrame);
    field->setFont(notePointFont(14));
    field->setPlaceholderText(QStringLiteral("Write…"));
    field->setPlainText(_cols.value(index));
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: %1; }").arg(AppTheme::css(cs.onSurface)));
    field->setMinimumHeight(int(QFontMetricsF(field->font()).lineSpacing() * 1.6 * 3) + 12);
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] {
        const int i = int(m_fields.indexOf(field));
        if (i < 0 || i >= _cols.size()) return;
        _cols[i] = field->toPlainText();
        _write();
    });
    bl->addWidget(field);
    m_fields << field;
    return box;
}

void NoteColumnsBlock::rebuild() {
    for (QWidget *b : std::as_const(m_boxes)) {
        b->hide();
        b->deleteLater();
    }
    m_boxes.clear();
    m_fields.clear();
    for (int i = 0; i < _cols.size(); ++i) {
        QWidget *b = _field(i);
        m_row->addWidget(b, 1);
        m_boxes << b;
    }
    for (auto it = m_chips.begin(); it != m_chips.end(); ++it) it.value()->setChecked(it.key() == _cols.size());
    arrange();
}

bool NoteColumnsBlock::sideBySide() const { return m_row->direction() == QBoxLayout::LeftToRight; }

QPushButton *NoteColumnsBlock::chip(int count) const { return m_chips.value(count); }

void NoteColumnsBlock::arrange() {
    // The window's width decides, as the page's own width would change with the sidebar.
    const int w = window() ? window()->width() : width();
    m_row->setDirection(w >= 600 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void NoteColumnsBlock::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

void NoteColumnsBlock::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (window() != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        if (m_watchedWindow) m_watchedWindow->installEventFilter(this);
    }
    arrange();
}

bool NoteColumnsBlock::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) arrange();
    return QWidget::eventFilter(watched, event);
}

void NoteColumnsBlock::_setColumnCount(int count) {
    if (count == _cols.size() || count < 1) return;
    while (_cols.size() < count) _cols << QString();
    while (_cols.size() > count) _cols.removeLast();
    rebuild();
    _write();
}

void NoteColumnsBlock::_write() {
    m_host.setData(NoteBlockData::encodeColumns(_cols));
    m_host.changed();
}

// --- code -------------------------------------------------------------------------------------

const QStringList &NoteCodeBlock::languages() {
    static const QStringList ids = {QStringLiteral("plaintext"), QStringLiteral("dart"), QStringLiteral("sql"),
                                    QStringLiteral("javascript"), QStringLiteral("python"), QStringLiteral("json"),
                                    QStringLiteral("yaml"), QStringLiteral("bash"), QStringLiteral("xml"), QStringLiteral("css")};
    return ids;
}

QString NoteCodeBlock::languageOf(const std::optional<QString> &stored) {
    const QString id = stored.value_or(QString()).toLower().trimmed();
    return languages().contains(id) ? id : QStringLiteral("plaintext");
}

NoteCodeBlock::NoteCodeBlock(const NoteBlock &block, MarkdownEditingController *controller, BlockFocusNode *node, bool dark,
                             RichBlockHost host, QWidget *parent)
    : QWidget(parent), m_host(std::move(host)), m_ctrl(controller), m_node(node), m_dark(dark),
      m_languageValue(languageOf(block.language)) {
    setObjectName(QStringLiteral("codeBlock"));
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 6);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("codeBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(boxStyle(QStringLiteral("codeBox"), dark ? QColor(0xFF1E1E1E) : QColor(0xFFF6F8FA),
                                dark ? QColor(0xFF333333) : QColor(0xFFE1E4E8)));
    outer->addWidget(box);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(10, 6, 10, 10);
    v->setSpacing(4);
    auto *head = new QHBoxLayout;
    m_language = new QComboBox(box);
    m_language->setObjectName(QStringLiteral("codeLanguage"));
    m_language->addItems(languages());
    m_language->setFont(noteMonoFont(11));
    m_language->setCurrentText(m_languageValue);
    m_language->setStyleSheet(QStringLiteral("QComboBox { border: none; background: transparent; color: %1; padding: 2px 4px; }")
                                  .arg(AppTheme::css(cs.secondaryText)));
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        m_languageValue = languages().value(index);
        m_host.setLanguage(m_languageValue);
        rebuild();
        m_host.changed();
    });
    head->addWidget(m_language);
    head->addStretch(1);
    m_copy = smallIconButton(QStringLiteral("content_copy"), QStringLiteral("Copy code"), box);
    m_copy->setObjectName(QStringLiteral("copyCode"));
    connect(m_copy, &QToolButton::clicked, this, [this] {
        if (m_ctrl) QApplication::clipboard()->setText(m_ctrl->text());
    });
    head->addWidget(m_copy);
    v->addLayout(head);
    m_bodySlot = new QVBoxLayout;
    m_bodySlot->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_bodySlot);
    if (m_node) {
        // Deferred: the field that loses the focus is the one a rebuild would delete.
        connect(m_node, &BlockFocusNode::focusChanged, this, [this] { QTimer::singleShot(0, this, [this] { _onFocusChange(); }); });
        connect(m_node, &BlockFocusNode::fieldWanted, this, [this] { _onFocusChange(); });
    }
    rebuild();
}

void NoteCodeBlock::_onFocusChange() {
    if (!isVisible() && !m_node) return;
    const bool wantEdit = (m_node && (m_node->hasFocus() || m_node->isPending())) || !m_ctrl || m_ctrl->text().isEmpty();
    if (wantEdit != m_edit || !m_body) rebuild();
}

void NoteCodeBlock::rebuild() {
    m_edit = (m_node && (m_node->hasFocus() || m_node->isPending())) || !m_ctrl || m_ctrl->text().isEmpty();
    if (m_body) {
        m_host.releaseFields(m_body);
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }
    // Made inside the box: a move to another parent would take the focus from its field.
    m_body = new QWidget(m_bodySlot->parentWidget());
    auto *bv = new QVBoxLayout(m_body);
    bv->setContentsMargins(0, 0, 0, 0);
    if (m_edit) {
        m_field = m_host.makeField(m_body, true);
        bv->addWidget(m_field);
    } else {
        auto *view = new QTextEdit(m_body);
        view->setObjectName(QStringLiteral("codeView"));
        view->setReadOnly(true);
        view->setLineWrapMode(QTextEdit::NoWrap);
        view->setFrameStyle(QFrame::NoFrame);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view->setTextInteractionFlags(Qt::NoTextInteraction);
        view->viewport()->setCursor(Qt::IBeamCursor);
        const QColor bg = monokaiSublimeBackground();
        view->setStyleSheet(QStringLiteral("QTextEdit { background: %1; border-radius: 6px; padding: 8px; }").arg(AppTheme::css(bg)));
        QTextDocument *doc = view->document();
        doc->setDefaultFont(noteMonoFont(12.5));
        const QString text = m_ctrl ? m_ctrl->text() : QString();
        QTextCursor c(doc);
        QTextBlockFormat bf;
        bf.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
        c.setBlockFormat(bf);
        const std::optional<syntax::Nodes> nodes = syntax::parse(text, m_languageValue);
        std::function<void(const syntax::Nodes &, QStringList)> put = [&](const syntax::Nodes &list, QStringList classes) {
            for (const syntax::HighlightNode &n : list) {
                QStringList inner = classes;
                if (n.className) inner << *n.className;
                if (n.value) {
                    const QStringList lines = n.value->split(QLatin1Char('\n'));
                    for (int i = 0; i < lines.size(); ++i) {
                        if (i > 0) c.insertBlock(bf);
                        c.insertText(lines[i], monokaiSublimeFormat(inner));
                    }
                }
                put(n.children, inner);
            }
        };
        if (nodes) put(*nodes, {});
        else c.insertText(text, monokaiSublimeFormat({}));
        view->viewport()->installEventFilter(this);
        view->setFixedHeight(int(std::ceil(doc->size().height())) + 20 + view->horizontalScrollBar()->sizeHint().height());
        m_viewer = view;
        bv->addWidget(view);
    }
    m_bodySlot->addWidget(m_body);
    if (m_edit && m_field && m_node && m_node->isPending()) m_node->requestFocus();
}

bool NoteCodeBlock::eventFilter(QObject *watched, QEvent *event) {
    // A tap on the highlighted source switches to editing.
    if (m_viewer && watched == m_viewer->viewport() && event->type() == QEvent::MouseButtonRelease) {
        if (m_node) m_node->requestFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- table of contents ------------------------------------------------------------------------

QList<NoteTocBlock::Entry> NoteTocBlock::entriesOf(const QList<NoteBlock> &blocks) {
    QList<Entry> out;
    for (const NoteBlock &b : blocks) {
        int level = -1;
        if (b.type == BlockType::h1) level = 0;
        else if (b.type == BlockType::h2) level = 1;
        else if (b.type == BlockType::h3) level = 2;
        if (level < 0) continue;
        const QString t = b.content.trimmed();
        out << Entry{t.isEmpty() ? QStringLiteral("Untitled") : t, 4 + 16 * level, b.id};
    }
    return out;
}

NoteTocBlock::NoteTocBlock(const QList<NoteBlock> &blocks, std::function<void(const QString &)> jump, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tocBlock"));
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 6);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("tocBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(boxStyle(QStringLiteral("tocBox"), AppTheme::withOpacity(cs.onSurface, 0.03), cs.outlineVariant));
    outer->addWidget(box);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(14, 10, 14, 10);
    v->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::iconLabel(QStringLiteral("toc"), cs.secondaryText, 16, box));
    head->addWidget(Kit::label(QStringLiteral("Table of Contents"), cs.secondaryText, Kit::pt(11), QFont::DemiBold, box));
    head->addStretch(1);
    v->addLayout(head);
    const QList<Entry> entries = entriesOf(blocks);
    if (entries.isEmpty()) {
        QLabel *none = Kit::label(QStringLiteral("No headings yet"), AppTheme::withOpacity(cs.secondaryText, 0.7), Kit::pt(12.5), QFont::Normal, box);
        none->setObjectName(QStringLiteral("tocEmpty"));
        v->addWidget(none);
        return;
    }
    QHash<QString, BlockType> kinds;
    for (const NoteBlock &b : blocks) kinds.insert(b.id, b.type);
    for (const Entry &e : entries) {
        auto *b = new QPushButton(box);
        b->setObjectName(QStringLiteral("tocEntry"));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        const bool top = kinds.value(e.id) == BlockType::h1;
        b->setFont(notePointFont(top ? 13.5 : 13, top ? QFont::DemiBold : QFont::Normal));
        b->setText(QFontMetrics(b->font()).elidedText(e.text, Qt::ElideRight, 600));
        b->setProperty("tocIndent", e.indent);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 3px 4px 3px %1px; color: %2; }"
                                        "QPushButton:hover { background: %3; border-radius: 4px; }")
                             .arg(e.indent)
                             .arg(AppTheme::css(cs.onSurface), AppTheme::css(AppTheme::withOpacity(cs.onSurface, 0.06))));
        const QString id = e.id;
        connect(b, &QPushButton::clicked, this, [jump, id] {
            if (jump) jump(id);
        });
        v->addWidget(b);
    }
}

QList<QPushButton *> NoteTocBlock::entryButtons() const { return findChildren<QPushButton *>(QStringLiteral("tocEntry")); }

#include "rich_block_views.moc"
