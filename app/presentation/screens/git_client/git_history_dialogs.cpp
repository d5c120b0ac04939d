#include "presentation/screens/git_client/git_history_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_history_rules.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace H = GitHistoryRules;
using GitDialogParts::dialogBody;

namespace {

QFont blameMono() { return AppTheme::monospaceFont(9); }

int blameRowHeight() { return QFontMetrics(blameMono()).height() + 4; }

QScrollArea *historyScroll(QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

QLabel *centredText(const QString &text, const QString &name, QWidget *parent) {
    auto *label = Kit::label(text, AppTheme::colors().onSurfaceVariant, Kit::TextSize(13), QFont::Normal, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- blame ----

GitBlameCanvas::GitBlameCanvas(const QList<BlameLine> &lines, QWidget *parent)
    : GitRowCanvas(blameRowHeight(), parent), m_lines(lines) {
    setObjectName(QStringLiteral("gitBlameCanvas"));
    setRowCount(int(lines.size()));
}

GitBlameCanvas::Row GitBlameCanvas::rowInfo(int i) const {
    Row r;
    const BlameLine &l = m_lines[i];
    r.blockStart = H::startsBlock(m_lines, i);
    r.topBorder = r.blockStart && i > 0;
    r.color = H::blameColor(l);
    if (r.blockStart) {
        r.hash = H::blameShortHash(l.hash);
        r.author = l.author;
        r.date = H::blameDate(l.authorTime);
    }
    r.text = l.content.isEmpty() ? QStringLiteral(" ") : l.content;
    return r;
}

void GitBlameCanvas::paintRow(QPainter &p, int row, const QRect &rect) {
    const auto &c = AppTheme::colors();
    const Row r = rowInfo(row);
    p.fillRect(QRect(rect.left(), rect.top(), 3, rect.height()), AppTheme::withOpacity(r.color, 0.45));
    if (r.topBorder) p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), c.outlineVariant);
    p.fillRect(QRect(rect.left() + kLeftColumn, rect.top(), 1, rect.height()), AppTheme::withOpacity(c.outlineVariant, 0.8));
    const QFont mono = blameMono();
    const QFontMetrics fm(mono);
    const int textTop = rect.top() + 2;
    const int lineH = fm.height();
    if (r.blockStart) {
        p.setFont(mono);
        int x = rect.left() + 10;
        const int hashW = fm.horizontalAdvance(r.hash);
        p.setPen(r.color);
        p.drawText(QRect(x, textTop, hashW, lineH), Qt::AlignLeft | Qt::AlignTop, r.hash);
        x += hashW + 8;
        const int dateW = fm.horizontalAdvance(r.date);
        const int dateX = rect.left() + kLeftColumn - 8 - dateW;
        p.setPen(c.onSurfaceVariant);
        p.drawText(QRect(dateX, textTop, dateW, lineH), Qt::AlignLeft | Qt::AlignTop, r.date);
        const QFont body = Kit::bodyFont(Kit::TextSize(12));
        p.setFont(body);
        p.setPen(c.onSurface);
        const int authorW = std::max(0, dateX - 8 - x);
        p.drawText(QRect(x, rect.top(), authorW, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(body).elidedText(r.author, Qt::ElideRight, authorW));
    }
    p.setFont(mono);
    p.setPen(c.onSurface);
    QString text = r.text;
    if (text.endsWith(u'\r')) text.chop(1);
    text.replace(u'\t', QStringLiteral("    "));
    const int codeX = rect.left() + kLeftColumn + 8;
    p.setClipRect(QRect(codeX, rect.top(), std::max(0, rect.right() - codeX), rect.height()));
    p.drawText(QPoint(codeX, textTop + fm.ascent()), text);
}

GitBlameDialog::GitBlameDialog(QWidget *host, const BlameView &view)
    : GitDialogPanel(host, QSize(900, 600), 24, QStringLiteral("gitBlameDialog")), m_subtitle(view.subtitle) {
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(GitDialogParts::header(this, QStringLiteral("groups"), QStringLiteral("Blame"), view.subtitle, w));
    if (!view.error.isEmpty()) {
        m_error = centredText(tr_("gitc_cannot_blame") + QStringLiteral(": ") + view.error, QStringLiteral("gitBlameError"), w);
        m_error->setContentsMargins(24, 0, 24, 0);
        col->addWidget(m_error, 1);
    } else {
        auto *scroll = historyScroll(w);
        m_canvas = new GitBlameCanvas(view.lines, scroll);
        scroll->setWidget(m_canvas);
        col->addWidget(scroll, 1);
    }
    connect(this, &ModalOverlay::closed, this, [this] { m_done.settle(true); });
}

// ---- file history ----

GitFileHistoryDialog::GitFileHistoryDialog(QWidget *host, const QString &path, const QList<Commit> &entries)
    : GitDialogPanel(host, QSize(620, 520), 24, QStringLiteral("gitFileHistoryDialog")) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(GitDialogParts::header(this, QStringLiteral("history"), QStringLiteral("File History"), path, w));
    if (entries.isEmpty()) {
        col->addWidget(centredText(tr_("gitc_no_history"), QStringLiteral("gitNoHistory"), w), 1);
    } else {
        auto *scroll = historyScroll(w);
        auto *list = new QWidget(scroll);
        auto *lv = new QVBoxLayout(list);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(0);
        for (int i = 0; i < int(entries.size()); ++i) {
            const Commit &e = entries[i];
            if (i > 0) {
                auto *line = new QWidget(list);
                line->setFixedHeight(1);
                line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(c.outlineVariant)));
                lv->addWidget(line);
            }
            auto *row = new QPushButton(list);
            row->setObjectName(QStringLiteral("gitHistoryEntry"));
            row->setProperty("hash", e.hash);
            row->setFlat(true);
            row->setCursor(Qt::PointingHandCursor);
            row->setMinimumHeight(44);
            row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; } QPushButton:hover { background: %1; }")
                                   .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(16, 4, 16, 4);
            h->setSpacing(12);
            h->addWidget(Kit::iconLabel(QStringLiteral("commit"), GitPalette::kTeal, 16, row));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto *subject = new ElidedLabel(e.subject, row);
            Kit::applyStyle(subject, c.onSurface, Kit::TextSize(13), QFont::Medium);
            texts->addWidget(subject);
            auto *sub = new ElidedLabel(e.author + QStringLiteral(" · ") + e.date + QStringLiteral(" · ") + H::shortHash(e), row);
            Kit::applyStyle(sub, c.onSurfaceVariant, Kit::TextSize(11));
            texts->addWidget(sub);
            h->addLayout(texts, 1);
            connect(row, &QPushButton::clicked, this, [this, hash = e.hash] { choose(hash); });
            lv->addWidget(row);
        }
        lv->addStretch(1);
        scroll->setWidget(list);
        col->addWidget(scroll, 1);
    }
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
}

void GitFileHistoryDialog::choose(const QString &hash) {
    m_out.settle(hash);
    close();
}

// ---- pull mode ----

GitPullModeDialog::GitPullModeDialog(QWidget *host, const QString &title)
    : GitDialogPanel(host, QSize(420, 320), 24, QStringLiteral("gitPullModeDialog")) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(8, 20, 8, 12);
    col->setSpacing(2);
    auto *heading = Kit::label(title, c.onSurface, Kit::TextSize(16), QFont::Bold, w);
    heading->setObjectName(QStringLiteral("gitPullModeTitle"));
    heading->setContentsMargins(16, 0, 16, 10);
    col->addWidget(heading);
    for (const H::PullMode &m : H::pullModes()) {
        auto *row = new QPushButton(w);
        row->setObjectName(QStringLiteral("gitPullMode"));
        row->setProperty("mode", m.mode);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(52);
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; text-align: left; } "
                                          "QPushButton:hover { background: %1; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 6, 16, 6);
        h->setSpacing(14);
        h->addWidget(Kit::iconLabel(m.icon, GitPalette::kTeal, 20, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(Kit::label(m.title, c.onSurface, Kit::TextSize(13), QFont::DemiBold, row));
        texts->addWidget(Kit::label(m.subtitle, c.onSurfaceVariant, AppTheme::monospaceFont(8.5), row));
        h->addLayout(texts, 1);
        connect(row, &QPushButton::clicked, this, [this, mode = m.mode] { choose(mode); });
        col->addWidget(row);
    }
    setFitContent(true);
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
}

void GitPullModeDialog::choose(const QString &mode) {
    m_out.settle(mode);
    close();
}
