#include "presentation/screens/ai_assistant/ai_sessions_panel.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using AppTheme::css;

namespace {

int shownMessages(const AiChatSession &s) {
    return int(std::count_if(s.messages.cbegin(), s.messages.cend(), [](const AiMessage &m) { return !m.isLoading; }));
}

// One session: its dot, title and message count, and the delete icon when allowed.
class SessionRow : public QWidget {
public:
    SessionRow(const AiChatSession &session, bool active, bool deletable, std::function<void()> onPick,
               std::function<void()> onDelete, QWidget *parent)
        : QWidget(parent), m_onPick(std::move(onPick)) {
        setObjectName(QStringLiteral("sessionRow"));
        setProperty("sessionId", session.id);
        setProperty("active", active);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        const auto &c = AppTheme::colors();
        setStyleSheet(QStringLiteral("#sessionRow { background: %1; border-radius: 8px; }")
                          .arg(active ? css(AppTheme::withOpacity(c.primary, 0.07)) : QStringLiteral("transparent")));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 6, 6);
        row->setSpacing(10);
        auto *dot = new QWidget(this);
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(css(active ? c.primary : c.outline)));
        row->addWidget(dot, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = Kit::styled(new ElidedLabel(session.title.isEmpty() ? QStringLiteral("Chat Baru") : session.title, this),
                                  active ? c.primary : c.onSurface, 13, active ? QFont::DemiBold : QFont::Normal);
        title->setObjectName(QStringLiteral("sessionTitle"));
        texts->addWidget(title);
        auto *count = Kit::label(trCount_(shownMessages(session), "aiasst_messages"),
                                 c.onSurfaceVariant, 11, QFont::Normal, this);
        count->setObjectName(QStringLiteral("sessionCount"));
        texts->addWidget(count);
        row->addLayout(texts, 1);
        if (deletable) {
            auto *del = new QToolButton(this);
            del->setObjectName(QStringLiteral("sessionDelete"));
            del->setAutoRaise(true);
            del->setIcon(MaterialIcons::icon(QStringLiteral("delete_outline"), c.onSurfaceVariant, 18));
            QObject::connect(del, &QToolButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
            row->addWidget(del);
        }
    }

protected:
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_onPick();
    }

private:
    std::function<void()> m_onPick;
};

} // namespace

AiSessionsPanel::AiSessionsPanel(AiAssistantProvider &store, std::function<void()> collapse, QWidget *parent)
    : QWidget(parent), m_store(store), m_collapse(std::move(collapse)) {
    setObjectName(QStringLiteral("aiSessionsPanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 8, 8, 4);
    auto *heading = Kit::label(tr_("aiasst_sessions_title"), AppTheme::colors().onSurface, 13, QFont::Bold, this);
    head->addWidget(heading, 1);
    auto *add = Kit::textButton(tr_("aiasst_new"), this);
    add->setObjectName(QStringLiteral("sessionsNew"));
    Kit::setButtonIcon(add, QStringLiteral("add"), AppTheme::colors().primary, 16);
    connect(add, &QPushButton::clicked, this, &AiSessionsPanel::createNew);
    head->addWidget(add);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("sessionsClose"));
    close->setAutoRaise(true);
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), AppTheme::colors().onSurfaceVariant, 18));
    connect(close, &QToolButton::clicked, this, [this] { m_collapse(); });
    head->addWidget(close);
    col->addLayout(head);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sessionsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("sessionRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(8, 0, 8, 8);
    m_rowsLayout->setSpacing(2);
    scroll->setWidget(m_rows);
    col->addWidget(scroll, 1);
    col->addWidget(Kit::divider(this));

    connect(&m_store, &Store::changed, this, &AiSessionsPanel::rebuild);
    rebuild();
}

QSize AiSessionsPanel::sizeHint() const {
    // The heading, the rows' own height and the divider, never more than the cap.
    const int rows = m_rows->sizeHint().height();
    return {QWidget::sizeHint().width(), qMin(kMaxHeight, 44 + rows + 1)};
}

void AiSessionsPanel::rebuild() {
    m_queued = false;
    Kit::clearLayout(m_rowsLayout);
    const QList<AiChatSession> sessions = m_store.sessions();
    const QString active = m_store.activeSession() ? m_store.activeSession()->id : QString();
    const bool deletable = sessions.size() > 1;
    for (const AiChatSession &s : sessions) {
        const QString id = s.id;
        auto *row = new SessionRow(s, s.id == active, deletable, [this, id] { pick(id); }, [this, id] { remove(id); }, m_rows);
        m_rowsLayout->addWidget(row);
        // Shown outright: rows made while the panel is collapsed would otherwise stay hidden
        // when it opens again.
        row->show();
    }
    m_rowsLayout->addStretch(1);
    updateGeometry();
}

void AiSessionsPanel::pick(const QString &sessionId) {
    m_store.switchSession(sessionId);
    m_collapse();
}

void AiSessionsPanel::remove(const QString &sessionId) {
    m_store.deleteSession(sessionId);
    if (m_store.sessions().size() < 2) m_collapse();
}

void AiSessionsPanel::createNew() {
    m_store.createNewSession();
    m_collapse();
}

void AiSessionsPanel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_queued) {
        m_queued = true;
        QTimer::singleShot(0, this, &AiSessionsPanel::rebuild);
    }
}
