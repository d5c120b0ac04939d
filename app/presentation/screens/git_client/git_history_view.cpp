#include "presentation/screens/git_client/git_history_view.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_screen_rules.h"
#include "core/theme/material_icons.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_history_actions.h"
#include "domain/services/git/git_history_rules.h"
#include "presentation/screens/git_client/git_menu.h"
#include "presentation/widgets/kit/label.h"

namespace H = GitHistoryRules;

namespace {

// Row geometry beyond the graph column.
constexpr int kHistoryChipHeight = 18;
constexpr int kHistoryChipMaxWidth = 150;
constexpr int kHistoryChipMinWidth = 36;
constexpr int kHistorySubjectMin = GitRules::kSubjectMin;
constexpr int kHistoryAvatar = 20;
constexpr int kHistoryAuthorMax = 140;
constexpr int kHistoryDateWidth = 78;
constexpr int kHistoryMore = 24;
constexpr int kHistoryChipsAllowance = 160;
constexpr int kSearchRowHeight = 52;

QFont historySubjectFont(bool bold, bool italic) {
    QFont f = Kit::bodyFont(Kit::TextSize(13), bold ? QFont::Bold : QFont::Medium);
    f.setItalic(italic);
    return f;
}
QFont historyChipFont() { return Kit::bodyFont(Kit::TextSize(11), QFont::Bold); }
QFont historySmallFont(int px) { return Kit::bodyFont(Kit::TextSize(px)); }
QFont historyHashFont() { return AppTheme::monospaceFont(8.5); }

int chipWidth(const GitRef &ref) {
    const int text = QFontMetrics(historyChipFont()).horizontalAdvance(ref.name);
    return std::min(kHistoryChipMaxWidth, 5 + 11 + 3 + text + 6);
}

// The chips of a row at their full widths, with their gaps.
int naturalChipsWidth(const Commit &c) {
    int w = 0;
    for (int i = 0; i < std::min<int>(H::kMaxChips, int(c.refs.size())); ++i) w += chipWidth(c.refs[i]) + 4;
    return w;
}

void paintChip(QPainter &p, const GitRef &ref, const QRect &r) {
    const QColor color = H::refColor(ref.kind);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(AppTheme::withOpacity(color, 0.5), 1));
    p.setBrush(AppTheme::withOpacity(color, 0.14));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    MaterialIcons::paint(p, QRectF(r.left() + 5, r.center().y() - 5.5, 11, 11), H::refIcon(ref.kind), color);
    p.setFont(historyChipFont());
    p.setPen(color);
    const QRect text(r.left() + 19, r.top(), r.width() - 25, r.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(p.font()).elidedText(ref.name, Qt::ElideRight, text.width()));
}

void paintAvatar(QPainter &p, const QString &author, const QRect &r) {
    const QColor color = H::avatarColor(author);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(AppTheme::withOpacity(color, 0.55), 1));
    p.setBrush(AppTheme::withOpacity(color, 0.22));
    p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(Kit::bodyFont(Kit::TextSize(9), QFont::Black));
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, H::initials(author));
}

} // namespace

// ---- the graph canvas ----

GitHistoryCanvas::GitHistoryCanvas(GitClientScreenState &state, QWidget *parent)
    : GitRowCanvas(kRowHeight, parent), m_state(state) {
    setObjectName(QStringLiteral("gitHistoryCanvas"));
    refresh();
}

int GitHistoryCanvas::graphWidth() const { return GitGraphPainter::columnWidth(m_state.laneCount); }

int GitHistoryCanvas::neededWidth() const {
    if (!m_chipsWidth || m_chipsWidth->first != m_state.commitsVersion) {
        int widest = 0;
        for (const Commit &c : m_state.commits)
            if (!c.refs.isEmpty()) widest = std::max(widest, naturalChipsWidth(c) + 4);
        // Long names elide rather than fold a panel away for them.
        widest = std::min(widest, kHistoryChipsAllowance);
        m_chipsWidth = std::pair{m_state.commitsVersion, widest};
    }
    const int details = kHistoryAvatar + 10 + kHistoryDateWidth + 10 + QFontMetrics(historyHashFont()).horizontalAdvance(QStringLiteral("0000000")) +
                        10 + kHistoryMore + 6 + 8;
    return graphWidth() + 4 + m_chipsWidth->second + kHistorySubjectMin + details;
}

void GitHistoryCanvas::refresh() {
    const GitGraphPainter next(&m_state.commits, m_state.commitsVersion, &m_state.rowOfHash, m_state.selectedCommit,
                               m_state.headHash, AppTheme::colors().surface);
    const bool repaint = next.shouldRepaint(m_painter) || rowCount() != int(m_state.commits.size());
    m_painter = next;
    if (rowCount() != int(m_state.commits.size()))
        setRowCount(int(m_state.commits.size()));
    else if (repaint)
        update();
}

GitCommitRowLayout GitHistoryCanvas::layoutOf(int row) const {
    GitCommitRowLayout l;
    if (row < 0 || row >= int(m_state.commits.size())) return l;
    const Commit &c = m_state.commits[row];
    l.row = rowRect(row);
    l.selected = m_state.selectedCommit == c.hash;
    l.bold = H::boldSubject(c);
    l.italic = c.isWip;
    l.details = !c.isWip;
    l.subjectText = c.isWip ? QStringLiteral("● ") + c.subject : c.subject;
    l.hashText = H::shortHash(c);
    const int top = l.row.top();
    const int mid = top + kRowHeight / 2;
    const int left = graphWidth() + 4;
    int right = l.row.right() - 8;
    if (l.details) {
        l.more = QRect(right - kHistoryMore + 1, mid - kHistoryMore / 2, kHistoryMore, kHistoryMore);
        right = l.more.left() - 6;
        // Where the subject would have less than its minimum the hash goes first, then the
        // date, then the avatar.
        const int hashW = QFontMetrics(historyHashFont()).horizontalAdvance(l.hashText);
        const int room = right - left - kHistorySubjectMin;
        // What each part takes below, gaps included (a rect starts at right - width + 1): the
        // hash and the date 9 more than their width, the avatar 14 more with the author's
        // 6-pixel gap.
        const int avatarTakes = kHistoryAvatar + 14;
        const bool withHash = room >= hashW + 9 + kHistoryDateWidth + 9 + avatarTakes;
        const bool withDate = room >= kHistoryDateWidth + 9 + avatarTakes;
        const bool withAvatar = room >= avatarTakes;
        if (withHash) {
            l.hash = QRect(right - hashW + 1, top, hashW, kRowHeight);
            right = l.hash.left() - 10;
        }
        if (withDate) {
            l.date = QRect(right - kHistoryDateWidth + 1, top, kHistoryDateWidth, kRowHeight);
            right = l.date.left() - 10;
        }
        if (withAvatar) {
            // Where room is short the author's name gives way first (the avatar still tells who),
            // then the chips are cut; the subject keeps its minimum.
            const int flexible = right - left - kHistoryAvatar - 6 - 10 - kHistorySubjectMin;
            const int natural = std::min(kHistoryAuthorMax, QFontMetrics(historySmallFont(12)).horizontalAdvance(c.author));
            int authorW = std::min(natural, std::max(0, flexible - naturalChipsWidth(c)));
            if (authorW < 32) authorW = 0;
            l.author = QRect(right - authorW + 1, top, authorW, kRowHeight);
            right = l.author.left() - 6;
            l.avatar = QRect(right - kHistoryAvatar + 1, mid - kHistoryAvatar / 2, kHistoryAvatar, kHistoryAvatar);
            right = l.avatar.left() - 10;
        }
    }
    // Chips keep the subject's minimum free; one that does not fit whole is cut, or left out.
    int x = left;
    // (the gaps after a chip and after the last one are the subject's too)
    const int chipLimit = right - kHistorySubjectMin - 8;
    for (int i = 0; i < std::min<int>(H::kMaxChips, int(c.refs.size())); ++i) {
        const int w = std::min(chipWidth(c.refs[i]), chipLimit - x);
        if (w < kHistoryChipMinWidth) break;
        l.chips.append({c.refs[i], QRect(x, mid - kHistoryChipHeight / 2, w, kHistoryChipHeight)});
        x += w + 4;
    }
    if (!l.chips.isEmpty()) x += 4;
    l.subject = QRect(x, top, std::max(0, right - x), kRowHeight);
    return l;
}

void GitHistoryCanvas::paintUnder(QPainter &p, const QRect &area) {
    m_painter.paint(p, QSizeF(graphWidth(), height()), QRectF(area));
}

void GitHistoryCanvas::paintRow(QPainter &p, int row, const QRect &rect) {
    // A list refilled since the last refresh paints nothing until the next one.
    if (row >= int(m_state.commits.size())) return;
    const auto &colors = AppTheme::colors();
    const GitCommitRowLayout l = layoutOf(row);
    const Commit &c = m_state.commits[row];
    if (l.selected) {
        p.fillRect(rect, AppTheme::withOpacity(GitPalette::kTeal, 0.10));
        p.fillRect(QRectF(rect.left(), rect.top(), 2.5, rect.height()), GitPalette::kTeal);
    }
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), AppTheme::withOpacity(colors.outlineVariant, 0.6));
    for (const auto &[ref, r] : l.chips) paintChip(p, ref, r);
    p.setFont(historySubjectFont(l.bold, l.italic));
    p.setPen(c.isWip ? GitPalette::kTeal : colors.onSurface);
    p.drawText(l.subject, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(l.subjectText, Qt::ElideRight, l.subject.width()));
    if (!l.details) return;
    paintAvatar(p, c.author, l.avatar);
    p.setFont(historySmallFont(12));
    p.setPen(colors.onSurfaceVariant);
    p.drawText(l.author, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(p.font()).elidedText(c.author, Qt::ElideRight, l.author.width()));
    p.setFont(historySmallFont(11));
    p.drawText(l.date, Qt::AlignVCenter | Qt::AlignRight, QFontMetrics(p.font()).elidedText(c.date, Qt::ElideRight, l.date.width()));
    p.setFont(historyHashFont());
    p.drawText(l.hash, Qt::AlignVCenter | Qt::AlignLeft, l.hashText);
    MaterialIcons::paint(p, QRectF(l.more).adjusted(4, 4, -4, -4), QStringLiteral("more_horiz"), colors.onSurfaceVariant);
}

void GitHistoryCanvas::rowPressed(int row, const QPoint &pos, Qt::MouseButton button) {
    if (row >= int(m_state.commits.size())) return;
    const Commit c = m_state.commits[row];
    if (c.isWip) {
        if (button == Qt::LeftButton && onWip) onWip();
        return;
    }
    if (button == Qt::RightButton) {
        if (onMenu) onMenu(mapToGlobal(pos), c);
        return;
    }
    if (button != Qt::LeftButton) return;
    const GitCommitRowLayout l = layoutOf(row);
    if (l.more.contains(pos)) {
        if (onMenu) onMenu(mapToGlobal(l.more.center()), c);
        return;
    }
    if (onSelect) onSelect(c.hash);
}

QString GitHistoryCanvas::toolTipAt(int row, const QPoint &pos) const {
    const GitCommitRowLayout l = layoutOf(row);
    return l.details && l.more.contains(pos) ? tr_("gitc_commit_actions") : QString();
}

// ---- the search results ----

GitSearchCanvas::GitSearchCanvas(QWidget *parent) : GitRowCanvas(kSearchRowHeight, parent) {
    setObjectName(QStringLiteral("gitSearchCanvas"));
}

void GitSearchCanvas::setResults(const QList<Commit> &results, const std::optional<QString> &selected) {
    m_results = results;
    m_selected = selected;
    setRowCount(int(results.size()));
}

void GitSearchCanvas::paintRow(QPainter &p, int row, const QRect &rect) {
    const auto &colors = AppTheme::colors();
    const Commit &c = m_results[row];
    if (m_selected == c.hash) p.fillRect(rect, AppTheme::withOpacity(GitPalette::kTeal, 0.10));
    if (row > 0) p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), AppTheme::withOpacity(colors.outlineVariant, 0.6));
    MaterialIcons::paint(p, QRectF(rect.left() + 14, rect.center().y() - 8, 16, 16), QStringLiteral("commit"), GitPalette::kTeal);
    p.setFont(historyHashFont());
    const QString hash = H::shortHash(c);
    const int hashW = QFontMetrics(p.font()).horizontalAdvance(hash);
    const QRect hashRect(rect.right() - 12 - hashW, rect.top(), hashW, rect.height());
    p.setPen(colors.onSurfaceVariant);
    p.drawText(hashRect, Qt::AlignVCenter | Qt::AlignLeft, hash);
    const int x = rect.left() + 42;
    const int w = std::max(0, hashRect.left() - 12 - x);
    p.setFont(Kit::bodyFont(Kit::TextSize(13), QFont::DemiBold));
    p.setPen(colors.onSurface);
    p.drawText(QRect(x, rect.top() + 7, w, 20), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(c.subject, Qt::ElideRight, w));
    p.setFont(historySmallFont(11));
    p.setPen(colors.onSurfaceVariant);
    p.drawText(QRect(x, rect.top() + 27, w, 18), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(c.author + QStringLiteral(" · ") + c.date, Qt::ElideRight, w));
}

void GitSearchCanvas::rowPressed(int row, const QPoint &, Qt::MouseButton button) {
    if (button == Qt::LeftButton && onSelect) onSelect(m_results[row].hash);
}

// ---- the view ----

GitHistoryView::GitHistoryView(GitClientScreenState &state, GitHistoryActions &history, QWidget *parent)
    : QWidget(parent), m_state(state), m_history(history) {
    setObjectName(QStringLiteral("gitHistoryGraph"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#gitHistoryGraph { background: %1; }").arg(AppTheme::css(AppTheme::colors().surface)));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_toolbar = buildToolbar();
    v->addWidget(m_toolbar);
    m_pages = new QStackedWidget(this);
    v->addWidget(m_pages, 1);

    const auto scrollOf = [this](QWidget *content) {
        auto *scroll = new QScrollArea(m_pages);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        content->setParent(scroll);
        scroll->setWidget(content);
        scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_pages->addWidget(scroll);
        return scroll;
    };
    m_graph = new GitHistoryCanvas(m_state);
    m_graph->onSelect = [this](const QString &hash) { m_history.selectCommit(hash); };
    m_graph->onWip = [this] { m_history.selectWip(); };
    m_graph->onMenu = [this](const QPoint &pos, const Commit &c) { showCommitMenu(pos, c); };
    m_graphScroll = scrollOf(m_graph);
    m_graphScroll->setObjectName(QStringLiteral("gitGraphScroll"));
    m_results = new GitSearchCanvas;
    m_results->onSelect = [this](const QString &hash) { m_history.selectCommit(hash); };
    m_resultsScroll = scrollOf(m_results);
    const auto centred = [this](const QString &name) {
        auto *label = Kit::label(QString(), AppTheme::colors().onSurfaceVariant, Kit::TextSize(13), QFont::Normal, m_pages);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        m_pages->addWidget(label);
        return label;
    };
    m_noMatch = centred(QStringLiteral("gitNoCommitMatch"));
    m_empty = centred(QStringLiteral("gitNoCommits"));
    refresh();
}

QWidget *GitHistoryView::buildToolbar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("gitGraphToolbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(40);
    bar->setStyleSheet(QStringLiteral("#gitGraphToolbar { border-bottom: 1px solid %1; }").arg(AppTheme::css(c.outlineVariant)));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(10, 6, 10, 6);
    h->setSpacing(8);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("gitCommitSearch"));
    m_search->setFixedHeight(28);
    m_search->setPlaceholderText(tr_("gitc_search_commit_hint"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 6px; background: %2; "
                                           "color: %3; font-size: 12px; }")
                                .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.onSurface)));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 14), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("gitCommitSearchClear"));
    connect(m_clear, &QAction::triggered, this, [this] { m_search->clear(); });
    m_search->setText(m_state.searchQuery);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_syncing) return;
        m_history.setSearch(text);
    });
    h->addWidget(m_search, 1);

    m_filter = new QPushButton(bar);
    m_filter->setObjectName(QStringLiteral("gitBranchFilter"));
    m_filter->setToolTip(QStringLiteral("Filter branch"));
    m_filter->setCursor(Qt::PointingHandCursor);
    m_filter->setFixedHeight(28);
    auto *fh = new QHBoxLayout(m_filter);
    fh->setContentsMargins(8, 0, 4, 0);
    fh->setSpacing(4);
    m_filterIcon = new QLabel(m_filter);
    m_filterIcon->setFixedSize(15, 15);
    fh->addWidget(m_filterIcon);
    m_filterLabel = new QLabel(m_filter);
    m_filterLabel->setObjectName(QStringLiteral("gitBranchFilterLabel"));
    fh->addWidget(m_filterLabel);
    m_filterArrow = new QLabel(m_filter);
    m_filterArrow->setFixedSize(16, 16);
    fh->addWidget(m_filterArrow);
    connect(m_filter, &QPushButton::clicked, this, &GitHistoryView::showFilterMenu);
    h->addWidget(m_filter);
    return bar;
}

void GitHistoryView::refreshFilterFace() {
    const auto &c = AppTheme::colors();
    const bool set = m_state.logRef.has_value();
    const QString face = m_state.logRef.value_or(QString()) + (set ? u'1' : u'0');
    if (face == m_filterFace) return;
    m_filterFace = face;
    const QColor fg = set ? GitPalette::kTeal : c.onSurfaceVariant;
    const qreal dpr = devicePixelRatioF();
    m_filterIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("filter_list"), fg, 15, dpr));
    m_filterArrow->setPixmap(MaterialIcons::pixmap(QStringLiteral("arrow_drop_down"), fg, 16, dpr));
    m_filterLabel->setText(set ? *m_state.logRef : tr_("gitc_all_branches"));
    m_filterLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: %2;")
                                     .arg(AppTheme::css(fg), set ? QStringLiteral("bold") : QStringLiteral("500")));
    m_filter->setStyleSheet(QStringLiteral("QPushButton#gitBranchFilter { border: 1px solid %1; border-radius: 8px; background: %2; }"
                                           "QPushButton#gitBranchFilter:hover { background: %3; }")
                                .arg(AppTheme::css(set ? AppTheme::withOpacity(GitPalette::kTeal, 0.6) : c.outlineVariant),
                                     AppTheme::css(set ? AppTheme::withOpacity(GitPalette::kTeal, 0.12) : QColor(Qt::transparent)),
                                     AppTheme::css(AppTheme::withOpacity(set ? GitPalette::kTeal : c.onSurface, set ? 0.18 : 0.05))));
    m_filter->setMinimumWidth(m_filter->layout()->sizeHint().width());
}

void GitHistoryView::refresh() {
    if (m_search->text() != m_state.searchQuery) {
        m_syncing = true;
        m_search->setText(m_state.searchQuery);
        m_syncing = false;
    }
    m_clear->setVisible(!m_state.searchQuery.isEmpty());
    refreshFilterFace();
    const bool empty = m_state.commits.isEmpty();
    m_toolbar->setVisible(!empty || m_state.logRef.has_value());
    if (empty) {
        m_empty->setText(tr_("gitc_no_commits"));
        m_pages->setCurrentWidget(m_empty);
        m_graph->refresh();
        return;
    }
    if (!m_state.searchQuery.trimmed().isEmpty()) {
        const QList<Commit> results = H::searchResults(m_state.commits, m_state.searchQuery);
        if (results.isEmpty()) {
            m_noMatch->setText(tr_("gitc_no_commit_match") + QStringLiteral(" \"") + m_state.searchQuery + u'"');
            m_pages->setCurrentWidget(m_noMatch);
        } else {
            m_results->setResults(results, m_state.selectedCommit);
            m_pages->setCurrentWidget(m_resultsScroll);
        }
        return;
    }
    m_graph->refresh();
    m_pages->setCurrentWidget(m_graphScroll);
}

QWidget *GitHistoryView::currentPage() const { return m_pages->currentWidget(); }

void GitHistoryView::showCommitMenu(const QPoint &globalPos, const Commit &commit) {
    if (commit.isWip) return;
    GitMenu::popup(
        this, globalPos, GitMenu::items(H::commitMenu(commit, m_state.headHash)),
        [this, commit](const QString &value) { m_history.runCommitMenu(value, commit); }, 0, QStringLiteral("gitCommitMenu"));
}

void GitHistoryView::showFilterMenu() {
    QList<GitMenu::Item> items;
    items << GitMenu::Item{QStringLiteral("all"), tr_("gitc_all_branches"), QStringLiteral("all_inclusive"),
                           m_state.logRef ? QColor() : GitPalette::kTeal};
    items << GitMenu::Item{};
    for (const GitRef &b : m_state.localBranches)
        items << GitMenu::Item{QStringLiteral("branch:") + b.name, b.name, QStringLiteral("commit"),
                               m_state.logRef == b.name ? GitPalette::kTeal : QColor()};
    GitMenu::popup(
        m_filter, m_filter->mapToGlobal(QPoint(0, m_filter->height())), items,
        [this](const QString &id) {
            if (id == QLatin1String("all"))
                m_history.setBranchFilter(std::nullopt);
            else
                m_history.setBranchFilter(id.mid(7));
        },
        0, QStringLiteral("gitBranchFilterMenu"));
}
