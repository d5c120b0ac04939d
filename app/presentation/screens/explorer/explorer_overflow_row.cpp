#include "presentation/screens/explorer/explorer_overflow_row.h"

#include <QAbstractButton>
#include <QPushButton>

#include "core/theme/app_theme.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/widgets/kit/buttons.h"

namespace {

constexpr int kGap = 6;

// A control's size as a layout would give it: its hint within its own limits.
QSize sizeOf(const QWidget *w) { return w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize()); }
int widthOf(const QWidget *w) { return sizeOf(w).width(); }

} // namespace

ExplorerOverflowRow::ExplorerOverflowRow(QWidget *parent) : QWidget(parent) {
    // Never wider than its buttons: what they leave goes to the title beside the row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_more = Kit::iconButton(QStringLiteral("more_horiz"), AppTheme::colors().onSurfaceVariant, QString(), 18, this);
    m_more->setObjectName(QStringLiteral("overflowMore"));
    m_more->hide();
    connect(m_more, &QPushButton::clicked, this, &ExplorerOverflowRow::showMenu);
}

void ExplorerOverflowRow::addButton(QAbstractButton *button) {
    button->setParent(this);
    m_buttons << button;
    m_wanted.insert(button, true);
    relayout();
    updateGeometry();
}

void ExplorerOverflowRow::setWanted(QAbstractButton *button, bool wanted) {
    if (m_wanted.value(button) == wanted) return;
    m_wanted.insert(button, wanted);
    relayout();
    updateGeometry();
}

QSize ExplorerOverflowRow::sizeHint() const {
    int w = 0, h = sizeOf(m_more).height();
    for (QAbstractButton *b : m_buttons) {
        if (!m_wanted.value(b)) continue;
        w += (w ? kGap : 0) + widthOf(b);
        h = std::max(h, sizeOf(b).height());
    }
    return {w, h};
}

QSize ExplorerOverflowRow::minimumSizeHint() const { return sizeOf(m_more); }

void ExplorerOverflowRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ExplorerOverflowRow::relayout() {
    QList<QAbstractButton *> wanted;
    int total = 0;
    for (QAbstractButton *b : m_buttons) {
        if (!m_wanted.value(b)) {
            b->hide();
            continue;
        }
        wanted << b;
        total += (total ? kGap : 0) + widthOf(b);
    }
    QList<QAbstractButton *> shown = wanted;
    m_overflowed.clear();
    if (total > width()) {
        // The first buttons stay in the bar; from the first that does not fit on, the menu.
        const int room = width() - widthOf(m_more) - kGap;
        shown.clear();
        int used = 0;
        for (QAbstractButton *b : wanted) {
            if (m_overflowed.isEmpty() && used + widthOf(b) <= room) {
                shown << b;
                used += widthOf(b) + kGap;
            } else {
                m_overflowed << b;
            }
        }
    }
    int x = width();
    const auto place = [&](QWidget *w) {
        const QSize s = sizeOf(w);
        x -= s.width();
        w->setGeometry(x, (height() - s.height()) / 2, s.width(), s.height());
        w->show();
        x -= kGap;
    };
    if (m_overflowed.isEmpty())
        m_more->hide();
    else
        place(m_more);
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) place(*it);
    for (QAbstractButton *b : m_overflowed) b->hide();
}

void ExplorerOverflowRow::showMenu() {
    QList<ExplorerUi::MenuEntry> entries;
    for (int i = 0; i < m_overflowed.size(); ++i) {
        const QAbstractButton *b = m_overflowed[i];
        QString label = b->text();
        label.replace(QLatin1String("&&"), QLatin1String("&"));
        ExplorerUi::MenuEntry e;
        e.key = QString::number(i);
        e.label = label.isEmpty() ? b->toolTip() : label;
        if (!label.isEmpty()) e.subtitle = b->toolTip();
        e.enabled = b->isEnabled();
        if (!e.subtitle.isEmpty()) e.height = 40;
        entries << e;
    }
    const QList<QAbstractButton *> chosen = m_overflowed;
    ExplorerUi::popupMenu(
        this, m_more->mapToGlobal(QPoint(0, m_more->height())), entries,
        [chosen](const QString &key) {
            if (QAbstractButton *b = chosen.value(key.toInt())) b->click();
        },
        QStringLiteral("overflowMenu"), 200);
}
