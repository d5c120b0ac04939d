#include "presentation/screens/shell/tab_switcher_dialog.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/key_hint.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/finder_frame.h"
#include "presentation/widgets/kit/label.h"

namespace TabSwitch {

QList<SwitchTarget> buildTargets(const QList<NavItem> &navItems, const QList<int> &openedTabs,
                                 const QList<SwitchSessionTab> &sessionTabs) {
    QList<SwitchTarget> out;
    SwitchTarget home;
    home.label = navItems.isEmpty() ? QStringLiteral("Home") : navItems.first().label;
    home.icon = QStringLiteral("home");
    home.navIndex = 0;
    out << home;
    for (int index : openedTabs) {
        if (index < 0 || index >= kNavigationCount || index >= navItems.size()) continue;
        SwitchTarget t;
        t.label = navItems[index].label;
        t.icon = navItems[index].icon;
        t.navIndex = index;
        out << t;
    }
    for (const SwitchSessionTab &s : sessionTabs) {
        SwitchTarget t;
        t.label = s.title;
        t.subtitle = s.subtitle;
        t.icon = s.icon;
        t.color = s.color;
        t.navIndex = -1;
        t.sessionId = s.id;
        out << t;
    }
    return out;
}

int currentPosition(const QList<SwitchTarget> &targets, int currentIndex, std::optional<int> activeSessionId) {
    for (int i = 0; i < targets.size(); ++i) {
        if (activeSessionId) {
            if (targets[i].sessionId == activeSessionId) return i;
        } else if (!targets[i].sessionId && targets[i].navIndex == currentIndex) {
            return i;
        }
    }
    return -1;
}

std::optional<int> cyclePosition(int count, int currentPos, int step) {
    if (count < 2) return std::nullopt;
    const int from = currentPos < 0 ? 0 : currentPos;
    return ((from + step) % count + count) % count;
}

QList<SwitchTarget> filterTargets(const QList<SwitchTarget> &targets, const QString &query) {
    if (query.isEmpty()) return targets;
    const QString q = query.toLower();
    QList<SwitchTarget> out;
    for (const SwitchTarget &t : targets)
        if (t.label.toLower().contains(q) || (t.subtitle && t.subtitle->toLower().contains(q))) out << t;
    return out;
}

int wrapHighlight(int highlight, int step, int n) {
    if (n <= 0) return highlight;
    return ((highlight + step + n) % n + n) % n;
}

} // namespace TabSwitch

namespace {

const QColor kSwitcherAccent = AccentColors::kGreen;

class TargetRow : public QWidget {
public:
    TargetRow(const SwitchTarget &t, int position, bool active, const QString &capText, QWidget *parent)
        : QWidget(parent), m_color(t.color.value_or(kSwitcherAccent)), m_position(position) {
        setObjectName(QStringLiteral("switchRow"));
        setProperty("position", position);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(t.subtitle ? 48 : 38);
        const auto &c = AppTheme::colors();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 4, 12, 4);
        row->setSpacing(10);
        row->addWidget(Kit::iconLabel(t.icon, m_color, 18, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = Kit::label(t.label, c.onSurface, 13, 600, this);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title);
        if (t.subtitle) {
            auto *sub = Kit::label(*t.subtitle, c.onSurfaceVariant, 11, 400, this);
            sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            texts->addWidget(sub);
        }
        row->addLayout(texts, 1);
        if (active) {
            auto *pill = Kit::badge(QStringLiteral("aktif"), kSwitcherAccent, 10, 700, {.radius = 7, .padX = 7}, this);
            pill->setObjectName(QStringLiteral("activePill"));
            row->addWidget(pill, 0, Qt::AlignVCenter);
        }
        if (!capText.isEmpty()) {
            auto *k = Kit::keyCap(capText, 600, this);
            k->setObjectName(QStringLiteral("positionCap"));
            row->addWidget(k, 0, Qt::AlignVCenter);
        }
    }
    std::function<void(int)> onHover;
    std::function<void(int)> onClick;
    void setHighlighted(bool on) {
        m_highlighted = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!m_highlighted) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, AppTheme::withOpacity(m_color, 0.14));
    }
    void enterEvent(QEnterEvent *) override {
        if (onHover) onHover(m_position);
    }
    // Takes the press so that the release comes here too.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick(m_position);
    }

private:
    QColor m_color;
    int m_position;
    bool m_highlighted = false;
};

} // namespace

TabSwitcherDialog::TabSwitcherDialog(QWidget *host, QList<SwitchTarget> targets, int currentPos,
                                     std::function<void(const SwitchTarget &)> onSelect)
    : ModalOverlay(host), m_targets(std::move(targets)), m_currentPos(currentPos), m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("tabSwitcher"));
    const auto &c = AppTheme::colors();
    m_frame = new FinderFrame({.icon = QStringLiteral("swap_horiz"), .iconColor = kSwitcherAccent, .footerDivider = true}, this);
    auto *shadow = new QGraphicsDropShadowEffect(m_frame);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 60));
    m_frame->setGraphicsEffect(shadow);
    m_field = m_frame->field();
    m_field->setObjectName(QStringLiteral("switcherSearch"));
    m_field->setPlaceholderText(QStringLiteral("Switch tab terbuka…"));
    m_field->installEventFilter(this);
    installEventFilter(this);
    QHBoxLayout *hr = m_frame->searchRow();
    m_count = Kit::badge(QString(), c.onSurfaceVariant, 11, 600,
                         {.background = c.surfaceContainerHigh, .radius = 8, .padY = 2, .padX = 8}, hr->parentWidget());
    m_count->setObjectName(QStringLiteral("switcherCount"));
    hr->addWidget(m_count, 0, Qt::AlignVCenter);
    m_scroll = m_frame->scroll();

    auto *footer = new QWidget(m_frame);
    auto *fr = new QHBoxLayout(footer);
    fr->setContentsMargins(14, 8, 14, 8);
    fr->setSpacing(5);
    auto hint = [&](const QString &key, const QString &caption) {
        fr->addWidget(Kit::keyCap(key, 600, footer));
        fr->addWidget(Kit::label(caption, c.onSurfaceVariant, 11, 400, footer));
        fr->addSpacing(6);
    };
    hint(QStringLiteral("↑↓"), QStringLiteral("pilih"));
    hint(QStringLiteral("↵"), QStringLiteral("buka"));
    hint(QStringLiteral("Ctrl+Tab"), QStringLiteral("cycle"));
    fr->addStretch();
    hint(QStringLiteral("esc"), QStringLiteral("tutup"));
    m_frame->setFooter(footer);

    setPanel(m_frame);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_query = t;
        m_highlight = 0;
        rebuild();
    });
    rebuild();
}

QRect TabSwitcherDialog::panelGeometry(const QRect &area) const {
    const int w = qMax(0, qMin(480, area.width() - 40));
    int rowsHeight = 0;
    for (QWidget *r : m_rows) rowsHeight += r->height() + 2;
    if (m_rows.isEmpty()) rowsHeight = 60;
    const int natural = 52 + 1 + rowsHeight + 16 + 1 + 40;
    const int h = qMax(0, std::min({460, natural, area.height() - 110}));
    return QRect(area.left() + (area.width() - w) / 2, area.top() + 90, w, h);
}

void TabSwitcherDialog::showEvent(QShowEvent *event) {
    ModalOverlay::showEvent(event);
    m_field->setFocus();
    QTimer::singleShot(0, this, [this] { m_field->setFocus(); });
}

bool TabSwitcherDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && (watched == m_field || watched == this)) {
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_Down: move(+1); return true;
        case Qt::Key_Up: move(-1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: commit(); return true;
        case Qt::Key_Escape: close(); return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return true; // the layout's cycling has no binding in here
        default: break;
        }
    }
    return ModalOverlay::eventFilter(watched, event);
}

QString TabSwitcherDialog::countText() const { return QString::number(m_filtered.size()) + QStringLiteral(" tab"); }

QString TabSwitcherDialog::rowCap(int position) const {
    if (!m_query.isEmpty() || position < 0 || position > 8 || position >= m_filtered.size()) return {};
    return KeyHint::of(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + position)));
}

bool TabSwitcherDialog::rowIsActive(int position) const { return m_query.isEmpty() && position == m_currentPos; }

void TabSwitcherDialog::move(int step) {
    if (m_filtered.isEmpty()) return;
    m_highlight = TabSwitch::wrapHighlight(m_highlight, step, int(m_filtered.size()));
    paintHighlight();
    if (m_highlight < m_rows.size()) m_scroll->ensureWidgetVisible(m_rows[m_highlight], 0, 4);
}

void TabSwitcherDialog::commit() {
    if (m_filtered.isEmpty()) return;
    const int pos = std::clamp(m_highlight, 0, int(m_filtered.size()) - 1);
    if (m_onSelect) m_onSelect(m_filtered[pos]);
}

void TabSwitcherDialog::paintHighlight() {
    for (QWidget *w : m_rows) static_cast<TargetRow *>(w)->setHighlighted(w->property("position").toInt() == m_highlight);
}

void TabSwitcherDialog::rebuild() {
    m_filtered = TabSwitch::filterTargets(m_targets, m_query);
    if (m_highlight >= m_filtered.size()) m_highlight = 0;
    m_count->setText(countText());
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("switcherBody"));
    body->setStyleSheet(QStringLiteral("#switcherBody { background: transparent; }"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(2);
    m_rows.clear();
    if (m_filtered.isEmpty()) {
        auto *none = Kit::label(QStringLiteral("Tidak ada yang cocok"), AppTheme::colors().onSurfaceVariant, 12, 400, body);
        none->setObjectName(QStringLiteral("switcherEmpty"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(48);
        col->addWidget(none);
    }
    for (int p = 0; p < m_filtered.size(); ++p) {
        auto *row = new TargetRow(m_filtered[p], p, rowIsActive(p), rowCap(p), body);
        row->onHover = [this](int pos) {
            m_highlight = pos;
            paintHighlight();
        };
        row->onClick = [this](int pos) {
            if (pos < m_filtered.size() && m_onSelect) m_onSelect(m_filtered[pos]);
        };
        m_rows << row;
        col->addWidget(row);
    }
    col->addStretch(1);
    m_frame->setList(body);
    paintHighlight();
    relayout();
}
