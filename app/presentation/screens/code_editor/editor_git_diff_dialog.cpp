#include "presentation/screens/code_editor/editor_git_diff_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/code_editor/editor_git_style.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"


namespace {

const QColor kDiffAdd = QColor(0x3FB950);
const QColor kDiffDel = QColor(0xF85149);
const QColor kDiffHunk = QColor(0x7C8CF8);
constexpr int kDiffGutter = 42;
constexpr int kDiffSign = 18;
constexpr int kDiffCodeLine = 18; // size 12 at line height 1.5
constexpr int kDiffHunkHeight = 24;

QColor diffRowBg(EditorGitDiff::DKind kind) {
    switch (kind) {
    case EditorGitDiff::DKind::context: return Qt::transparent;
    case EditorGitDiff::DKind::add: return AppTheme::withOpacity(kDiffAdd, 0.13);
    case EditorGitDiff::DKind::del: return AppTheme::withOpacity(kDiffDel, 0.13);
    default: return AppTheme::withOpacity(kDiffHunk, 0.12);
    }
}

QColor diffCodeColor(EditorGitDiff::DKind kind, bool dark) {
    if (kind == EditorGitDiff::DKind::add) return dark ? QColor(0xB7F0C2) : QColor(0x116329);
    if (kind == EditorGitDiff::DKind::del) return dark ? QColor(0xFFC5C0) : QColor(0x82071E);
    return dark ? QColor(0xC9D1D9) : QColor(0x24292F);
}

QColor diffNumberColor(bool dark) { return dark ? QColor(255, 255, 255, 82) : QColor(0, 0, 0, 82); }

QString diffNumberText(const std::optional<int> &n) { return n ? QString::number(*n) : QString(); }

// An empty text keeps the row's height as a single blank.
QString diffShown(const QString &text) { return text.isEmpty() ? QStringLiteral(" ") : text; }

void diffPaintGutter(QPainter &p, const QRect &cell, const std::optional<int> &n, bool dark) {
    if (!n) return;
    p.setFont(EditorGitStyle::mono(10));
    p.setPen(diffNumberColor(dark));
    p.drawText(cell.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignTop, QString::number(*n));
}

void diffPaintHunkBand(QPainter &p, const QRect &r, const QString &text) {
    p.fillRect(r, AppTheme::withOpacity(kDiffHunk, 0.12));
    MaterialIcons::paint(p, QRectF(r.left() + 10, r.center().y() - 6.5, 13, 13), QStringLiteral("unfold_more"),
                         AppTheme::withOpacity(kDiffHunk, 0.9));
    p.setFont(EditorGitStyle::mono(11, QFont::DemiBold));
    p.setPen(kDiffHunk);
    const QRect textRect = r.adjusted(30, 0, -10, 0);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(text.isEmpty() ? QStringLiteral("⋯") : text, Qt::ElideRight, textRect.width()));
}

int diffTextHeight(const QString &text, int width, bool wrap) {
    if (!wrap || width <= 0) return kDiffCodeLine;
    const QFontMetrics fm(EditorGitStyle::mono(12));
    const QRect b = fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWrapAnywhere | Qt::AlignLeft, diffShown(text));
    return std::max(kDiffCodeLine, b.height() + 4);
}

void diffPaintCode(QPainter &p, const QRect &r, const EditorGitDiff::DRow &row, bool dark, bool wrap) {
    p.setFont(EditorGitStyle::mono(12));
    p.setPen(diffCodeColor(row.kind, dark));
    if (wrap)
        p.drawText(r, Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, diffShown(row.text));
    else
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, diffShown(row.text));
}

} // namespace

class EditorGitDiffDelegate : public QStyledItemDelegate {
public:
    explicit EditorGitDiffDelegate(EditorGitDiffView *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        const int width = std::max(1, m_view->viewport()->width());
        const int i = index.row();
        if (!m_view->m_split) {
            const EditorGitDiff::DRow &r = m_view->m_rows[i];
            if (r.kind == EditorGitDiff::DKind::hunk) return {width, kDiffHunkHeight};
            const int codeLeft = 2 * kDiffGutter + kDiffSign + 3;
            const int codeWidth = width - codeLeft - 12;
            if (!m_view->m_wrap) {
                const int need = codeLeft + QFontMetrics(EditorGitStyle::mono(12)).horizontalAdvance(r.text) + 12;
                return {std::max(width, need), kDiffCodeLine + 2};
            }
            return {width, diffTextHeight(r.text, codeWidth, true) + 2};
        }
        const EditorGitDiff::SplitRow &s = m_view->m_pairs[i];
        if (s.hunk) return {width, kDiffHunkHeight};
        const int half = (width - 1) / 2;
        const int codeWidth = half - kDiffGutter - 4 - 10;
        int h = kDiffCodeLine;
        if (m_view->m_wrap) {
            if (s.left) h = std::max(h, diffTextHeight(s.left->text, codeWidth, true));
            if (s.right) h = std::max(h, diffTextHeight(s.right->text, codeWidth, true));
        }
        return {width, h + 2};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QPainter &p = *painter;
        p.save();
        p.setClipRect(option.rect);
        const bool dark = m_view->m_dark;
        const QRect r = option.rect;
        if (!m_view->m_split) {
            const EditorGitDiff::DRow &row = m_view->m_rows[index.row()];
            if (row.kind == EditorGitDiff::DKind::hunk) {
                diffPaintHunkBand(p, r.adjusted(0, 3, 0, -3), row.text);
            } else {
                p.fillRect(r.adjusted(0, 1, 0, -1), diffRowBg(row.kind));
                const QColor border = row.kind == EditorGitDiff::DKind::add ? kDiffAdd : row.kind == EditorGitDiff::DKind::del ? kDiffDel : Qt::transparent;
                p.fillRect(QRect(r.left(), r.top() + 1, 3, r.height() - 2), border);
                const int top = r.top() + 1;
                diffPaintGutter(p, QRect(r.left() + 3, top, kDiffGutter, kDiffCodeLine), row.oldNo, dark);
                diffPaintGutter(p, QRect(r.left() + 3 + kDiffGutter, top, kDiffGutter, kDiffCodeLine), row.newNo, dark);
                const QRect sign(r.left() + 3 + 2 * kDiffGutter, top, kDiffSign, kDiffCodeLine);
                if (row.kind == EditorGitDiff::DKind::add || row.kind == EditorGitDiff::DKind::del) {
                    p.setFont(EditorGitStyle::mono(12, QFont::Bold));
                    p.setPen(row.kind == EditorGitDiff::DKind::add ? kDiffAdd : kDiffDel);
                    p.drawText(sign, Qt::AlignCenter, row.kind == EditorGitDiff::DKind::add ? QStringLiteral("+") : QStringLiteral("−"));
                }
                diffPaintCode(p, QRect(sign.right() + 1, top, r.right() - sign.right() - 12, r.height() - 2), row, dark, m_view->m_wrap);
            }
        } else {
            const EditorGitDiff::SplitRow &s = m_view->m_pairs[index.row()];
            if (s.hunk) {
                diffPaintHunkBand(p, r.adjusted(0, 3, 0, -3), *s.hunk);
            } else {
                const int half = (r.width() - 1) / 2;
                const QRect left(r.left(), r.top(), half, r.height());
                const QRect right(r.left() + half + 1, r.top(), r.width() - half - 1, r.height());
                paintSide(p, left, s.left, true, dark);
                paintSide(p, right, s.right, false, dark);
                p.fillRect(QRect(r.left() + half, r.top(), 1, r.height()), QColor(0, 0, 0, 38));
            }
        }
        p.restore();
    }

private:
    void paintSide(QPainter &p, const QRect &r, const std::optional<EditorGitDiff::DRow> &row, bool left, bool dark) const {
        if (!row) {
            p.fillRect(r, dark ? QColor(255, 255, 255, 8) : QColor(0, 0, 0, 8));
            return;
        }
        p.fillRect(r.adjusted(0, 1, 0, -1), diffRowBg(row->kind));
        const int top = r.top() + 1;
        diffPaintGutter(p, QRect(r.left(), top, kDiffGutter, kDiffCodeLine), left ? row->oldNo : row->newNo, dark);
        diffPaintCode(p, QRect(r.left() + kDiffGutter + 4, top, r.width() - kDiffGutter - 4 - 10, r.height() - 2), *row, dark, m_view->m_wrap);
    }

    EditorGitDiffView *m_view;
};

EditorGitDiffView::EditorGitDiffView(const QList<EditorGitDiff::DRow> &rows, bool split, bool wrap, bool dark, QWidget *parent)
    : QListView(parent), m_rows(rows), m_split(split), m_wrap(wrap), m_dark(dark) {
    setObjectName(QStringLiteral("editorGitDiffBody"));
    if (split) m_pairs = EditorGitDiff::pair(rows);
    auto *model = new QStandardItemModel(this);
    model->setRowCount(int(split ? m_pairs.size() : m_rows.size()));
    model->setColumnCount(1);
    setModel(model);
    setItemDelegate(new EditorGitDiffDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(wrap || split ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Heights differ only when lines wrap; otherwise the view can skip measuring every row.
    setUniformItemSizes(false);
    setStyleSheet(QStringLiteral("QListView { background: %1; border: none; }").arg(dark ? QStringLiteral("#0D1117") : QStringLiteral("#F6F8FA")));
}

int EditorGitDiffView::rowCount() const { return int(m_split ? m_pairs.size() : m_rows.size()); }

QString EditorGitDiffView::rowText(int row) const {
    if (!m_split) {
        const EditorGitDiff::DRow &r = m_rows[row];
        if (r.kind == EditorGitDiff::DKind::hunk) return QStringLiteral("@@|") + (r.text.isEmpty() ? QStringLiteral("⋯") : r.text);
        const QString sign = r.kind == EditorGitDiff::DKind::add ? QStringLiteral("+") : r.kind == EditorGitDiff::DKind::del ? QStringLiteral("−") : QString();
        return diffNumberText(r.oldNo) + u'|' + diffNumberText(r.newNo) + u'|' + sign + u'|' + r.text;
    }
    const EditorGitDiff::SplitRow &s = m_pairs[row];
    if (s.hunk) return QStringLiteral("@@|") + (s.hunk->isEmpty() ? QStringLiteral("⋯") : *s.hunk);
    auto side = [](const std::optional<EditorGitDiff::DRow> &d, bool left) {
        return d ? diffNumberText(left ? d->oldNo : d->newNo) + u'|' + d->text : QStringLiteral("|");
    };
    return side(s.left, true) + QStringLiteral("||") + side(s.right, false);
}

void EditorGitDiffView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    // Row widths (and wrapped heights) follow the viewport.
    scheduleDelayedItemsLayout();
}

EditorGitDiffDialog::EditorGitDiffDialog(QWidget *host, const QString &title, const QString &subtitle, const QString &diff,
                                         const QColor &accent)
    : OverlayPanel(host, Placement::centred, QSize(940, 760), 0.5, 16), m_diff(diff), m_accent(accent) {
    setObjectName(QStringLiteral("editorGitDiffDialog"));
    const auto &c = AppTheme::colors();
    auto *header = new QWidget(body());
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(16, 12, 10, 12);
    h->setSpacing(10);
    h->addWidget(Kit::iconTile(QStringLiteral("difference"), accent, 17, 30, 8, header));
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    auto *titleLabel = Kit::styled(new ElidedLabel(title, header), c.onSurface, Kit::TextSize(14), QFont::Bold);
    titleLabel->setObjectName(QStringLiteral("editorGitDiffTitle"));
    auto *sub = new ElidedLabel(subtitle, header);
    sub->setFont(EditorGitStyle::mono(10));
    Kit::setTextColor(sub, c.onSurfaceVariant);
    names->addWidget(titleLabel);
    names->addWidget(sub);
    h->addLayout(names, 1);
    auto pill = [&](const QColor &color) {
        auto *l = new QLabel(header);
        l->setFont(EditorGitStyle::mono(11, QFont::Bold));
        l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 7px;")
                             .arg(AppTheme::css(color), AppTheme::css(AppTheme::withOpacity(color, 0.15))));
        h->addWidget(l);
        return l;
    };
    m_plus = pill(kDiffAdd);
    m_plus->setObjectName(QStringLiteral("editorGitDiffAdded"));
    m_minus = pill(kDiffDel);
    m_minus->setObjectName(QStringLiteral("editorGitDiffRemoved"));

    auto *toggle = new QWidget(header);
    toggle->setObjectName(QStringLiteral("editorGitDiffToggle"));
    toggle->setAttribute(Qt::WA_StyledBackground);
    toggle->setStyleSheet(QStringLiteral("#editorGitDiffToggle { background: %1; border-radius: 8px; }").arg(AppTheme::css(c.surfaceContainerHigh)));
    auto *th = new QHBoxLayout(toggle);
    th->setContentsMargins(2, 2, 2, 2);
    th->setSpacing(2);
    auto segment = [&](const QString &label, const QString &name) {
        auto *b = new QPushButton(label, toggle);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        th->addWidget(b);
        return b;
    };
    m_unified = segment(QStringLiteral("Unified"), QStringLiteral("editorGitDiffUnified"));
    m_splitButton = segment(QStringLiteral("Split"), QStringLiteral("editorGitDiffSplit"));
    connect(m_unified, &QPushButton::clicked, this, [this] { setSplit(false); });
    connect(m_splitButton, &QPushButton::clicked, this, [this] { setSplit(true); });
    h->addWidget(toggle);

    m_wrapButton = Kit::iconButton(QStringLiteral("notes"), c.onSurfaceVariant, QStringLiteral("Bungkus baris: off"), 18, header);
    m_wrapButton->setObjectName(QStringLiteral("editorGitDiffWrap"));
    connect(m_wrapButton, &QPushButton::clicked, this, [this] { setWrap(!m_wrap); });
    h->addWidget(m_wrapButton);
    m_copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Salin diff"), 18, header);
    m_copy->setObjectName(QStringLiteral("editorGitDiffCopy"));
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // The whole text, also what the cap left out.
        QApplication::clipboard()->setText(m_diff);
        FloatingMessage::show(this, QStringLiteral("Diff disalin"), 900);
    });
    h->addWidget(m_copy);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 18, header);
    close->setObjectName(QStringLiteral("editorGitDiffClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    h->addWidget(close);
    bodyLayout()->addWidget(header);

    m_bodyHost = new QVBoxLayout;
    m_bodyHost->setContentsMargins(0, 0, 0, 0);
    bodyLayout()->addLayout(m_bodyHost, 1);
    m_truncation = new QLabel(body());
    m_truncation->setObjectName(QStringLiteral("editorGitDiffTruncated"));
    m_truncation->setFont(EditorGitStyle::mono(10));
    m_truncation->setContentsMargins(16, 6, 16, 8);
    Kit::setTextColor(m_truncation, c.onSurfaceVariant);
    bodyLayout()->addWidget(m_truncation);
    rebuild();
}

void EditorGitDiffDialog::setSplit(bool on) {
    m_split = on;
    rebuild();
}

void EditorGitDiffDialog::setWrap(bool on) {
    m_wrap = on;
    rebuild();
}

QString EditorGitDiffDialog::truncationText() const {
    if (m_totalLines <= kMaxLines) return {};
    return QStringLiteral("… diff dipotong (") + QString::number(m_totalLines) + QStringLiteral(" baris, ditampilkan ") +
           QString::number(kMaxLines) + u')';
}

void EditorGitDiffDialog::rebuild() {
    const auto &c = AppTheme::colors();
    QStringList lines = m_diff.split(u'\n');
    // git ends its output with a newline; the empty piece after it is no line of the file.
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    m_totalLines = int(lines.size());
    if (lines.size() > kMaxLines) lines.resize(kMaxLines);
    const QList<EditorGitDiff::DRow> rows = EditorGitDiff::parseDiff(lines);
    m_additions = m_deletions = 0;
    for (const EditorGitDiff::DRow &r : rows) {
        if (r.kind == EditorGitDiff::DKind::add) ++m_additions;
        if (r.kind == EditorGitDiff::DKind::del) ++m_deletions;
    }
    m_plus->setText(u'+' + QString::number(m_additions));
    m_minus->setText(QStringLiteral("−") + QString::number(m_deletions));

    auto segmentLook = [&](QPushButton *b, bool current, const QString &icon) {
        const QColor fg = current ? m_accent : c.onSurfaceVariant;
        Kit::setButtonIcon(b, icon, fg, 15);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; padding: 4px 10px; color: %1; background: %2; }")
                             .arg(AppTheme::css(fg), current ? AppTheme::css(AppTheme::withOpacity(m_accent, 0.16)) : QStringLiteral("transparent")));
    };
    segmentLook(m_unified, !m_split, QStringLiteral("view_stream"));
    segmentLook(m_splitButton, m_split, QStringLiteral("vertical_split"));
    Kit::setButtonIcon(m_wrapButton, m_wrap ? QStringLiteral("wrap_text") : QStringLiteral("notes"), m_wrap ? m_accent : c.onSurfaceVariant, 18);
    m_wrapButton->setToolTip(m_wrap ? QStringLiteral("Bungkus baris: on") : QStringLiteral("Bungkus baris: off"));

    const int scroll = m_body ? m_body->verticalScrollBar()->value() : 0;
    delete m_bodyWidget;
    m_body = nullptr;
    if (rows.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("Tidak ada perubahan"), body());
        empty->setObjectName(QStringLiteral("editorGitDiffEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(160);
        Kit::setTextColor(empty, c.onSurfaceVariant);
        m_bodyWidget = empty;
    } else {
        m_body = new EditorGitDiffView(rows, m_split, m_wrap, c.dark, body());
        m_body->verticalScrollBar()->setValue(scroll);
        m_bodyWidget = m_body;
    }
    m_bodyHost->addWidget(m_bodyWidget, 1);
    const QString cut = truncationText();
    m_truncation->setText(cut);
    m_truncation->setVisible(!cut.isEmpty());
}
