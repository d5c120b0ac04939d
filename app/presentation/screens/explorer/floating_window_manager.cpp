#include "presentation/screens/explorer/floating_window_manager.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/kit/label.h"

namespace {
constexpr int kShadow = 16;    // room around a window for its shadow
constexpr int kPillShadow = 8; // room around a pill
constexpr int kTitleBar = 44;

void paintSoftShadow(QPainter &p, const QRectF &rect, qreal radius, const QColor &color, qreal blur, QPointF offset) {
    constexpr int layers = 10;
    p.save();
    p.setPen(Qt::NoPen);
    const QRectF base = rect.translated(offset);
    for (int i = layers; i >= 1; --i) {
        const qreal grow = blur * i / layers;
        p.setBrush(AppTheme::withAlpha(color, color.alphaF() / layers));
        p.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    p.restore();
}

// One line of text, cut with an ellipsis when it does not fit.
class ElidedTitle : public QWidget {
public:
    ElidedTitle(QString text, QFont font, QWidget *parent) : QWidget(parent), m_text(std::move(text)) {
        setFont(font);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setToolTip(m_text);
    }
    QSize sizeHint() const override {
        return {QFontMetrics(font()).horizontalAdvance(m_text) + 2, QFontMetrics(font()).height()};
    }
    QSize minimumSizeHint() const override { return {20, QFontMetrics(font()).height()}; }
    const QString &text() const { return m_text; }
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(color.isValid() ? color : palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

QToolButton *iconButton(const QString &icon, const QString &tip, int size, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setIcon(MaterialIcons::icon(icon,
                                   AppTheme::colors().onSurfaceVariant.isValid() ? AppTheme::colors().onSurfaceVariant
                                                                                 : parent->palette().color(QPalette::WindowText),
                                   size));
    b->setIconSize(QSize(size, size));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; padding: 4px; background: transparent; }"
                                    "QToolButton:hover { background: %1; }")
                         .arg(AppTheme::css(AppTheme::withAlpha(parent->palette().color(QPalette::WindowText), 0.08))));
    return b;
}

// The panel is an elevated surface: in the dark theme elevation shows as a lighter tone.
QColor surfaceColor() {
    const auto &c = AppTheme::colors();
    const QColor panel = c.dark ? c.surfaceContainerLow : c.surfaceContainerLowest;
    return panel.isValid() ? panel : QApplication::palette().color(QPalette::Window);
}
QColor raisedSurfaceColor() {
    const auto &c = AppTheme::colors();
    const QColor bar = c.dark ? c.surfaceContainerHigh : c.surfaceContainerLow;
    return bar.isValid() ? bar : QApplication::palette().color(QPalette::Button);
}
QColor outlineColor() {
    const QColor c = AppTheme::colors().outline;
    return c.isValid() ? c : QApplication::palette().color(QPalette::Mid);
}
QColor primaryColor() {
    const QColor c = AppTheme::colors().primary;
    return c.isValid() ? c : QApplication::palette().color(QPalette::Highlight);
}
} // namespace

// The title bar: raises on press and moves the window when dragged.
class FloatingTitleBar : public QWidget {
public:
    FloatingTitleBar(const QString &id, const QString &icon, const QString &title, QWidget *parent) : QWidget(parent), m_id(id) {
        setObjectName(QStringLiteral("floatingTitleBar"));
        setFixedHeight(kTitleBar);
        setCursor(Qt::OpenHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 8, 0);
        row->setSpacing(8);
        row->addWidget(Kit::iconLabel(icon, primaryColor(), 16, this));
        auto *label = new ElidedTitle(title, Kit::bodyFont(13, QFont::DemiBold), this);
        label->setObjectName(QStringLiteral("floatingTitle"));
        row->addWidget(label, 1);
        auto *minimize = iconButton(QStringLiteral("remove"), QStringLiteral("Minimize"), 16, this);
        minimize->setObjectName(QStringLiteral("floatingMinimize"));
        row->addWidget(minimize);
        auto *close = iconButton(QStringLiteral("close"), QStringLiteral("Close"), 16, this);
        close->setObjectName(QStringLiteral("floatingClose"));
        row->addWidget(close);
        connect(minimize, &QToolButton::clicked, this, [id] { FloatingWindowManager::instance().minimize(id); });
        connect(close, &QToolButton::clicked, this, [id] { FloatingWindowManager::instance().close(id); });
    }

    std::function<void(const QPoint &)> onDrag;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        // Rounded on top only, to sit inside the window's corners.
        path.addRoundedRect(r, 14, 14);
        path.addRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2));
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path.simplified(), raisedSurfaceColor());
        p.setPen(QPen(AppTheme::withAlpha(outlineColor(), 0.35), 1));
        p.drawLine(QPointF(r.left(), r.bottom() - 0.5), QPointF(r.right(), r.bottom() - 0.5));
    }
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton) {
            m_dragFrom = e->globalPosition().toPoint();
            m_dragging = true;
            setCursor(Qt::ClosedHandCursor);
        }
        QWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        if (!m_dragging) return;
        const QPoint now = e->globalPosition().toPoint();
        const QPoint delta = now - m_dragFrom;
        m_dragFrom = now;
        if (onDrag && !delta.isNull()) onDrag(delta);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        QWidget::mouseReleaseEvent(e);
    }

private:
    QString m_id;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

// One floating window: shadow, rounded panel, title bar and the content below it.
class FloatingWindowView : public QWidget {
public:
    FloatingWindowView(const QString &id, const QString &icon, const QString &title, QWidget *content, QWidget *parent)
        : QWidget(parent), m_id(id) {
        setObjectName(QStringLiteral("floatingWindow"));
        setProperty("floatingId", id);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(kShadow + 1, kShadow + 1, kShadow + 1, kShadow + 1);
        col->setSpacing(0);
        titleBar = new FloatingTitleBar(id, icon, title, this);
        col->addWidget(titleBar);
        m_body = new QWidget(this);
        m_body->setObjectName(QStringLiteral("floatingBody"));
        auto *bodyLayout = new QVBoxLayout(m_body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        if (content) {
            content->setParent(m_body);
            bodyLayout->addWidget(content);
        }
        col->addWidget(m_body, 1);
    }

    // Places the panel (without its shadow room) at `panel`, in host coordinates.
    void place(const QRect &panel) { setGeometry(panel.adjusted(-kShadow, -kShadow, kShadow, kShadow)); }
    QRect panelRect() const { return geometry().adjusted(kShadow, kShadow, -kShadow, -kShadow); }

    FloatingTitleBar *titleBar;

protected:
    void resizeEvent(QResizeEvent *e) override {
        QWidget::resizeEvent(e);
        // Clip the content to the panel's lower corners.
        QPainterPath path;
        const QRectF r(0, 0, m_body->width(), m_body->height());
        path.addRoundedRect(r.adjusted(0, -20, 0, 0), 13, 13);
        m_body->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF panel = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        paintSoftShadow(p, panel, 14, QColor(0, 0, 0, qRound(0.4 * 255 * 0.6)), kShadow - 2, QPointF(0, 4));
        p.setPen(QPen(AppTheme::withAlpha(outlineColor(), 0.5), 1));
        p.setBrush(surfaceColor());
        p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    QString m_id;
    QWidget *m_body;
};

// A minimised window in the dock: tap to restore, or close it from here.
class FloatingPill : public QWidget {
public:
    FloatingPill(const QString &id, const QString &icon, const QString &title, QWidget *parent) : QWidget(parent), m_id(id) {
        setObjectName(QStringLiteral("floatingPill"));
        setProperty("floatingId", id);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(40);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 6, 0);
        row->setSpacing(8);
        row->addWidget(Kit::iconLabel(icon, primaryColor(), 15, this));
        m_title = new ElidedTitle(title, Kit::bodyFont(13, QFont::Medium), this);
        row->addWidget(m_title, 1);
        auto *expand = new QLabel(this);
        Kit::setIcon(expand, QStringLiteral("open_in_full"), AppTheme::withAlpha(palette().color(QPalette::WindowText), 0.7), 14);
        expand->setToolTip(QStringLiteral("Restore"));
        row->addWidget(expand);
        auto *close = iconButton(QStringLiteral("close"), QStringLiteral("Close"), 14, this);
        close->setObjectName(QStringLiteral("floatingPillClose"));
        row->addWidget(close);
        connect(close, &QToolButton::clicked, this, [id] { FloatingWindowManager::instance().close(id); });
    }
    QSize sizeHint() const override {
        const int w = 14 + 15 + 8 + m_title->sizeHint().width() + 8 + 14 + 8 + 26 + 6;
        return {qMin(220, w), 40};
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
            const QString id = m_id;
            FloatingWindowManager::instance().restore(id); // may delete this pill later, never now
            return;
        }
        QWidget::mouseReleaseEvent(e);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::withAlpha(outlineColor(), 0.45), 1));
        p.setBrush(raisedSurfaceColor());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }

private:
    QString m_id;
    ElidedTitle *m_title;
};

// The dock of pills; paints their shadows.
class FloatingDock : public QWidget {
public:
    explicit FloatingDock(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("floatingDock")); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                paintSoftShadow(p, child->geometry(), 20, QColor(0, 0, 0, 40), kPillShadow - 2, QPointF(0, 2));
    }
};

// The layer above the screens that holds the windows and the dock. Its mask covers only
// them, so pointer input elsewhere reaches the screens underneath.
class FloatingHost : public QWidget {
public:
    explicit FloatingHost(QWidget *window) : QWidget(window), m_window(window) {
        setObjectName(QStringLiteral("floatingHost"));
        setGeometry(window->rect());
        m_dock = new FloatingDock(this);
        window->installEventFilter(this);
        qApp->installEventFilter(this);
        show();
        raiseAbove();
    }
    ~FloatingHost() override { FloatingWindowManager::instance().hostGone(this); }

    void raiseAbove() {
        raise();
        if (auto *tutorial = CoachMarkOverlay::active()) tutorial->raiseAll();
    }

    FloatingWindowView *addWindow(const QString &id, const QString &icon, const QString &title, QWidget *content) {
        auto *view = new FloatingWindowView(id, icon, title, content, this);
        view->titleBar->onDrag = [id](const QPoint &delta) { FloatingWindowManager::instance().dragBy(id, delta); };
        return view;
    }

    QWidget *pill(const QString &id) const {
        auto it = m_pills.find(id);
        return it == m_pills.end() ? nullptr : it->second.data();
    }

    void relayout() {
        auto &m = FloatingWindowManager::instance();
        if (m_window) setGeometry(m_window->rect());
        const QSize area = size();
        QRegion mask;
        QStringList minimized;
        for (const QString &id : m.sortedIds()) {
            auto *w = m.find(id);
            auto *view = static_cast<FloatingWindowView *>(w->view.data());
            if (!view) continue;
            const QSize s(FloatingWindowManager::windowWidth(area.width()), FloatingWindowManager::windowHeight(area.height()));
            QPoint pos = w->position ? *w->position : FloatingWindowManager::firstPosition(area, s, w->ordinal);
            pos = FloatingWindowManager::clampPosition(pos, area, s);
            w->position = pos; // stays on screen when the application window shrinks
            view->place(QRect(pos, s));
            view->setVisible(!w->minimized);
            view->raise();
            if (w->minimized)
                minimized << id;
            else
                mask += view->geometry();
        }
        layoutDock(minimized, area);
        if (m_dock->isVisible()) mask += m_dock->geometry();
        setMask(mask.isEmpty() ? QRegion(0, 0, 1, 1) : mask);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_window) {
            if (event->type() == QEvent::Resize) relayout();
            // A screen added to the window later must not cover the floating windows.
            if (event->type() == QEvent::ChildAdded) {
                auto *child = static_cast<QChildEvent *>(event)->child();
                if (child != this)
                    QMetaObject::invokeMethod(
                        this, [this] { raiseAbove(); }, Qt::QueuedConnection);
            }
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            // A press anywhere on a window raises it.
            for (auto *w = static_cast<QWidget *>(watched); w && w != this; w = w->parentWidget()) {
                if (w->parentWidget() == this && w->objectName() == QLatin1String("floatingWindow")) {
                    FloatingWindowManager::instance().bringToFront(w->property("floatingId").toString());
                    break;
                }
            }
        }
        return false;
    }

private:
    void layoutDock(const QStringList &ids, const QSize &area) {
        auto &m = FloatingWindowManager::instance();
        // Keep the pills of windows still minimised; the others go once their events are done.
        for (auto it = m_pills.begin(); it != m_pills.end();) {
            if (!ids.contains(it->first) || !it->second) {
                if (it->second) {
                    it->second->hide();
                    it->second->deleteLater();
                }
                it = m_pills.erase(it);
            } else {
                ++it;
            }
        }
        if (ids.isEmpty()) {
            m_dock->hide();
            return;
        }
        QList<QWidget *> pills;
        for (const QString &id : ids) {
            QPointer<QWidget> &p = m_pills[id];
            if (!p) {
                const auto *w = m.find(id);
                p = new FloatingPill(id, w->icon, w->title, m_dock);
                p->show();
            }
            pills << p;
        }
        // Rows that wrap, aligned to the right, 8 apart, at most W - 24 wide.
        const int maxWidth = qMax(60, area.width() - 24);
        QList<QList<QWidget *>> rows{{}};
        int rowWidth = 0;
        for (QWidget *p : pills) {
            const int w = qMin(p->sizeHint().width(), maxWidth);
            if (!rows.last().isEmpty() && rowWidth + 8 + w > maxWidth) {
                rows.append(QList<QWidget *>());
                rowWidth = 0;
            }
            rowWidth += (rows.last().isEmpty() ? 0 : 8) + w;
            rows.last().append(p);
        }
        int dockWidth = 0;
        for (const auto &row : rows) {
            int w = 0;
            for (QWidget *p : row) w += qMin(p->sizeHint().width(), maxWidth) + (w ? 8 : 0);
            dockWidth = qMax(dockWidth, w);
        }
        const int dockHeight = int(rows.size()) * 40 + (int(rows.size()) - 1) * 8;
        int y = kPillShadow;
        for (const auto &row : rows) {
            int w = 0;
            for (QWidget *p : row) w += qMin(p->sizeHint().width(), maxWidth) + (w ? 8 : 0);
            int x = kPillShadow + dockWidth - w;
            for (QWidget *p : row) {
                const int pw = qMin(p->sizeHint().width(), maxWidth);
                p->setGeometry(x, y, pw, 40);
                x += pw + 8;
            }
            y += 48;
        }
        m_dock->setGeometry(area.width() - 12 - dockWidth - kPillShadow, area.height() - 12 - dockHeight - kPillShadow,
                            dockWidth + 2 * kPillShadow, dockHeight + 2 * kPillShadow);
        m_dock->show();
        m_dock->raise();
        m_dock->update();
    }

    QPointer<QWidget> m_window;
    FloatingDock *m_dock;
    std::map<QString, QPointer<QWidget>> m_pills;
};

// ---- the manager ----

FloatingWindowManager &FloatingWindowManager::instance() {
    static FloatingWindowManager manager;
    return manager;
}

int FloatingWindowManager::windowWidth(int W) { return qMin(qMax(qMin(W - 40, 780), 320), W); }

int FloatingWindowManager::windowHeight(int H) { return qBound(360, qRound(0.82 * H), qMax(H - 40, 360)); }

QPoint FloatingWindowManager::firstPosition(const QSize &area, const QSize &window, int openOrdinal) {
    const int b = (openOrdinal % kCascadeLength) * kCascadeStep;
    return {(area.width() - window.width()) / 2 + b, qRound((area.height() - window.height()) / 2.0 * 0.75) + b};
}

QPoint FloatingWindowManager::clampPosition(const QPoint &pos, const QSize &area, const QSize &window) {
    return {qBound(0, pos.x(), qMax(area.width() - window.width(), 0)),
            qBound(0, pos.y(), qMax(area.height() - window.height(), 0))};
}

FloatingWindowManager::WindowData *FloatingWindowManager::find(const QString &id) {
    for (auto &w : m_windows)
        if (w.id == id) return &w;
    return nullptr;
}
const FloatingWindowManager::WindowData *FloatingWindowManager::find(const QString &id) const {
    for (const auto &w : m_windows)
        if (w.id == id) return &w;
    return nullptr;
}

void FloatingWindowManager::bump() {
    ++m_changes;
    if (m_host) m_host->relayout();
    Q_EMIT changed(m_changes);
}

void FloatingWindowManager::ensureHost(QWidget *context) {
    if (m_host) return;
    QWidget *window = context ? context->window() : nullptr;
    if (!window) return;
    m_host = new FloatingHost(window);
}

void FloatingWindowManager::removeHost() {
    if (!m_host) return;
    FloatingHost *host = m_host;
    m_host = nullptr;
    host->hide();
    host->deleteLater();
}

void FloatingWindowManager::hostGone(FloatingHost *host) {
    // A host retired by removeHost() has no windows; only the current one takes them along.
    if (host != m_host.data()) return;
    // The application window is going away with everything in it.
    for (auto &w : m_windows) QObject::disconnect(w.contentGone);
    m_windows.clear();
    m_host = nullptr;
    ++m_changes;
}

void FloatingWindowManager::open(const ContentBuilder &builder, QWidget *context, const QString &icon, const QString &id,
                                 const QString &title, const QString &ownerId) {
    if (auto *w = find(id)) {
        w->minimized = false;
        w->stack = ++m_lastStack;
        bump();
        return;
    }
    ensureHost(context);
    if (!m_host) return; // no window to show it in
    QWidget *content = builder ? builder() : nullptr;
    WindowData w;
    w.id = id;
    w.title = title;
    w.icon = icon;
    w.ownerId = ownerId;
    w.stack = ++m_lastStack;
    w.ordinal = m_opened++;
    w.content = content;
    auto *view = m_host->addWindow(id, icon, title, content);
    w.view = view;
    if (content)
        // Content that goes away by itself takes its window with it.
        w.contentGone = connect(content, &QObject::destroyed, this, [this, id] { close(id); });
    view->show();
    m_windows.append(std::move(w));
    bump();
}

void FloatingWindowManager::openForSession(const ContentBuilder &builder, QWidget *context, const QString &icon,
                                           const QString &id, const QString &title, const QString &profileId,
                                           const std::shared_ptr<BaseSession> &session) {
    const bool existed = contains(id);
    open(builder, context, icon, id, title, QStringLiteral("db:") + profileId);
    if (existed || !session) return;
    WindowData *w = find(id);
    if (!w) return;
    w->sessionProfileId = profileId;
    w->session = session;
    watchSessions();
    checkSessions();
}

void FloatingWindowManager::watchSessions() {
    StoreRegistry *registry = StoreRegistry::current();
    if (!registry) return;
    auto *sessions = &registry->get<ActiveSessionProvider>();
    if (m_sessions == sessions) return;
    QObject::disconnect(m_sessionsChanged);
    m_sessions = sessions;
    m_sessionsChanged = connect(sessions, &Store::changed, this, &FloatingWindowManager::checkSessions);
}

void FloatingWindowManager::checkSessions() {
    auto *sessions = qobject_cast<ActiveSessionProvider *>(m_sessions.data());
    QStringList gone;
    for (auto &w : m_windows) {
        if (w.sessionProfileId.isEmpty()) continue;
        const std::shared_ptr<BaseSession> held = w.session.lock();
        const auto listed = sessions ? sessions->getByProfileId(w.sessionProfileId) : std::nullopt;
        if (held && listed && listed->session == held) {
            w.sessionListed = true;
            continue;
        }
        // A session the registry never listed belongs to its maker, who closes the window
        // with closeWindowsOwnedBy(); one that nobody holds any more is gone either way.
        if (!held || w.sessionListed) gone << w.id;
    }
    for (const QString &id : gone) close(id);
}

void FloatingWindowManager::discard(WindowData &w) {
    QObject::disconnect(w.contentGone);
    if (w.view) {
        w.view->hide();
        w.view->deleteLater(); // may be inside one of its own button handlers
    }
}

void FloatingWindowManager::close(const QString &id) {
    for (qsizetype i = m_windows.size() - 1; i >= 0; --i) {
        if (m_windows[i].id != id) continue;
        discard(m_windows[i]);
        m_windows.removeAt(i);
    }
    bump();
    if (m_windows.isEmpty()) removeHost();
}

int FloatingWindowManager::closeWindowsOwnedBy(const QString &ownerId) {
    if (ownerId.isEmpty()) return 0;
    QStringList ids;
    for (const auto &w : m_windows)
        if (w.ownerId == ownerId) ids << w.id;
    for (const QString &id : ids) close(id);
    return int(ids.size());
}

void FloatingWindowManager::closeAll() {
    const QStringList ids = windowIds();
    for (const QString &id : ids) close(id);
}

void FloatingWindowManager::minimize(const QString &id) {
    if (auto *w = find(id)) {
        w->minimized = true;
        bump();
    }
}

void FloatingWindowManager::restore(const QString &id) {
    if (auto *w = find(id)) {
        w->minimized = false;
        w->stack = ++m_lastStack;
        bump();
    }
}

bool FloatingWindowManager::isTop(const QString &id) const {
    const auto *w = find(id);
    if (!w) return false;
    int top = 0;
    for (const auto &o : m_windows) top = qMax(top, o.stack);
    return w->stack == top;
}

void FloatingWindowManager::bringToFront(const QString &id) {
    auto *w = find(id);
    if (!w || isTop(id)) return;
    w->stack = ++m_lastStack;
    bump();
}

void FloatingWindowManager::dragBy(const QString &id, const QPoint &delta) {
    auto *w = find(id);
    if (!w) return;
    w->position = w->position.value_or(QPoint(0, 0)) + delta;
    bump(); // the layout clamps it back into the window
}

bool FloatingWindowManager::contains(const QString &id) const { return find(id) != nullptr; }

QStringList FloatingWindowManager::windowIds() const {
    QStringList ids;
    for (const auto &w : m_windows) ids << w.id;
    return ids;
}

QStringList FloatingWindowManager::sortedIds() const {
    QList<const WindowData *> sorted;
    for (const auto &w : m_windows) sorted << &w;
    std::stable_sort(sorted.begin(), sorted.end(), [](auto *a, auto *b) { return a->stack < b->stack; });
    QStringList ids;
    for (const auto *w : sorted) ids << w->id;
    return ids;
}

bool FloatingWindowManager::isMinimized(const QString &id) const {
    const auto *w = find(id);
    return w && w->minimized;
}
int FloatingWindowManager::stackOf(const QString &id) const {
    const auto *w = find(id);
    return w ? w->stack : -1;
}
int FloatingWindowManager::openOrdinal(const QString &id) const {
    const auto *w = find(id);
    return w ? w->ordinal : -1;
}
QString FloatingWindowManager::title(const QString &id) const {
    const auto *w = find(id);
    return w ? w->title : QString();
}
QString FloatingWindowManager::ownerOf(const QString &id) const {
    const auto *w = find(id);
    return w ? w->ownerId : QString();
}
std::optional<QPoint> FloatingWindowManager::position(const QString &id) const {
    const auto *w = find(id);
    return w ? w->position : std::nullopt;
}
QSize FloatingWindowManager::windowSize(const QString &id) const {
    const auto *w = find(id);
    if (!w || !w->view) return {};
    return static_cast<FloatingWindowView *>(w->view.data())->panelRect().size();
}
QWidget *FloatingWindowManager::content(const QString &id) const {
    const auto *w = find(id);
    return w ? w->content.data() : nullptr;
}
QWidget *FloatingWindowManager::windowView(const QString &id) const {
    const auto *w = find(id);
    return w ? w->view.data() : nullptr;
}
QWidget *FloatingWindowManager::pill(const QString &id) const { return m_host ? m_host->pill(id) : nullptr; }
QWidget *FloatingWindowManager::host() const { return m_host.data(); }
