#include "presentation/screens/git_client/git_conflict_resolver_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_types.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QColor kOursGreen = QColor::fromRgba(0xFF34C759);
const QColor kTheirsBlue = QColor::fromRgba(0xFF2EA8E6);

QLabel *monoLines(const QStringList &lines, const QColor &color, QWidget *parent) {
    auto *l = new QLabel(lines.join(u'\n'), parent);
    l->setFont(AppTheme::monospaceFont(8.5));
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(color)));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QWidget *sidePanel(const QString &caption, const QColor &color, const QStringList &lines, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("gitConflictSide"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#gitConflictSide { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(color, 0.07)), AppTheme::css(AppTheme::withOpacity(color, 0.35))));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(6);
    v->addWidget(Kit::caption(caption, color, Kit::TextSize(10), QFont::Bold, 0.6, box));
    const bool empty = lines.isEmpty();
    v->addWidget(monoLines(empty ? QStringList{tr_("gitc_empty")} : lines, empty ? c.onSurfaceVariant : c.onSurface, box));
    v->addStretch(1);
    return box;
}

} // namespace

GitConflictResolverDialog::GitConflictResolverDialog(QWidget *host, const QString &path, const QString &text,
                                                     GitWriteText write)
    : GitDialogPanel(host, QSize(940, 660), 24, QStringLiteral("gitConflictResolver")),
      // The result editors would turn each "\r" into a line of its own: a CRLF file is split
      // at bare breaks and gets its CRLF back when rebuilt.
      m_crlf(text.contains(QLatin1String("\r\n"))),
      m_segs(GitConflict::parse(m_crlf ? QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")) : text)) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(body());
    bodyLayout()->setContentsMargins(0, 0, 0, 0);
    bodyLayout()->addWidget(w);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 12, 8, 12);
    head->setSpacing(10);
    head->addWidget(Kit::iconLabel(QStringLiteral("merge_type"), GitPalette::kTeal, 18, w));
    head->addWidget(Kit::label(QStringLiteral("Resolve Conflict"), c.onSurface, Kit::TextSize(15), QFont::Bold, w));
    auto *pathLabel = new ElidedLabel(path, w);
    pathLabel->setFont(AppTheme::monospaceFont(9));
    pathLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    head->addWidget(pathLabel, 1);
    auto *count = Kit::badge(trCount_(conflictCount(), "gitc_conflicts_count"), GitPalette::kRed,
                             Kit::TextSize(11), QFont::Bold, {}, w);
    count->setObjectName(QStringLiteral("gitConflictCount"));
    head->addWidget(count);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 18, w);
    close->setObjectName(QStringLiteral("gitDialogClose"));
    head->addWidget(close);
    col->addLayout(head);
    col->addWidget(Kit::divider(w));

    auto *scroll = new QScrollArea(w);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(16, 12, 16, 12);
    lv->setSpacing(10);
    for (int i = 0; i < m_segs.size(); ++i)
        lv->addWidget(m_segs[i].isConflict ? conflictCard(m_segs[i], GitConflict::blockNumber(m_segs, i), list)
                                           : contextSegment(m_segs[i], list));
    lv->addStretch(1);
    scroll->setWidget(list);
    col->addWidget(scroll, 1);

    col->addWidget(Kit::divider(w));
    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(16, 10, 16, 12);
    foot->setSpacing(8);
    foot->addWidget(Kit::iconLabel(QStringLiteral("info"), c.onSurfaceVariant, 14, w));
    auto *help = new ElidedLabel(tr_("gitc_conflict_help"), w);
    help->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(c.onSurfaceVariant)));
    foot->addWidget(help, 1);
    auto *cancel = Kit::textButton(tr_("gitc_cancel"), w);
    cancel->setObjectName(QStringLiteral("gitDialogCancel"));
    auto *save = Kit::filledButton(GitPalette::kTeal, QStringLiteral("check"), tr_("gitc_save_resolve"), w);
    save->setObjectName(QStringLiteral("gitDialogOk"));
    foot->addWidget(cancel);
    foot->addWidget(save);
    col->addLayout(foot);
    setEnterConfirms(false); // Enter edits a result
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    connect(cancel, &QPushButton::clicked, this, [this] { this->close(); });
    connect(save, &QPushButton::clicked, this, [this] { accept(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    // Picks and edits are work: a stray Escape or click beside the panel does not drop them.
    setDismissible(false);
    m_hold = GitDialogParts::holdText(this, [this] { return rebuilt(); }, std::move(write), m_out,
                                      tr_("unsaved_conflict_resolution") + u' ' + path, save);
}

QWidget *GitConflictResolverDialog::contextSegment(const ConflictSeg &seg, QWidget *parent) {
    auto *l = monoLines(GitConflict::shownContext(seg.lines, tr_("gitc_lines")), AppTheme::colors().onSurfaceVariant, parent);
    l->setObjectName(QStringLiteral("gitConflictContext"));
    l->setContentsMargins(6, 0, 6, 0);
    return l;
}

QWidget *GitConflictResolverDialog::conflictCard(const ConflictSeg &seg, int number, QWidget *parent) {
    const auto &c = AppTheme::colors();
    const int block = int(m_results.size());
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("gitConflictCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#gitConflictCard { border: 1px solid %1; border-radius: 10px; background: %2; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(GitPalette::kRed, 0.35)), AppTheme::css(c.surface)));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(12, 10, 12, 12);
    v->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addWidget(Kit::badge(tr_("gitc_conflict") + QStringLiteral(" #") + QString::number(number), GitPalette::kRed,
                              Kit::TextSize(11), QFont::Bold, {}, card));
    top->addStretch(1);
    const auto pick = [&](const QString &label, const QColor &color, const QString &text, const char *name) {
        auto *b = Kit::pill(color, QString(), label, 0.12, 0.30, card);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, block, text] { set(block, text); });
        top->addWidget(b);
    };
    pick(QStringLiteral("Ours"), kOursGreen, GitConflict::oursText(seg), "gitPickOurs");
    pick(QStringLiteral("Theirs"), kTheirsBlue, GitConflict::theirsText(seg), "gitPickTheirs");
    pick(tr_("gitc_both"), c.primary, GitConflict::bothText(seg), "gitPickBoth");
    v->addLayout(top);
    auto *sides = new QHBoxLayout;
    sides->setSpacing(8);
    sides->addWidget(sidePanel(QStringLiteral("OURS (current)"), kOursGreen, seg.ours, card), 1);
    sides->addWidget(sidePanel(QStringLiteral("THEIRS (incoming)"), kTheirsBlue, seg.theirs, card), 1);
    v->addLayout(sides);
    v->addWidget(Kit::caption(tr_("gitc_result_editable"), c.onSurfaceVariant, Kit::TextSize(10), QFont::Bold, 0.6, card));
    auto *result = new QPlainTextEdit(GitConflict::oursText(seg), card);
    result->setObjectName(QStringLiteral("gitConflictResult"));
    result->setFont(AppTheme::monospaceFont(9));
    result->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; background: %2; color: %3; }")
                              .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.onSurface)));
    const int line = QFontMetrics(result->font()).lineSpacing();
    result->setFixedHeight(std::clamp(int(std::max(seg.ours.size(), seg.theirs.size())) + 1, 3, 12) * line + 16);
    v->addWidget(result);
    m_results << result;
    return card;
}

void GitConflictResolverDialog::set(int block, const QString &text) {
    if (QPlainTextEdit *e = m_results.value(block)) e->setPlainText(text);
}

QString GitConflictResolverDialog::rebuilt() const {
    QStringList results;
    for (const QPlainTextEdit *e : m_results) results << e->toPlainText();
    const QString text = GitConflict::rebuild(m_segs, results);
    return m_crlf ? QString(text).replace(u'\n', QLatin1String("\r\n")) : text;
}

void GitConflictResolverDialog::accept() { m_hold.saveText(); }
