#include "presentation/screens/git_client/git_diff_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_parse.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace GitDiffStyle {
RowStyle forKind(DiffKind kind, const QColor &onSurface, const QColor &mutedOnSurface) {
    switch (kind) {
    case DiffKind::add:
        return {AppTheme::withOpacity(QColor::fromRgba(0xFF34C759), 0.12), QColor::fromRgba(0xFF2E8B43), QStringLiteral("+")};
    case DiffKind::del:
        return {AppTheme::withOpacity(QColor::fromRgba(0xFFFF375F), 0.12), QColor::fromRgba(0xFFC2304B), QStringLiteral("-")};
    case DiffKind::hunk:
        return {AppTheme::withOpacity(QColor::fromRgba(0xFF2EA8E6), 0.10), QColor::fromRgba(0xFF2EA8E6), QString()};
    case DiffKind::meta: return {std::nullopt, mutedOnSurface, QString()};
    case DiffKind::context: break;
    }
    return {std::nullopt, onSurface, QStringLiteral(" ")};
}
} // namespace GitDiffStyle

using namespace GitDiffStyle;

namespace {
const QColor kHunkBlue = QColor::fromRgba(0xFF2EA8E6);
constexpr int kHunkButtonW = 22;
constexpr int kHunkButtonH = 15;

QString shownText(const QString &text) {
    QString t = text;
    t.replace(u'\t', QLatin1String("    "));
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

QFont monoPx(qreal px, bool bold = false) {
    QFont f = AppTheme::monospaceFont();
    f.setPixelSize(qRound(px));
    f.setBold(bold);
    return f;
}
} // namespace

// ---- body ----

GitDiffBody::GitDiffBody(GitClientScreenState *state, QWidget *parent)
    : QAbstractScrollArea(parent), m_state(state), m_mono(monoPx(12)), m_gutterFont(monoPx(11)), m_signFont(monoPx(12, true)),
      m_headerFont(monoPx(11.5)) {
    setObjectName(QStringLiteral("diffBody"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    m_charWidth = std::max(1, QFontMetrics(m_mono).horizontalAdvance(u'M'));
}

void GitDiffBody::refresh() {
    const bool wholeFile = m_state->diffUntracked;
    if (!m_parsed || m_text != m_state->diffText || m_wholeFile != wholeFile) {
        m_text = m_state->diffText;
        m_wholeFile = wholeFile;
        m_parsed = true;
        m_rows = GitParse::parseDiff(m_text, wholeFile);
        m_split = GitParse::pairDiff(m_rows);
        m_maxChars = m_adds = m_dels = 0;
        for (const DiffRow &r : std::as_const(m_rows)) {
            m_maxChars = std::max<int>(m_maxChars, int(r.text.size() + r.text.count(u'\t') * 3));
            m_adds += r.kind == DiffKind::add;
            m_dels += r.kind == DiffKind::del;
        }
        m_hunks.clear();
    }
    m_splitMode = m_state->splitDiff;
    const bool picking = !m_splitMode && m_state->canPartial();
    if (picking && (m_hunks.isEmpty() || !m_picking)) m_hunks = GitParse::computeHunks(m_text);
    m_picking = picking;
    updateScrollBars();
    viewport()->update();
}

int GitDiffBody::rowCount() const { return int(m_splitMode ? m_split.size() : m_rows.size()); }

int GitDiffBody::contentWidth() const {
    if (m_splitMode) return kSplitHeaderWidth + 1;
    const int fixed = (m_picking ? kCheckWidth : 0) + 2 * kGutterWidth + kSignWidth;
    const int hunkExtra = m_picking ? 3 * (kHunkButtonW + 4) + 8 : 0;
    return std::max(400, fixed + m_maxChars * m_charWidth + hunkExtra + 12);
}

void GitDiffBody::updateScrollBars() {
    const QSize vp = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, rowCount() * kRowHeight - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    verticalScrollBar()->setSingleStep(kRowHeight);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    horizontalScrollBar()->setSingleStep(m_charWidth * 4);
}

void GitDiffBody::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

QRect GitDiffBody::rowRect(int row) const {
    const int w = std::max(contentWidth(), viewport()->width());
    return {-horizontalScrollBar()->value(), row * kRowHeight - verticalScrollBar()->value(), w, kRowHeight};
}

int GitDiffBody::rowAtY(int y) const {
    const int row = (y + verticalScrollBar()->value()) / kRowHeight;
    return row >= 0 && row < rowCount() ? row : -1;
}

QList<GitDiffBody::HunkButton> GitDiffBody::hunkButtons(int row) const {
    if (!m_picking || row < 0 || row >= int(m_rows.size()) || m_rows[row].kind != DiffKind::hunk) return {};
    const int index = m_rows[row].rawIndex;
    const auto it = std::find_if(m_hunks.begin(), m_hunks.end(), [index](const Hunk &h) { return h.headerIndex == index; });
    if (it == m_hunks.end() || it->changeIndexes.isEmpty()) return {};
    const QRect r = rowRect(row);
    int x = r.x() + kCheckWidth + 2 * kGutterWidth + kSignWidth + int(shownText(m_rows[row].text).size()) * m_charWidth + 10;
    const int y = r.y() + (kRowHeight - kHunkButtonH) / 2;
    QList<HunkButton> out;
    const auto add = [&](const QString &tip, int action) {
        out.append({QRect(x, y, kHunkButtonW, kHunkButtonH), tip, action});
        x += kHunkButtonW + 4;
    };
    if (m_state->diffStaged) {
        add(QStringLiteral("Unstage hunk"), 2);
    } else {
        add(QStringLiteral("Stage hunk"), 0);
        add(QStringLiteral("Discard hunk"), 1);
    }
    return out;
}

void GitDiffBody::paintGutter(QPainter &p, int x, int y, const std::optional<int> &number) {
    if (!number) return;
    p.setFont(m_gutterFont);
    p.setPen(AppTheme::withOpacity(AppTheme::colors().onSurface, 0.55));
    p.drawText(QRect(x, y, kGutterWidth - 6, kRowHeight), Qt::AlignRight | Qt::AlignVCenter, QString::number(*number));
}

void GitDiffBody::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), AppTheme::colors().surface);
    const int top = verticalScrollBar()->value();
    const int first = top / kRowHeight;
    const int last = std::min(rowCount() - 1, (top + viewport()->height()) / kRowHeight);
    if (m_splitMode)
        paintSplit(p, first, last);
    else
        paintUnified(p, first, last);
}

void GitDiffBody::paintUnified(QPainter &p, int first, int last) {
    const auto &c = AppTheme::colors();
    const QColor teal = GitPalette::kTeal;
    for (int i = first; i <= last; ++i) {
        const DiffRow &row = m_rows[i];
        const RowStyle style = forKind(row.kind, c.onSurface, c.onSurfaceVariant);
        const QRect r = rowRect(i);
        const bool pickable = m_picking && (row.kind == DiffKind::add || row.kind == DiffKind::del);
        const bool ticked = pickable && m_state->selectedLines.contains(row.rawIndex);
        if (ticked)
            p.fillRect(r, AppTheme::withOpacity(teal, 0.20));
        else if (style.background)
            p.fillRect(r, *style.background);
        int x = r.x();
        if (m_picking) {
            if (pickable) {
                const QRectF box(x + 3.5, r.y() + 3.5, 11, 11);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(ticked ? teal : c.onSurfaceVariant, 1.2));
                p.setBrush(ticked ? QBrush(teal) : Qt::NoBrush);
                p.drawRoundedRect(box, 2, 2);
                if (ticked) {
                    QPainterPath tick;
                    tick.moveTo(box.left() + 2.3, box.center().y());
                    tick.lineTo(box.left() + 4.6, box.bottom() - 2.6);
                    tick.lineTo(box.right() - 2.2, box.top() + 2.6);
                    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.setBrush(Qt::NoBrush);
                    p.drawPath(tick);
                }
                p.setRenderHint(QPainter::Antialiasing, false);
            }
            x += kCheckWidth;
        }
        paintGutter(p, x, r.y(), row.oldLine);
        x += kGutterWidth;
        paintGutter(p, x, r.y(), row.newLine);
        x += kGutterWidth;
        p.setFont(m_signFont);
        p.setPen(style.signColor);
        p.drawText(QRect(x, r.y(), kSignWidth, kRowHeight), Qt::AlignCenter, style.sign);
        x += kSignWidth;
        p.setFont(m_mono);
        p.setPen(row.kind == DiffKind::hunk ? style.signColor : c.onSurface);
        p.drawText(QRect(x, r.y(), 1 << 24, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   shownText(row.text));
        for (const HunkButton &b : hunkButtons(i)) {
            const QColor color = b.action == 0 ? teal : b.action == 1 ? GitPalette::kRed : c.onSurfaceVariant;
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(AppTheme::withOpacity(color, 0.40), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(b.rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            const QString icon = b.action == 0   ? QStringLiteral("add")
                                 : b.action == 1 ? QStringLiteral("undo")
                                                 : QStringLiteral("remove");
            MaterialIcons::paint(p, QRectF(b.rect.center().x() - 6.5, b.rect.center().y() - 6.5, 13, 13), icon, color);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    }
}

void GitDiffBody::paintSplitCell(QPainter &p, int x, int y, const std::optional<int> &line, const std::optional<QString> &text,
                                 DiffKind kind) {
    const auto &c = AppTheme::colors();
    const RowStyle style = forKind(kind, c.onSurface, c.onSurfaceVariant);
    const QRect cell(x, y, kSplitCellWidth, kRowHeight);
    if (!text)
        p.fillRect(cell, AppTheme::withOpacity(c.surfaceContainerHighest, 0.30));
    else if (style.background)
        p.fillRect(cell, *style.background);
    paintGutter(p, x, y, line);
    if (!text) return;
    p.save();
    p.setClipRect(cell);
    p.setFont(m_mono);
    p.setPen(c.onSurface);
    p.drawText(QRect(x + kGutterWidth, y, kSplitCellWidth - kGutterWidth, kRowHeight),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText(*text));
    p.restore();
}

void GitDiffBody::paintSplit(QPainter &p, int first, int last) {
    const auto &c = AppTheme::colors();
    for (int i = first; i <= last; ++i) {
        const SplitRow &row = m_split[i];
        const QRect r = rowRect(i);
        if (row.isHeader) {
            const QRect bar(r.x(), r.y(), kSplitHeaderWidth, kRowHeight);
            p.fillRect(bar, AppTheme::withOpacity(kHunkBlue, 0.10));
            p.setFont(m_headerFont);
            p.setPen(kHunkBlue);
            p.drawText(bar.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.header);
            continue;
        }
        paintSplitCell(p, r.x(), r.y(), row.leftLine, row.leftText, row.leftKind);
        p.fillRect(QRect(r.x() + kSplitCellWidth, r.y(), 1, kRowHeight), c.outlineVariant);
        paintSplitCell(p, r.x() + kSplitCellWidth + 1, r.y(), row.rightLine, row.rightText, row.rightKind);
    }
}

void GitDiffBody::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || m_splitMode) return QAbstractScrollArea::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    const int row = rowAtY(pos.y());
    if (row < 0) return;
    for (const HunkButton &b : hunkButtons(row)) {
        if (!b.rect.contains(pos)) continue;
        const int index = m_rows[row].rawIndex;
        const auto it = std::find_if(m_hunks.begin(), m_hunks.end(), [index](const Hunk &h) { return h.headerIndex == index; });
        if (it == m_hunks.end()) return;
        const Hunk hunk = *it;
        if (b.action == 0) m_state->stageHunk(hunk);
        if (b.action == 1) m_state->discardHunk(hunk);
        if (b.action == 2) m_state->unstageHunk(hunk);
        return;
    }
    const DiffRow &r = m_rows[row];
    if (m_picking && (r.kind == DiffKind::add || r.kind == DiffKind::del)) m_state->toggleLine(r.rawIndex);
}

bool GitDiffBody::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (const HunkButton &b : hunkButtons(rowAtY(help->pos().y())))
            if (b.rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), b.tooltip, viewport(), b.rect);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- view ----

namespace {
QPushButton *segment(const QString &icon, const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setCheckable(true);
    // Both halves one height whatever the style gives a checked button.
    b->setFixedHeight(26);
    b->setProperty("wfIcon", icon);
    return b;
}

void styleSegment(QPushButton *b, bool active, bool leftEnd) {
    const auto &c = AppTheme::colors();
    const QColor fg = active ? QColor(Qt::white) : c.onSurfaceVariant;
    b->setChecked(active);
    Kit::setButtonIcon(b, b->property("wfIcon").toString(), fg, 14);
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; %2 padding: 3px 9px; color: %3; background: %4; "
                                    "font-size: 12px; }")
                         .arg(AppTheme::css(active ? GitPalette::kTeal : c.outlineVariant),
                              leftEnd ? QStringLiteral("border-top-left-radius: 7px; border-bottom-left-radius: 7px;")
                                      : QStringLiteral("border-top-right-radius: 7px; border-bottom-right-radius: 7px;"),
                              AppTheme::css(fg), active ? AppTheme::css(GitPalette::kTeal) : QStringLiteral("transparent")));
}
} // namespace

GitDiffView::GitDiffView(GitClientScreenState *state, GitClientView *view, QWidget *parent)
    : QWidget(parent), m_state(state), m_view(view) {
    setObjectName(QStringLiteral("gitDiffView"));
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("diffHeader"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 10, 6);
    row->setSpacing(6);
    m_back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurfaceVariant, tr_("gitc_back_to_graph"), 18, bar);
    m_back->setObjectName(QStringLiteral("diffBack"));
    row->addWidget(m_back);
    row->addWidget(Kit::iconLabel(QStringLiteral("description"), c.onSurfaceVariant, 16, bar));
    m_title = new ElidedLabel(QString(), bar);
    m_title->setObjectName(QStringLiteral("diffTitle"));
    QFont tf = monoPx(13, true);
    m_title->setFont(tf);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    row->addWidget(m_title, 0);
    m_adds = Kit::label(QString(), QColor::fromRgba(0xFF34C759), tf, bar);
    m_adds->setObjectName(QStringLiteral("diffAdds"));
    m_dels = Kit::label(QString(), QColor::fromRgba(0xFFFF375F), tf, bar);
    m_dels->setObjectName(QStringLiteral("diffDels"));
    row->addWidget(m_adds);
    row->addWidget(m_dels);
    row->addStretch(1);
    m_stageLines = Kit::filledButton(GitPalette::kTeal, QString(), QString(), bar);
    m_stageLines->setObjectName(QStringLiteral("diffStageLines"));
    row->addWidget(m_stageLines);
    m_clear = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("gitc_clear_selection"), 16, bar);
    m_clear->setObjectName(QStringLiteral("diffClearSelection"));
    row->addWidget(m_clear);
    m_edit = Kit::iconButton(QStringLiteral("edit"), c.onSurfaceVariant, tr_("gitc_edit_file"), 16, bar);
    m_edit->setObjectName(QStringLiteral("diffEdit"));
    row->addWidget(m_edit);
    m_reveal = Kit::iconButton(QStringLiteral("folder_open"), c.onSurfaceVariant, tr_("gitc_reveal_in_os"), 16, bar);
    m_reveal->setObjectName(QStringLiteral("diffReveal"));
    row->addWidget(m_reveal);
    auto *toggle = new QHBoxLayout;
    toggle->setSpacing(0);
    m_unified = segment(QStringLiteral("view_stream"), QStringLiteral("Unified"), bar);
    m_unified->setObjectName(QStringLiteral("diffModeUnified"));
    m_split = segment(QStringLiteral("vertical_split"), QStringLiteral("Split"), bar);
    m_split->setObjectName(QStringLiteral("diffModeSplit"));
    toggle->addWidget(m_unified);
    toggle->addWidget(m_split);
    row->addLayout(toggle);
    m_copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Copy diff"), 16, bar);
    m_copy->setObjectName(QStringLiteral("diffCopy"));
    row->addWidget(m_copy);
    outer->addWidget(bar);
    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(c.outlineVariant)));
    outer->addWidget(line);

    auto *holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    m_empty = Kit::label(tr_("gitc_no_text_change"), c.onSurfaceVariant, Kit::TextSize(13), QFont::Normal, holder);
    m_empty->setObjectName(QStringLiteral("diffEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_body = new GitDiffBody(state, holder);
    m_stack->addWidget(m_body);
    m_stack->addWidget(m_empty);
    outer->addWidget(holder, 1);

    connect(m_back, &QPushButton::clicked, this, [this] { m_state->closeDiff(); });
    connect(m_stageLines, &QPushButton::clicked, this, [this] {
        if (m_state->diffStaged)
            m_state->unstageSelectedLines();
        else
            m_state->stageSelectedLines();
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_state->clearSelection(); });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_state->diffFile) m_state->editFileInline(*m_state->diffFile);
    });
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (m_state->diffFile) m_state->revealInOs(*m_state->diffFile);
    });
    connect(m_unified, &QPushButton::clicked, this, [this] { m_state->setSplitDiff(false); });
    connect(m_split, &QPushButton::clicked, this, [this] { m_state->setSplitDiff(true); });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(m_state->diffText);
        m_state->snack(tr_("gitc_diff_copied"));
    });
    connect(m_state, &GitClientScreenState::changed, this, &GitDiffView::refresh);
    refresh();
}

void GitDiffView::refresh() {
    m_body->refresh();
    const int adds = m_body->adds();
    const int dels = m_body->dels();
    m_stack->setCurrentWidget(m_body->isEmpty() ? static_cast<QWidget *>(m_empty) : m_body);
    m_title->setFullText(m_state->diffTitle.value_or(QString()));
    m_adds->setText(QStringLiteral("+") + QString::number(adds));
    m_adds->setVisible(adds > 0);
    m_dels->setText(QStringLiteral("-") + QString::number(dels));
    m_dels->setVisible(dels > 0);
    const bool picked = m_state->canPartial() && !m_state->selectedLines.isEmpty();
    m_stageLines->setText((m_state->diffStaged ? QStringLiteral("Unstage") : QStringLiteral("Stage")) + u' ' +
                          trCount_(m_state->selectedLines.size(), "gitc_lines"));
    m_stageLines->setVisible(picked);
    m_clear->setVisible(picked);
    const bool workingFile = m_state->diffFile && !m_state->diffCommit;
    m_edit->setVisible(workingFile && m_view && m_view->hasInlineEditor());
    m_reveal->setVisible(workingFile);
    styleSegment(m_unified, !m_state->splitDiff, true);
    styleSegment(m_split, m_state->splitDiff, false);
    const bool busy = m_state->busy;
    for (QPushButton *b : {m_stageLines, m_clear, m_edit, m_reveal}) b->setEnabled(!busy);
}
