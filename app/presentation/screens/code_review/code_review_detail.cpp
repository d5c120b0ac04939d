#include "presentation/screens/code_review/code_review_detail.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/code_review/code_review_list.h"
#include "presentation/screens/code_review/code_review_look.h"
#include "presentation/screens/code_review/code_review_rules.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using AppTheme::css;
using AppTheme::withOpacity;
using CodeReviewLook::px;
using CodeReviewRules::PatchLine;

namespace {

constexpr int kPatchMinWidth = 600;
constexpr int kPatchPadX = 10;
constexpr int kCommentMinLines = 2;
constexpr int kCommentMaxLines = 5;
const QColor kLogText{209, 213, 219};


QProgressBar *thinBar(QWidget *parent, const QString &name) {
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; } QProgressBar::chunk { background: %1; }")
                           .arg(css(AppTheme::colors().primary)));
    return bar;
}

// A scroll area that lets its parent show through. No style sheet: one on the area would be
// applied to every widget inside it.
void seeThrough(QScrollArea *scroll) {
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    if (QWidget *content = scroll->widget()) content->setAutoFillBackground(false);
}

QScrollArea *plainScroll(QWidget *parent, const QString &name) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    seeThrough(scroll);
    return scroll;
}

QLabel *mutedCentre(const QString &text, qreal pixels, QWidget *parent, const QString &name) {
    auto *l = Kit::paragraph(text, AppTheme::colors().onSurfaceVariant, px(pixels), QFont::Normal, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A row that runs `onTap` when pressed and released on it.
class TapRow : public QFrame {
public:
    TapRow(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The patch in a sideways-scrolling area exactly as tall as the patch (plus the scroll bar when
// the patch is wider than the view).
class PatchScroll : public QScrollArea {
public:
    PatchScroll(PatchView *patch, QWidget *parent) : QScrollArea(parent), m_patch(patch) {
        setObjectName(QStringLiteral("crPatchScroll"));
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidget(patch);
        seeThrough(this);
        fit(kPatchMinWidth);
    }

protected:
    void resizeEvent(QResizeEvent *e) override {
        QScrollArea::resizeEvent(e);
        fit(width());
    }

private:
    void fit(int width) {
        const int bar = width < m_patch->sizeHint().width() ? horizontalScrollBar()->sizeHint().height() : 0;
        setFixedHeight(m_patch->sizeHint().height() + bar);
    }
    PatchView *m_patch;
};

// The header row of a file block, painted (a hundred files would otherwise be five hundred
// widgets to polish): the chevron, the path cut with an ellipsis, "+n" and "−n".
class FileHeader : public QWidget {
public:
    FileHeader(const GitPrFile &file, std::function<void()> onToggle, QWidget *parent)
        : QWidget(parent), m_path(file.path), m_plus(QStringLiteral("+") + QString::number(file.additions)),
          m_minus(QStringLiteral("−") + QString::number(file.deletions)), m_pathFont(CodeReviewLook::mono(12, QFont::DemiBold)),
          m_countFont(CodeReviewLook::mono(11.5, QFont::DemiBold)), m_onToggle(std::move(onToggle)) {
        setObjectName(QStringLiteral("crFileHeader"));
        setCursor(Qt::PointingHandCursor);
        setToolTip(file.path);
        setFixedHeight(std::max(QFontMetrics(m_pathFont).height(), 18) + 16);
    }
    void setFolded(bool folded) {
        m_folded = folded;
        update();
    }
    bool folded() const { return m_folded; }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int mid = height() / 2;
        MaterialIcons::paint(p, QRectF(10, mid - 9, 18, 18), m_folded ? QStringLiteral("chevron_right") : QStringLiteral("expand_more"),
                             c.onSurfaceVariant);
        const QFontMetrics counts(m_countFont);
        const int minusW = counts.horizontalAdvance(m_minus), plusW = counts.horizontalAdvance(m_plus);
        int x = width() - 12 - minusW;
        p.setFont(m_countFont);
        p.setPen(c.error);
        p.drawText(QRect(x, 0, minusW, height()), Qt::AlignVCenter | Qt::AlignLeft, m_minus);
        x -= 8 + plusW;
        p.setPen(CodeReviewRules::green500());
        p.drawText(QRect(x, 0, plusW, height()), Qt::AlignVCenter | Qt::AlignLeft, m_plus);
        const int pathLeft = 36, pathWidth = std::max(0, x - 8 - pathLeft);
        p.setFont(m_pathFont);
        p.setPen(c.onSurface);
        p.drawText(QRect(pathLeft, 0, pathWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(m_pathFont).elidedText(m_path, Qt::ElideRight, pathWidth));
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onToggle) m_onToggle();
    }

private:
    QString m_path, m_plus, m_minus;
    QFont m_pathFont, m_countFont;
    std::function<void()> m_onToggle;
    bool m_folded = false;
};

// One changed file in a rounded border: the header that folds it, and its patch while open.
class FileBlock : public QWidget {
public:
    FileBlock(const GitPrFile &file, bool folded, std::function<void()> onToggle, QWidget *parent)
        : QWidget(parent), m_patchText(file.patch) {
        setObjectName(QStringLiteral("crFileBlock"));
        setProperty("path", file.path);
        m_col = new QVBoxLayout(this);
        m_col->setContentsMargins(1, 1, 1, 1);
        m_col->setSpacing(0);
        m_header = new FileHeader(file, std::move(onToggle), this);
        m_col->addWidget(m_header);
        setFolded(folded);
    }

    void setFolded(bool folded) {
        m_header->setFolded(folded);
        if (!folded && !m_body) {
            // Laid out on first opening only.
            if (m_patchText.isEmpty()) {
                auto *none = Kit::label(tr_("cr_no_patch"), AppTheme::colors().onSurfaceVariant, px(11.5), QFont::Normal, this);
                none->setObjectName(QStringLiteral("crNoPatch"));
                none->setContentsMargins(12, 6, 12, 10);
                m_body = none;
            } else {
                m_patch = new PatchView(m_patchText, nullptr);
                m_body = new PatchScroll(m_patch, this);
            }
            m_col->addWidget(m_body);
        }
        if (m_body) m_body->setVisible(!folded);
    }
    PatchView *patch() const { return m_body && m_body->isVisibleTo(this) ? m_patch : nullptr; }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.outlineVariant, 1));
        p.setBrush(c.surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    QString m_patchText;
    QVBoxLayout *m_col;
    FileHeader *m_header;
    QWidget *m_body = nullptr;
    PatchView *m_patch = nullptr;
};

} // namespace

// ---- PatchView ----

PatchView::PatchView(const QString &patch, QWidget *parent) : QWidget(parent), m_font(CodeReviewLook::mono(11.5)) {
    setObjectName(QStringLiteral("crPatch"));
    const QFontMetrics fm(m_font);
    m_rowHeight = int(std::ceil(QFontInfo(m_font).pixelSize() * 1.45));
    // In a fixed-pitch font a printable ASCII row is as wide as its length; only other rows
    // are shaped to be measured.
    const bool fixedPitch = QFontInfo(m_font).fixedPitch();
    const int advance = fm.horizontalAdvance(QLatin1Char('M'));
    auto widthOf = [&](const QString &row) {
        if (fixedPitch && std::all_of(row.cbegin(), row.cend(), [](QChar ch) { return ch.unicode() >= 0x20 && ch.unicode() < 0x7F; }))
            return advance * int(row.size());
        return fm.horizontalAdvance(row);
    };
    int widest = 0;
    const QList<QStringView> pieces = QStringView(patch).split(QLatin1Char('\n'));
    m_rows.reserve(pieces.size());
    m_kinds.reserve(pieces.size());
    for (QStringView piece : pieces) {
        QString row = piece.isEmpty() ? QStringLiteral(" ") : piece.toString();
        row.replace(QLatin1Char('\t'), QStringLiteral("    "));
        m_kinds << quint8(CodeReviewRules::patchLineKind(piece));
        widest = std::max(widest, widthOf(row));
        m_rows << std::move(row);
    }
    m_size = QSize(std::max(kPatchMinWidth, widest + 2 * kPatchPadX), m_rowHeight * int(m_rows.size()) + 8);
    setMinimumSize(m_size);
}

QColor PatchView::rowBackground(int row) const {
    return CodeReviewRules::patchBackground(PatchLine(m_kinds.at(row)), AppTheme::colors());
}

QColor PatchView::rowForeground(int row) const {
    const QColor fg = CodeReviewRules::patchForeground(PatchLine(m_kinds.at(row)), AppTheme::colors());
    return fg.isValid() ? fg : AppTheme::colors().onSurface;
}

void PatchView::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setFont(m_font);
    const QRect area = event->rect();
    const int top = 4;
    const int first = std::max(0, (area.top() - top) / m_rowHeight);
    const int last = std::min(int(m_rows.size()) - 1, (area.bottom() - top) / m_rowHeight);
    for (int i = first; i <= last; ++i) {
        const QRect r(0, top + i * m_rowHeight, width(), m_rowHeight);
        const QColor bg = rowBackground(i);
        if (bg.isValid()) p.fillRect(r, bg);
        p.setPen(rowForeground(i));
        p.drawText(r.adjusted(kPatchPadX, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_rows.at(i));
    }
}

// ---- CodeReviewDetail ----

CodeReviewDetail::CodeReviewDetail(CodeReviewHost &host, QWidget *parent) : QWidget(parent), m_host(host) {
    setObjectName(QStringLiteral("crDetail"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    buildHeader(col);
    buildTabs(col);
    m_progress = thinBar(this, QStringLiteral("crDetailProgress"));
    col->addWidget(m_progress);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildDiffPage());
    m_pages->addWidget(buildCiPage());
    m_pages->addWidget(buildCommentsPage());
    col->addWidget(m_pages, 1);
}

void CodeReviewDetail::buildHeader(QVBoxLayout *col) {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("crDetailHeader"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 12, 10);
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = Kit::label(QString(), c.onSurface, px(15), QFont::Bold, bar);
    m_title->setObjectName(QStringLiteral("crDetailTitle"));
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_meta = new ElidedLabel(QString(), bar);
    m_meta->setObjectName(QStringLiteral("crDetailMeta"));
    m_meta->setFont(CodeReviewLook::mono(11));
    Kit::setTextColor(m_meta, c.onSurfaceVariant);
    texts->addWidget(m_title);
    texts->addWidget(m_meta);
    row->addLayout(texts, 1);

    m_browser = Kit::iconButton(QStringLiteral("open_in_new"), c.onSurfaceVariant, tr_("cr_open_browser"), 18, bar);
    m_browser->setObjectName(QStringLiteral("crOpenBrowser"));
    connect(m_browser, &QPushButton::clicked, this, [this] { m_host.openInBrowser(); });
    row->addWidget(m_browser, 0, Qt::AlignTop);

    m_ai = Kit::outlinedButton(c.primary, QString(), QString(), bar);
    m_ai->setObjectName(QStringLiteral("crAiReview"));
    auto *aiRow = new QHBoxLayout(m_ai);
    aiRow->setContentsMargins(12, 0, 14, 0);
    aiRow->setSpacing(6);
    m_aiIcon = Kit::iconLabel(QStringLiteral("auto_awesome"), c.primary, 16, m_ai);
    m_aiSpinner = new BusySpinner(14, c.primary, m_ai);
    m_aiSpinner->setObjectName(QStringLiteral("crAiSpinner"));
    m_aiSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *aiText = Kit::label(tr_("cr_ai_review"), c.primary, Kit::labelFont(px(13), QFont::DemiBold), m_ai);
    aiText->setAttribute(Qt::WA_TransparentForMouseEvents);
    aiRow->addWidget(m_aiIcon);
    aiRow->addWidget(m_aiSpinner);
    aiRow->addWidget(aiText);
    m_ai->setMinimumSize(aiRow->sizeHint().width(), 34);
    connect(m_ai, &QPushButton::clicked, this, [this] { m_host.startAiReview(); });
    row->addWidget(m_ai, 0, Qt::AlignTop);

    m_merge = Kit::filledButton(c.primary, QStringLiteral("merge"), tr_("cr_merge"), bar);
    m_merge->setObjectName(QStringLiteral("crMerge"));
    connect(m_merge, &QPushButton::clicked, this, [this] { m_host.startMerge(); });
    row->addWidget(m_merge, 0, Qt::AlignTop);
    col->addWidget(bar);
}

void CodeReviewDetail::buildTabs(QVBoxLayout *col) {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("crTabs"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(4);
    const QString icons[] = {QStringLiteral("difference"), QStringLiteral("play_circle"), QStringLiteral("forum")};
    for (int i = 0; i < 3; ++i) {
        auto *tab = new QPushButton(bar);
        tab->setObjectName(QStringLiteral("crTab%1").arg(i));
        tab->setCursor(Qt::PointingHandCursor);
        tab->setProperty("tabIcon", icons[i]);
        connect(tab, &QPushButton::clicked, this, [this, i] { m_host.chooseTab(i); });
        row->addWidget(tab);
        m_tabs << tab;
    }
    row->addStretch(1);
    col->addWidget(bar);
    col->addWidget(Kit::divider(this));
}

QWidget *CodeReviewDetail::currentPage() const { return m_pages->currentWidget(); }

PatchView *CodeReviewDetail::patchOf(int block) const {
    auto *b = static_cast<FileBlock *>(m_blocks.value(block));
    return b ? b->patch() : nullptr;
}

void CodeReviewDetail::showRequest() {
    refreshHeader();
    refreshTabs();
    refreshFiles();
    refreshComments();
    refreshCi();
}

void CodeReviewDetail::refreshHeader() {
    const CodeReviewState &s = m_host.state();
    if (!s.pr) return;
    m_title->setText(CodeReviewRules::detailTitle(*s.pr));
    static_cast<ElidedLabel *>(m_meta)->setFullText(CodeReviewRules::detailMeta(*s.pr));
    m_aiIcon->setVisible(!s.aiBusy);
    m_aiSpinner->setVisible(s.aiBusy);
    m_ai->setEnabled(!s.aiBusy);
    m_merge->setEnabled(s.pr->state == QLatin1String("open"));
}

void CodeReviewDetail::refreshTabs() {
    const CodeReviewState &s = m_host.state();
    const auto &c = AppTheme::colors();
    const QString labels[] = {tr_("cr_tab_diff") + QStringLiteral(" (") + QString::number(s.files.size()) + QLatin1Char(')'), tr_("cr_tab_ci"),
                              tr_("cr_tab_comments")};
    const int current = s.tabIndex == 1 || s.tabIndex == 2 ? s.tabIndex : 0;
    for (int i = 0; i < m_tabs.size(); ++i) {
        QPushButton *tab = m_tabs[i];
        const bool on = i == current;
        const QColor colour = on ? c.primary : c.onSurfaceVariant;
        tab->setText(Kit::buttonText(labels[i]));
        tab->setFont(Kit::labelFont(px(12.5), on ? QFont::DemiBold : QFont::Normal));
        tab->setIcon(MaterialIcons::icon(tab->property("tabIcon").toString(), colour, 15));
        tab->setIconSize(QSize(15, 15));
        tab->setProperty("current", on);
        tab->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-bottom: 2px solid %2; "
                                          "padding: 10px 12px 8px 12px; }")
                               .arg(css(colour), on ? css(c.primary) : QStringLiteral("transparent")));
    }
    m_progress->setVisible(s.detailLoading);
    m_pages->setCurrentIndex(current);
}

QWidget *CodeReviewDetail::buildDiffPage() {
    m_diffScroll = plainScroll(this, QStringLiteral("crDiffPage"));
    m_diffScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_diffContent = new QWidget;
    m_diffLayout = new QVBoxLayout(m_diffContent);
    m_diffLayout->setContentsMargins(14, 12, 14, 14);
    m_diffLayout->setSpacing(10);
    m_diffScroll->setWidget(m_diffContent);
    seeThrough(m_diffScroll);
    return m_diffScroll;
}

void CodeReviewDetail::refreshFiles() {
    const CodeReviewState &s = m_host.state();
    Kit::clearLayout(m_diffLayout);
    m_blocks.clear();
    m_aiBox = nullptr;
    m_noFiles = nullptr;
    m_aiSlot = nullptr;
    if (s.files.isEmpty() && !s.detailLoading) {
        m_noFiles = mutedCentre(tr_("cr_no_files"), 12.5, m_diffContent, QStringLiteral("crNoFiles"));
        m_diffLayout->addStretch(1);
        m_diffLayout->addWidget(m_noFiles);
        m_diffLayout->addStretch(1);
        return;
    }
    m_aiSlot = new QWidget(m_diffContent);
    m_aiSlot->setObjectName(QStringLiteral("crAiSlot"));
    auto *slotLayout = new QVBoxLayout(m_aiSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_diffLayout->addWidget(m_aiSlot);
    for (const GitPrFile &f : s.files) {
        const QString path = f.path;
        auto *block = new FileBlock(f, s.collapsed.contains(path), [this, path] { m_host.toggleFold(path); }, m_diffContent);
        m_diffLayout->addWidget(block);
        m_blocks << block;
    }
    m_diffLayout->addStretch(1);
    refreshAiBox();
    m_diffScroll->verticalScrollBar()->setValue(0);
}

void CodeReviewDetail::refreshFold(const QString &path) {
    const bool folded = m_host.state().collapsed.contains(path);
    for (QWidget *b : m_blocks)
        if (b->property("path").toString() == path) static_cast<FileBlock *>(b)->setFolded(folded);
}

void CodeReviewDetail::refreshAiBox() {
    const CodeReviewState &s = m_host.state();
    if (m_aiBox) {
        m_aiBox->hide();
        m_aiBox->deleteLater();
        m_aiBox = nullptr;
    }
    if (!m_aiSlot) return; // no files: a review needs them anyway
    m_aiSlot->setVisible(!s.aiReview.isEmpty());
    if (s.aiReview.isEmpty()) return;
    const auto &c = AppTheme::colors();
    auto *box = new QFrame(m_aiSlot);
    box->setObjectName(QStringLiteral("crAiBox"));
    box->setStyleSheet(QStringLiteral("#crAiBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(css(withOpacity(c.primary, 0.07)), css(withOpacity(c.primary, 0.25))));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 10, 10, 14);
    col->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(Kit::iconLabel(QStringLiteral("auto_awesome"), c.primary, 18, box));
    top->addWidget(Kit::label(tr_("cr_ai_result"), c.primary, Kit::labelFont(px(13), QFont::Bold), box));
    top->addStretch(1);
    auto *use = Kit::textButton(tr_("cr_ai_to_comment"), box);
    use->setObjectName(QStringLiteral("crAiToComment"));
    Kit::setButtonIcon(use, QStringLiteral("reply"), c.primary, 16);
    connect(use, &QPushButton::clicked, this, [this] { m_host.useAiReviewAsComment(); });
    top->addWidget(use);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 18, box);
    close->setObjectName(QStringLiteral("crAiClose"));
    connect(close, &QPushButton::clicked, this, [this] { m_host.closeAiReview(); });
    top->addWidget(close);
    col->addLayout(top);
    auto *text = Kit::paragraph(s.aiReview, c.onSurface, px(12.5), QFont::Normal, box);
    text->setObjectName(QStringLiteral("crAiText"));
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(text);
    m_aiSlot->layout()->addWidget(box);
    m_aiBox = box;
}

QWidget *CodeReviewDetail::buildCommentsPage() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("crCommentsPage"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_commentScroll = plainScroll(page, QStringLiteral("crCommentScroll"));
    m_commentScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(m_commentScroll, 1);
    col->addWidget(Kit::divider(page));

    auto *inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(14, 10, 14, 12);
    inputRow->setSpacing(10);
    QPlainTextEdit *input = m_host.commentInput();
    input->setParent(page);
    input->show();
    input->setPlaceholderText(tr_("cr_comment_hint"));
    input->setFont(Kit::bodyFont(px(13)));
    input->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; padding: 4px 6px; background: %2; color: %3; }"
                                        "QPlainTextEdit:focus { border-color: %4; }")
                             .arg(css(c.outline), css(c.surface), css(c.onSurface), css(c.primary)));
    connect(input->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &CodeReviewDetail::fitCommentInput);
    inputRow->addWidget(input, 1, Qt::AlignBottom);

    m_send = Kit::filledButton(c.primary, QString(), QString(), page);
    m_send->setObjectName(QStringLiteral("crSend"));
    auto *sendRow = new QHBoxLayout(m_send);
    sendRow->setContentsMargins(16, 0, 16, 0);
    m_sendText = Kit::label(tr_("cr_send"), c.onPrimary, Kit::labelFont(px(13), QFont::DemiBold), m_send);
    m_sendText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_sendSpinner = new BusySpinner(16, c.onPrimary, m_send);
    m_sendSpinner->setObjectName(QStringLiteral("crSendSpinner"));
    m_sendSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    sendRow->addWidget(m_sendText, 0, Qt::AlignCenter);
    sendRow->addWidget(m_sendSpinner, 0, Qt::AlignCenter);
    m_send->setMinimumSize(std::max(72, m_sendText->sizeHint().width() + 32), 36);
    connect(m_send, &QPushButton::clicked, this, [this] { m_host.startSendComment(); });
    inputRow->addWidget(m_send, 0, Qt::AlignBottom);
    col->addLayout(inputRow);
    fitCommentInput();
    return page;
}

void CodeReviewDetail::fitCommentInput() {
    QPlainTextEdit *input = m_host.commentInput();
    const int lines = qBound(kCommentMinLines, int(input->document()->size().height()), kCommentMaxLines);
    const QMargins m = input->contentsMargins();
    const int height = lines * input->fontMetrics().lineSpacing() + int(2 * input->document()->documentMargin()) + m.top() + m.bottom() + 10;
    if (input->height() != height) input->setFixedHeight(height);
}

void CodeReviewDetail::refreshComments() {
    const CodeReviewState &s = m_host.state();
    const auto &c = AppTheme::colors();
    m_commentCards.clear();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("crComments"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    if (s.comments.isEmpty()) {
        col->addStretch(1);
        col->addWidget(mutedCentre(tr_("cr_no_comment"), 12.5, content, QStringLiteral("crNoComment")));
        col->addStretch(1);
    } else {
        for (const GitPrComment &comment : s.comments) {
            auto *card = new QFrame(content);
            card->setObjectName(QStringLiteral("crCommentCard"));
            card->setStyleSheet(QStringLiteral("#crCommentCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                    .arg(css(c.surfaceContainerLow), css(withOpacity(c.outlineVariant, 0.6))));
            auto *cc = new QVBoxLayout(card);
            cc->setContentsMargins(12, 10, 12, 10);
            cc->setSpacing(6);
            auto *top = new QHBoxLayout;
            top->setSpacing(8);
            auto *author = Kit::label(comment.author, c.onSurface, px(12), QFont::Bold, card);
            author->setObjectName(QStringLiteral("crCommentAuthor"));
            auto *time = Kit::label(CodeReviewRules::commentTime(comment.createdAt), c.onSurfaceVariant, CodeReviewLook::mono(10), card);
            time->setObjectName(QStringLiteral("crCommentTime"));
            top->addWidget(author);
            top->addWidget(time);
            top->addStretch(1);
            cc->addLayout(top);
            auto *body = Kit::paragraph(comment.body, c.onSurface, px(12.5), QFont::Normal, card);
            body->setObjectName(QStringLiteral("crCommentBody"));
            body->setTextFormat(Qt::PlainText);
            body->setTextInteractionFlags(Qt::TextSelectableByMouse);
            cc->addWidget(body);
            col->addWidget(card);
            m_commentCards << card;
        }
        col->addStretch(1);
    }
    delete m_commentScroll->takeWidget();
    m_commentScroll->setWidget(content);
    seeThrough(m_commentScroll);
    m_sendText->setVisible(!s.sending);
    m_sendSpinner->setVisible(s.sending);
    m_send->setEnabled(!s.sending);
}

QWidget *CodeReviewDetail::buildCiPage() {
    m_ciPage = new QWidget(this);
    m_ciPage->setObjectName(QStringLiteral("crCiPage"));
    auto *col = new QVBoxLayout(m_ciPage);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return m_ciPage;
}

void CodeReviewDetail::refreshCi() {
    const CodeReviewState &s = m_host.state();
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_ciPage->layout());
    m_runRows.clear();
    m_jobChips.clear();
    m_log = nullptr;
    m_pickJob = nullptr;
    m_noCi = nullptr;
    m_ciBody = nullptr;
    auto *col = static_cast<QVBoxLayout *>(m_ciPage->layout());
    if (s.runs.isEmpty() && !s.detailLoading) {
        m_noCi = new QWidget(m_ciPage);
        m_noCi->setObjectName(QStringLiteral("crNoCi"));
        auto *v = new QVBoxLayout(m_noCi);
        v->addStretch(1);
        v->addWidget(mutedCentre(tr_("cr_no_ci"), 12.5, m_noCi, QStringLiteral("crNoCiText")));
        auto *refresh = Kit::outlinedButton(c.primary, QStringLiteral("refresh"), tr_("os_refresh"), m_noCi);
        refresh->setObjectName(QStringLiteral("crCiRefresh"));
        connect(refresh, &QPushButton::clicked, this, [this] { m_host.startLoadCi(); });
        v->addSpacing(8);
        v->addWidget(refresh, 0, Qt::AlignHCenter);
        v->addStretch(1);
        col->addWidget(m_noCi);
        return;
    }
    m_ciBody = new QWidget(m_ciPage);
    auto *row = new QHBoxLayout(m_ciBody);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The runs.
    auto *runScroll = plainScroll(m_ciBody, QStringLiteral("crRunList"));
    runScroll->setFixedWidth(250);
    runScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *runs = new QWidget;
    auto *runCol = new QVBoxLayout(runs);
    runCol->setContentsMargins(0, 4, 0, 4);
    runCol->setSpacing(0);
    for (const GitCiRun &run : s.runs) {
        auto *r = new TapRow([this, run] { m_host.chooseRun(run); }, runs);
        r->setObjectName(QStringLiteral("crRunRow"));
        r->setProperty("runId", run.id);
        const bool on = run.id == s.runId;
        r->setProperty("highlighted", on);
        r->setStyleSheet(QStringLiteral("#crRunRow { background: %1; }")
                             .arg(on ? css(withOpacity(c.primary, 0.10)) : QStringLiteral("transparent")));
        auto *rr = new QHBoxLayout(r);
        rr->setContentsMargins(12, 8, 10, 8);
        rr->setSpacing(8);
        rr->addWidget(new CiDot(run.state, r), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new ElidedLabel(run.title, r);
        title->setObjectName(QStringLiteral("crRunTitle"));
        Kit::applyStyle(title, c.onSurface, px(12));
        auto *meta = new ElidedLabel(CodeReviewRules::runMeta(run), r);
        meta->setObjectName(QStringLiteral("crRunMeta"));
        meta->setFont(CodeReviewLook::mono(9.5));
        Kit::setTextColor(meta, c.onSurfaceVariant);
        texts->addWidget(title);
        texts->addWidget(meta);
        rr->addLayout(texts, 1);
        runCol->addWidget(r);
        m_runRows << r;
    }
    runCol->addStretch(1);
    runScroll->setWidget(runs);
    seeThrough(runScroll);
    row->addWidget(runScroll);
    row->addWidget(Kit::divider(m_ciBody, QColor(), Qt::Vertical));

    // The jobs of the chosen run, and the log.
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    auto *strip = new QScrollArea(m_ciBody);
    strip->setObjectName(QStringLiteral("crJobStrip"));
    strip->setFixedHeight(42);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(10, 5, 10, 5);
    chipRow->setSpacing(6);
    for (const GitCiJob &job : s.jobs) {
        auto *chip = new QPushButton(chips);
        chip->setObjectName(QStringLiteral("crJobChip"));
        chip->setProperty("jobId", job.id);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("#crJobChip { background: %1; border: 1px solid %2; border-radius: 14px; }"
                                           "#crJobChip:hover { background: %3; }")
                                .arg(css(c.surfaceContainerLow), css(c.outlineVariant), css(c.surfaceContainerHigh)));
        auto *cr = new QHBoxLayout(chip);
        cr->setContentsMargins(10, 0, 12, 0);
        cr->setSpacing(6);
        auto *dot = new CiDot(job.state, chip);
        auto *name = Kit::label(job.name, c.onSurface, px(11.5), QFont::Normal, chip);
        name->setObjectName(QStringLiteral("crJobName"));
        for (QWidget *w : {static_cast<QWidget *>(dot), static_cast<QWidget *>(name)}) w->setAttribute(Qt::WA_TransparentForMouseEvents);
        cr->addWidget(dot);
        cr->addWidget(name);
        chip->setFixedHeight(30);
        chip->setMinimumWidth(cr->sizeHint().width());
        connect(chip, &QPushButton::clicked, this, [this, job] { m_host.chooseJob(job); });
        chipRow->addWidget(chip);
        m_jobChips << chip;
    }
    chipRow->addStretch(1);
    strip->setWidget(chips);
    seeThrough(strip);
    right->addWidget(strip);
    right->addWidget(Kit::divider(m_ciBody));
    if (!s.jobLog.isEmpty()) {
        m_log = new QTextEdit(m_ciBody);
        m_log->setObjectName(QStringLiteral("crJobLog"));
        m_log->setReadOnly(true);
        m_log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_log->setLineWrapMode(QTextEdit::NoWrap);
        m_log->setFont(CodeReviewLook::mono(11));
        m_log->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; border: none; padding: 8px; }")
                                 .arg(css(withOpacity(Qt::black, 0.85)), css(kLogText)));
        m_log->setPlainText(s.jobLog);
        QTextCursor all(m_log->document());
        all.select(QTextCursor::Document);
        QTextBlockFormat spaced;
        spaced.setLineHeight(145, QTextBlockFormat::ProportionalHeight);
        all.mergeBlockFormat(spaced);
        right->addWidget(m_log, 1);
    } else {
        m_pickJob = mutedCentre(tr_("cr_pick_job"), 12.5, m_ciBody, QStringLiteral("crPickJob"));
        right->addWidget(m_pickJob, 1);
    }
    row->addLayout(right, 1);
    col->addWidget(m_ciBody);
}
