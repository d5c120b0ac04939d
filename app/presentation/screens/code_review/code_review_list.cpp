#include "presentation/screens/code_review/code_review_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/code_review/code_review_look.h"
#include "presentation/screens/code_review/code_review_rules.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using AppTheme::css;
using AppTheme::withOpacity;
using CodeReviewLook::px;

namespace {

// The text cut to at most `lines` lines of `width`, the last one ending in an ellipsis when
// the text goes on.
QString elidedToLines(const QString &text, const QFont &font, int width, int lines) {
    if (width <= 0) return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int shown = 0;
    qsizetype lastStart = 0;
    bool more = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (shown == lines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        ++shown;
    }
    layout.endLayout();
    if (!more) return text;
    const QFontMetrics fm(font);
    return text.left(lastStart) + fm.elidedText(text.mid(lastStart), Qt::ElideRight, width);
}

// One pull request: the CI dot, then the draft badge and the title over the monospace line.
class PrTile : public QWidget {
public:
    PrTile(const GitPullRequest &pr, bool highlighted, bool inbox, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_onTap(std::move(onTap)), m_titleText(pr.title) {
        const auto &c = AppTheme::colors();
        setObjectName(QStringLiteral("crTile"));
        setProperty("highlighted", highlighted);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#crTile { background: %1; border: none; border-bottom: 1px solid %2; }")
                          .arg(highlighted ? css(withOpacity(c.primary, 0.10)) : QStringLiteral("transparent"),
                               css(withOpacity(c.outlineVariant, 0.5))));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        dot = new CiDot(pr.ciState, this);
        row->addWidget(dot, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *first = new QHBoxLayout;
        first->setSpacing(6);
        if (pr.draft) {
            auto *badge = Kit::badge(QStringLiteral("draft"), c.onSurfaceVariant, px(9), QFont::Normal, {}, this);
            badge->setObjectName(QStringLiteral("crTileDraft"));
            first->addWidget(badge, 0, Qt::AlignTop);
        }
        title = Kit::label(pr.title, c.onSurface, px(12.5), QFont::DemiBold, this);
        title->setObjectName(QStringLiteral("crTileTitle"));
        title->setWordWrap(true);
        title->setToolTip(pr.title);
        title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 2);
        first->addWidget(title, 1);
        texts->addLayout(first);
        auto *meta = new ElidedLabel(CodeReviewRules::tileMeta(pr, inbox), this);
        meta->setObjectName(QStringLiteral("crTileMeta"));
        meta->setFont(CodeReviewLook::mono(10));
        Kit::setTextColor(meta, c.onSurfaceVariant);
        texts->addWidget(meta);
        row->addLayout(texts, 1);
    }
    CiDot *dot = nullptr;
    QLabel *title = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }
    void resizeEvent(QResizeEvent *e) override {
        QWidget::resizeEvent(e);
        title->setText(elidedToLines(m_titleText, title->font(), title->width(), 2));
    }

private:
    std::function<void()> m_onTap;
    QString m_titleText;
};

QPushButton *segment(const QString &text, bool left, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *b = new QPushButton(Kit::buttonText(text), parent);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    QFont f = Kit::labelFont(px(12), QFont::Medium);
    b->setFont(f);
    const QString radius = left ? QStringLiteral("border-top-left-radius: 14px; border-bottom-left-radius: 14px;")
                                : QStringLiteral("border-top-right-radius: 14px; border-bottom-right-radius: 14px; border-left: none;");
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; %3 padding: 5px 12px; }"
                                    "QPushButton:checked { background: %4; color: %5; }")
                         .arg(css(c.onSurface), css(c.outline), radius, css(c.secondaryContainer), css(c.onSecondaryContainer)));
    return b;
}

} // namespace

CiDot::CiDot(CiState state, QWidget *parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("crCiDot"));
    setFixedSize(9, 9);
    setToolTip(CodeReviewRules::ciTooltip(state));
}

void CiDot::setState(CiState state) {
    if (state == m_state) return;
    m_state = state;
    setToolTip(CodeReviewRules::ciTooltip(state));
    update();
}

QColor CiDot::color() const { return CodeReviewRules::ciColor(m_state, AppTheme::colors()); }

void CiDot::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color());
    p.drawEllipse(rect());
}

CodeReviewList::CodeReviewList(CodeReviewHost &host, QWidget *parent) : QWidget(parent), m_host(host) {
    setObjectName(QStringLiteral("crList"));
    setFixedWidth(330);
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(12, 10, 12, 10);
    switchRow->setSpacing(0);
    m_repoButton = segment(tr_("cr_mode_repo"), true, this);
    m_repoButton->setObjectName(QStringLiteral("crModeRepo"));
    m_inboxButton = segment(tr_("cr_mode_inbox"), false, this);
    m_inboxButton->setObjectName(QStringLiteral("crModeInbox"));
    connect(m_repoButton, &QPushButton::clicked, this, [this] {
        refresh(); // the press toggles the look; the state decides it
        m_host.chooseMode(CodeReviewMode::repo);
    });
    connect(m_inboxButton, &QPushButton::clicked, this, [this] {
        refresh();
        m_host.chooseMode(CodeReviewMode::inbox);
    });
    switchRow->addWidget(m_repoButton, 1);
    switchRow->addWidget(m_inboxButton, 1);
    col->addLayout(switchRow);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("crListProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; } QProgressBar::chunk { background: %1; }")
                                  .arg(css(c.primary)));
    col->addWidget(m_progress);

    m_error = Kit::paragraph(QString(), c.error, px(11.5), QFont::Normal, this);
    m_error->setObjectName(QStringLiteral("crListError"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setContentsMargins(12, 6, 12, 6);
    col->addWidget(m_error);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("crListScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("crListContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    scroll->setWidget(m_content);
    col->addWidget(scroll, 1);
    refresh();
}

QPushButton *CodeReviewList::modeButton(CodeReviewMode mode) const {
    return mode == CodeReviewMode::repo ? m_repoButton : m_inboxButton;
}

void CodeReviewList::refresh() {
    const CodeReviewState &s = m_host.state();
    const auto &c = AppTheme::colors();
    m_repoButton->setChecked(s.mode == CodeReviewMode::repo);
    m_inboxButton->setChecked(s.mode == CodeReviewMode::inbox);
    m_progress->setVisible(s.listLoading);
    m_error->setText(s.listError);
    m_error->setVisible(!s.listError.isEmpty());

    Kit::clearLayout(m_contentLayout);
    m_tiles.clear();
    m_dots.clear();
    m_empty = nullptr;
    if (!s.prs.isEmpty() || s.listLoading) {
        const bool inbox = s.mode == CodeReviewMode::inbox;
        for (const GitPullRequest &pr : s.prs) {
            const bool highlighted = s.pr && CodeReviewRules::sameRequest(pr, *s.pr);
            auto *t = new PrTile(pr, highlighted, inbox, [this, pr] { m_host.choosePr(pr); }, m_content);
            m_contentLayout->addWidget(t);
            m_tiles << t;
            m_dots << t->dot;
        }
        m_contentLayout->addStretch(1);
        return;
    }
    m_empty = Kit::paragraph(s.mode == CodeReviewMode::inbox ? tr_("cr_inbox_empty") : tr_("cr_no_pr"), c.onSurfaceVariant, px(12.5),
                             QFont::Normal, m_content);
    m_empty->setObjectName(QStringLiteral("crListEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(24, 0, 24, 0);
    m_contentLayout->addStretch(1);
    m_contentLayout->addWidget(m_empty);
    m_contentLayout->addStretch(1);
}

void CodeReviewList::refreshDots() {
    const QList<GitPullRequest> &prs = m_host.state().prs;
    for (qsizetype i = 0; i < m_dots.size() && i < prs.size(); ++i) m_dots[i]->setState(prs[i].ciState);
}
