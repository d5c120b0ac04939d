#include "presentation/widgets/coach_mark_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/widgets/kit/label.h"

namespace {
QPointer<CoachMarkView> g_active;

// A soft shadow around a rounded rectangle: layers that grow outwards, each faint, so the
// sum is strongest at the edge and fades over `blur`.
void paintSoftShadow(QPainter &p, const QRectF &rect, qreal radius, const QColor &color, qreal blur, qreal spread,
                     QPointF offset) {
    constexpr int layers = 12;
    p.save();
    p.setPen(Qt::NoPen);
    const QRectF base = rect.translated(offset).adjusted(-spread, -spread, spread, spread);
    for (int i = layers; i >= 1; --i) {
        const qreal grow = blur * i / layers;
        p.setBrush(AppTheme::withAlpha(color, color.alphaF() / layers));
        p.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    p.restore();
}

// The accent-tinted rounded square holding the step's icon.
class IconBox : public QWidget {
public:
    explicit IconBox(QWidget *parent) : QWidget(parent) { setFixedSize(34, 34); }
    QString icon;
    QColor accent;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::withAlpha(accent, 0.35), 1));
        p.setBrush(AppTheme::withAlpha(accent, 0.18));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        MaterialIcons::paint(p, QRectF(8, 8, 18, 18), icon, accent);
    }
};

// The step dots: the current one 18 wide in the accent, the others small and faint.
class StepDots : public QWidget {
public:
    explicit StepDots(QWidget *parent) : QWidget(parent) { setFixedHeight(6); }
    int count = 0, current = 0, previous = 0;
    qreal progress = 1; // of the 220 ms change
    QColor accent;
    void sync() {
        setFixedWidth(qMax(0, 18 + (count - 1) * 6 + (count - 1) * 5));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        qreal x = 0;
        for (int i = 0; i < count; ++i) {
            const qreal from = i == previous ? 1 : 0, to = i == current ? 1 : 0;
            const qreal k = from + (to - from) * progress;
            const qreal w = 6 + 12 * k;
            const QColor idle(255, 255, 255, 51);
            const QColor c(
                qRound(idle.red() + (accent.red() - idle.red()) * k), qRound(idle.green() + (accent.green() - idle.green()) * k),
                qRound(idle.blue() + (accent.blue() - idle.blue()) * k), qRound(idle.alpha() + (255 - idle.alpha()) * k));
            p.setBrush(c);
            p.drawRoundedRect(QRectF(x, 0, w, 6), 3, 3);
            x += w + 5;
        }
    }
};

// The explanation card of the current step.
class TooltipCard : public QWidget {
public:
    explicit TooltipCard(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("coachCard"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(16, 16, 16, 14);
        col->setSpacing(10);
        auto *header = new QHBoxLayout;
        header->setSpacing(10);
        iconBox = new IconBox(this);
        header->addWidget(iconBox);
        title = new QLabel(this);
        title->setObjectName(QStringLiteral("coachTitle"));
        title->setWordWrap(true);
        title->setFont(Kit::bodyFont(16, QFont::ExtraBold, 0.2));
        title->setStyleSheet(QStringLiteral("color: white;"));
        header->addWidget(title, 1);
        counter = new QLabel(this);
        counter->setObjectName(QStringLiteral("coachCounter"));
        counter->setFont(Kit::bodyFont(10, QFont::Bold));
        header->addWidget(counter, 0, Qt::AlignTop);
        col->addLayout(header);
        description = new QLabel(this);
        description->setObjectName(QStringLiteral("coachDescription"));
        description->setWordWrap(true);
        description->setTextFormat(Qt::RichText);
        description->setFont(Kit::bodyFont(13, QFont::Normal));
        description->setStyleSheet(QStringLiteral("color: rgba(255,255,255,191);"));
        col->addWidget(description);
        auto *footer = new QHBoxLayout;
        dots = new StepDots(this);
        footer->addWidget(dots, 0, Qt::AlignVCenter);
        footer->addStretch();
        button = new QPushButton(this);
        button->setObjectName(QStringLiteral("coachNext"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Kit::bodyFont(13, QFont::Bold));
        button->setLayoutDirection(Qt::RightToLeft); // icon after the text
        button->setIconSize(QSize(16, 16));
        footer->addWidget(button);
        col->addLayout(footer);
    }

    void setStep(const CoachMarkStep &step, int k, int n) {
        accent = step.accent.isValid() ? step.accent : QColor("#6366F1");
        iconBox->icon = step.icon;
        iconBox->accent = accent;
        iconBox->update();
        title->setText(step.title);
        description->setText(QStringLiteral("<div style=\"line-height:150%;\">%1</div>").arg(step.description.toHtmlEscaped()));
        counter->setText(QStringLiteral("%1/%2").arg(k).arg(n));
        counter->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                              " padding: 2px 7px;")
                                   .arg(AppTheme::css(accent), AppTheme::css(AppTheme::withAlpha(accent, 0.15)),
                                        AppTheme::css(AppTheme::withAlpha(accent, 0.35))));
        const bool last = k == n;
        button->setText(last ? QStringLiteral("Selesai") : QStringLiteral("Lanjut"));
        button->setIcon(MaterialIcons::icon(last ? QStringLiteral("check") : QStringLiteral("arrow_forward"), Qt::white, 16));
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                             " padding: 8px 14px; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(AppTheme::css(accent), AppTheme::css(accent.lighter(112))));
        dots->count = n;
        dots->accent = accent;
        dots->sync();
        update();
    }

    IconBox *iconBox;
    QLabel *title;
    QLabel *counter;
    QLabel *description;
    StepDots *dots;
    QPushButton *button;
    QColor accent;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::withAlpha(accent, 0.45), 1.5));
        p.setBrush(QColor("#13131F"));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 18, 18);
    }
};

// Runs `then` once `widget` has been shown the first time (at once when it is shown now).
void whenFirstShown(QWidget *widget, std::function<void()> then) {
    if (widget->isVisible()) {
        then();
        return;
    }
    class ShowWatcher : public QObject {
    public:
        ShowWatcher(QWidget *w, std::function<void()> f) : QObject(w), m_then(std::move(f)) { w->installEventFilter(this); }
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Show) {
                watched->removeEventFilter(this);
                auto then = std::move(m_then);
                deleteLater();
                then();
            }
            return false;
        }

    private:
        std::function<void()> m_then;
    };
    new ShowWatcher(widget, std::move(then));
}

struct TutorialMeta {
    TutorialId id;
    const char *name;
    int delayMs;
};
constexpr TutorialMeta kTutorials[] = {
    {TutorialId::home, "home", 650},     {TutorialId::dbList, "dbList", 450}, {TutorialId::sshList, "sshList", 450},
    {TutorialId::sftp, "sftp", 500},     {TutorialId::rest, "rest", 500},     {TutorialId::addConnection, "addConnection", 400},
    {TutorialId::addSsh, "addSsh", 400},
};
const TutorialMeta &meta(TutorialId id) { return kTutorials[int(id)]; }
} // namespace

// ---- flags ----

QList<TutorialId> allTutorialIds() {
    QList<TutorialId> ids;
    for (const auto &m : kTutorials) ids << m.id;
    return ids;
}
QString tutorialIdName(TutorialId id) { return QString::fromLatin1(meta(id).name); }
QString tutorialPrefKey(TutorialId id) { return QStringLiteral("tutorial_") + tutorialIdName(id) + QStringLiteral("_done_v1"); }
int tutorialDelayMs(TutorialId id) { return meta(id).delayMs; }

QFuture<bool> isTutorialDone(TutorialId id) { return async::ready(Preferences::instance().getBool(tutorialPrefKey(id), false)); }
QFuture<void> markTutorialDone(TutorialId id) {
    Preferences::instance().setBool(tutorialPrefKey(id), true);
    return async::ready();
}
QFuture<void> resetTutorial(TutorialId id) {
    Preferences::instance().remove(tutorialPrefKey(id));
    return async::ready();
}
QFuture<bool> isHomeTutorialDone() { return isTutorialDone(TutorialId::home); }
QFuture<void> markHomeTutorialDone() { return markTutorialDone(TutorialId::home); }

// ---- keys ----

void TutorialKey::attach(QWidget *widget) {
    if (m_widget && m_widget != widget) m_widget->setProperty("tutorialKey", QVariant());
    m_widget = widget;
    if (widget) widget->setProperty("tutorialKey", m_label);
}

void TutorialKey::detach(QWidget *widget) {
    if (widget && widget != m_widget) return;
    if (m_widget) m_widget->setProperty("tutorialKey", QVariant());
    m_widget = nullptr;
}

QWidget *TutorialKey::find(QWidget *window) const {
    if (m_widget) return m_widget;
    if (!window) return nullptr;
    const auto all = window->findChildren<QWidget *>();
    for (QWidget *w : all)
        if (w->property("tutorialKey").toString() == m_label) return w;
    return nullptr;
}

#define WF_TUTORIAL_KEY(name, label)                                                                                             \
    TutorialKey &TutorialKeys::name() {                                                                                          \
        static TutorialKey key(QStringLiteral(label));                                                                           \
        return key;                                                                                                              \
    }
WF_TUTORIAL_KEY(primaryTools, "tutorial_primary_tools")
WF_TUTORIAL_KEY(vibeCoding, "tutorial_vibe_coding")
WF_TUTORIAL_KEY(moreTools, "tutorial_more_tools")
WF_TUTORIAL_KEY(bottomNav, "tutorial_bottom_nav")
WF_TUTORIAL_KEY(addConnEngine, "tutorial_add_conn_engine")
WF_TUTORIAL_KEY(addConnAlias, "tutorial_add_conn_alias")
WF_TUTORIAL_KEY(addConnActions, "tutorial_add_conn_actions")
WF_TUTORIAL_KEY(dbSearchBar, "tutorial_db_search")
WF_TUTORIAL_KEY(dbFilters, "tutorial_db_filters")
WF_TUTORIAL_KEY(dbFab, "tutorial_db_fab")
WF_TUTORIAL_KEY(sshSearchBar, "tutorial_ssh_search")
WF_TUTORIAL_KEY(sshFab, "tutorial_ssh_fab")
WF_TUTORIAL_KEY(addSshAlias, "tutorial_add_ssh_alias")
WF_TUTORIAL_KEY(addSshHost, "tutorial_add_ssh_host")
WF_TUTORIAL_KEY(addSshAuth, "tutorial_add_ssh_auth")
WF_TUTORIAL_KEY(addSshSave, "tutorial_add_ssh_save")
WF_TUTORIAL_KEY(restUrlBar, "tutorial_rest_url")
WF_TUTORIAL_KEY(restSendBtn, "tutorial_rest_send")
WF_TUTORIAL_KEY(restResponse, "tutorial_rest_response")
WF_TUTORIAL_KEY(sftpLocalPanel, "tutorial_sftp_local")
WF_TUTORIAL_KEY(sftpRemotePanel, "tutorial_sftp_remote")
WF_TUTORIAL_KEY(sftpQueue, "tutorial_sftp_queue")
#undef WF_TUTORIAL_KEY

QList<TutorialKey *> TutorialKeys::all() {
    return {&primaryTools(),   &vibeCoding(),     &moreTools(),       &bottomNav(),  &addConnEngine(), &addConnAlias(),
            &addConnActions(), &dbSearchBar(),    &dbFilters(),       &dbFab(),      &sshSearchBar(),  &sshFab(),
            &addSshAlias(),    &addSshHost(),     &addSshAuth(),      &addSshSave(), &restUrlBar(),    &restSendBtn(),
            &restResponse(),   &sftpLocalPanel(), &sftpRemotePanel(), &sftpQueue()};
}

// ---- the seven tutorials ----

QList<CoachMarkStep> tutorialSteps(TutorialId id) {
    auto s = [](const char *key) { return AppStrings::of(QString::fromLatin1(key)); };
    switch (id) {
    case TutorialId::home:
        return {
            {&TutorialKeys::primaryTools(), QStringLiteral("Mulai dari Connection"),
             QStringLiteral("Tap salah satu tool di sini untuk membuat koneksi pertama — Database (MySQL/PostgreSQL/Mongo), "
                            "SSH terminal, atau REST API."),
             QStringLiteral("storage_rounded"), QColor("#10B981")},
            {&TutorialKeys::vibeCoding(), QStringLiteral("Vibe Coding"),
             QStringLiteral("AI assistant, code editor, snippet manager, quick commands, dan log viewer — semua untuk "
                            "mempercepat workflow ngoding."),
             QStringLiteral("auto_awesome_rounded"), QColor("#8B5CF6")},
            {&TutorialKeys::moreTools(), QStringLiteral("Tool lainnya"),
             QStringLiteral("Klik \"More Tools\" untuk membuka SFTP, GraphQL, WebSocket, cron builder, color picker, dan "
                            "puluhan utilitas lain."),
             QStringLiteral("apps_rounded"), QColor("#F59E0B")},
            {&TutorialKeys::bottomNav(), QStringLiteral("5 Tab Utama"),
             QStringLiteral("Gunakan bottom nav untuk pindah cepat antara Home, DB Client, SSH Terminal, REST Client, dan "
                            "Settings."),
             QStringLiteral("swap_horiz_rounded"), QColor("#6366F1")},
        };
    case TutorialId::dbList:
        return {
            {&TutorialKeys::dbFab(), s("connlist_coach_add_title"), s("connlist_coach_add_desc"), QStringLiteral("add_rounded"),
             QColor("#10B981")},
            {&TutorialKeys::dbSearchBar(), s("connlist_coach_search_title"), s("connlist_coach_search_desc"),
             QStringLiteral("search_rounded"), QColor("#3B82F6")},
            {&TutorialKeys::dbFilters(), QStringLiteral("Filter by Engine"), s("connlist_coach_filter_desc"),
             QStringLiteral("filter_alt_rounded"), QColor("#8B5CF6")},
        };
    case TutorialId::sshList:
        return {
            {&TutorialKeys::sshFab(), s("ssh_tour_add_title"), s("ssh_tour_add_desc"), QStringLiteral("add_rounded"),
             QColor("#F59E0B")},
            {&TutorialKeys::sshSearchBar(), s("ssh_tour_search_title"), s("ssh_tour_search_desc"),
             QStringLiteral("search_rounded"), QColor("#6366F1")},
        };
    case TutorialId::sftp:
        return {
            {&TutorialKeys::sftpLocalPanel(), s("sftp_coach_left_title"), s("sftp_coach_left_desc"),
             QStringLiteral("folder_rounded"), QColor("#10B981")},
            {&TutorialKeys::sftpRemotePanel(), s("sftp_coach_right_title"), s("sftp_coach_right_desc"),
             QStringLiteral("compare_arrows_rounded"), QColor("#0EA5E9")},
        };
    case TutorialId::rest:
        return {
            {&TutorialKeys::restUrlBar(), QStringLiteral("Method + URL"), s("rest_tour_url_desc"), QStringLiteral("link_rounded"),
             QColor("#F59E0B")},
            {&TutorialKeys::restSendBtn(), s("rest_tour_send_title"), s("rest_tour_send_desc"), QStringLiteral("send_rounded"),
             QColor("#6366F1")},
            {&TutorialKeys::restResponse(), s("rest_tour_response_title"), s("rest_tour_response_desc"),
             QStringLiteral("code_rounded"), QColor("#10B981")},
        };
    case TutorialId::addConnection:
        return {
            {&TutorialKeys::addConnEngine(), s("addconn_coach_engine_title"), s("addconn_coach_engine_desc"),
             QStringLiteral("dns_rounded"), QColor("#10B981")},
            {&TutorialKeys::addConnAlias(), s("addconn_coach_alias_title"), s("addconn_coach_alias_desc"),
             QStringLiteral("label_rounded"), QColor("#3B82F6")},
            {&TutorialKeys::addConnActions(), s("addconn_coach_test_title"), s("addconn_coach_test_desc"),
             QStringLiteral("bolt_rounded"), QColor("#F59E0B")},
        };
    case TutorialId::addSsh:
        return {
            {&TutorialKeys::addSshAlias(), s("addssh_coach1_title"), s("addssh_coach1_desc"),
             QStringLiteral("label_outline_rounded"), QColor("#F59E0B")},
            {&TutorialKeys::addSshHost(), s("addssh_coach2_title"), s("addssh_coach2_desc"), QStringLiteral("dns_outlined"),
             QColor("#6366F1")},
            {&TutorialKeys::addSshAuth(), s("addssh_coach3_title"), s("addssh_coach3_desc"),
             QStringLiteral("lock_outline_rounded"), QColor("#10B981")},
            {&TutorialKeys::addSshSave(), s("addssh_coach4_title"), s("addssh_coach4_desc"), QStringLiteral("save_rounded"),
             QColor("#EF4444")},
        };
    }
    return {};
}

// ---- scrolling ----

namespace {
// Scrolls the areas one after the other, innermost first: an outer area scrolls to where the
// inner one left the target. The animations keep the job alive; it ends with its context.
struct ScrollJob : std::enable_shared_from_this<ScrollJob> {
    QList<QPointer<QScrollArea>> areas;
    QPointer<QWidget> target;
    double alignment = 0;
    int durationMs = 0;
    QObject *context = nullptr;
    std::function<void()> done;

    void run(int i) {
        if (i >= areas.size() || !target) {
            if (auto finish = std::exchange(done, nullptr)) finish();
            return;
        }
        QScrollArea *area = areas[i];
        if (!area) return run(i + 1);
        const QPoint at = target->mapTo(area->widget(), QPoint(0, 0));
        const QSize view = area->viewport()->size();
        auto wanted = [this](QScrollBar *bar, int start, int extent, int visible) {
            const int v = qRound(start - alignment * (visible - extent));
            return qBound(bar->minimum(), v, bar->maximum());
        };
        QPointer<QScrollBar> vbar = area->verticalScrollBar(), hbar = area->horizontalScrollBar();
        const int v0 = vbar->value(), h0 = hbar->value();
        const int v1 = wanted(vbar, at.y(), target->height(), view.height());
        const int h1 = wanted(hbar, at.x(), target->width(), view.width());
        if (v0 == v1 && h0 == h1) return run(i + 1);
        auto *anim = new QVariantAnimation(context);
        anim->setDuration(durationMs);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setEasingCurve(QEasingCurve::InOutCubic);
        QObject::connect(anim, &QVariantAnimation::valueChanged, anim, [=](const QVariant &value) {
            const qreal k = value.toReal();
            if (vbar) vbar->setValue(qRound(v0 + (v1 - v0) * k));
            if (hbar) hbar->setValue(qRound(h0 + (h1 - h0) * k));
        });
        QObject::connect(anim, &QVariantAnimation::finished, anim, [self = shared_from_this(), i] { self->run(i + 1); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
};
} // namespace

void scrollWidgetIntoView(QWidget *target, double alignment, int durationMs, QObject *context, std::function<void()> done) {
    auto job = std::make_shared<ScrollJob>();
    for (QWidget *p = target ? target->parentWidget() : nullptr; p; p = p->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(p);
        if (area && area->widget() && area->widget()->isAncestorOf(target)) job->areas << area;
    }
    job->target = target;
    job->alignment = alignment;
    job->durationMs = durationMs;
    job->context = context;
    job->done = std::move(done);
    job->run(0);
}

// ---- the overlay ----

QRect CoachMarkOverlay::cardGeometry(const QSize &window, const std::optional<QRect> &target, int cardHeight,
                                     const QMargins &safe) {
    const int width = qMax(0, qMin(window.width() - 32, 420));
    const int x = (window.width() - width) / 2;
    const int H = window.height();
    const double c = target ? target->top() + target->height() / 2.0 : H / 2.0;
    const int above = target ? target->top() - 18 - cardHeight : H - safe.bottom() - 100 - cardHeight;
    const int below = target ? target->top() + target->height() + 18 : safe.top() + 100;
    // The card stays inside the window: the preferred side, else the other one, else as close
    // to the target as the window allows.
    const int top = safe.top() + kCardMargin, bottom = H - safe.bottom() - kCardMargin;
    const auto fits = [&](int y) { return y >= top && y + cardHeight <= bottom; };
    const bool preferAbove = c > 0.55 * H;
    int y = preferAbove ? above : below;
    if (!fits(y) && fits(preferAbove ? below : above)) y = preferAbove ? below : above;
    if (!fits(y)) y = qMax(top, qMin(y, bottom - cardHeight));
    return QRect(x, y, width, cardHeight);
}

CoachMarkView *CoachMarkOverlay::active() { return g_active; }

void CoachMarkOverlay::show(QWidget *context, QList<CoachMarkStep> steps, std::function<void()> onFinish,
                            std::function<void()> onSkip) {
    if (g_active) {
        if (g_active->isShown()) return;
        // One whose screen is hidden gives way to the screen now shown; it runs again later.
        g_active->abandon();
    }
    if (steps.isEmpty()) {
        if (onFinish) onFinish();
        return;
    }
    if (!context || !context->window()) return;
    g_active = new CoachMarkView(
        context->window(), std::move(steps),
        [onFinish, onSkip](bool skipped) {
            if (skipped) {
                if (onSkip) onSkip();
            } else if (onFinish) {
                onFinish();
            }
        },
        context);
}

void CoachMarkOverlay::startWhenReady(QWidget *screen, TutorialId id) {
    startWhenReady(screen, id, tutorialDelayMs(id), [id] { return tutorialSteps(id); });
}

void CoachMarkOverlay::startWhenReady(QWidget *screen, TutorialId id, int delayMs, StepsBuilder buildSteps) {
    if (!screen) return;
    // One request per screen and tutorial, however often the screen asks.
    const QByteArray asked = "coachMarkAsked_" + tutorialIdName(id).toLatin1();
    if (screen->property(asked.constData()).toBool()) return;
    screen->setProperty(asked.constData(), true);
    QPointer<QWidget> s(screen);
    whenFirstShown(screen, [s, id, delayMs, buildSteps = std::move(buildSteps)] {
        if (!s) return;
        // Zero delay: after the frame that showed the screen.
        QTimer::singleShot(0, s, [s, id, delayMs, buildSteps] {
            if (!s->isVisible()) return;
            isTutorialDone(id).then(s, [s, id, delayMs, buildSteps](bool done) {
                if (done) return;
                QTimer::singleShot(qMax(0, delayMs), s, [s, id, buildSteps] {
                    if (!s->isVisible()) return;
                    auto mark = [id] { markTutorialDone(id); };
                    CoachMarkOverlay::show(s, buildSteps ? buildSteps() : tutorialSteps(id), mark, mark);
                });
            });
        });
    });
}

CoachMarkView::CoachMarkView(QWidget *window, QList<CoachMarkStep> steps, std::function<void(bool)> onEnd, QWidget *screen)
    : QWidget(window), m_window(window), m_screen(screen ? screen : window), m_steps(std::move(steps)),
      m_onEnd(std::move(onEnd)) {
    setObjectName(QStringLiteral("coachMarkOverlay"));
    // Taps outside the card and the skip button reach the screen underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window->rect());

    auto *card = new TooltipCard(window);
    card->setGraphicsEffect(new QGraphicsOpacityEffect(card));
    connect(card->button, &QPushButton::clicked, this, &CoachMarkView::next);
    m_card = card;

    auto *skip = new QPushButton(QStringLiteral("Lewati Tutorial"), window);
    skip->setObjectName(QStringLiteral("coachSkip"));
    skip->setCursor(Qt::PointingHandCursor);
    skip->setIcon(MaterialIcons::icon(QStringLiteral("close_rounded"), QColor(255, 255, 255, 179), 14));
    skip->setIconSize(QSize(14, 14));
    skip->setFont(Kit::bodyFont(12, QFont::Medium));
    skip->setStyleSheet(QStringLiteral("QPushButton { color: rgba(255,255,255,179); background: rgba(0,0,0,89);"
                                       " border: none; border-radius: 15px; padding: 0 12px; min-height: 30px; }"
                                       "QPushButton:hover { color: white; }"));
    skip->setGraphicsEffect(new QGraphicsOpacityEffect(skip));
    connect(skip, &QPushButton::clicked, this, &CoachMarkView::skip);
    m_skip = skip;

    setOpacity(0);
    window->installEventFilter(this);
    // Escape ends the tour as the skip button does, wherever the window's focus is.
    qApp->installEventFilter(this);
    if (m_screen != m_window) {
        m_screen->installEventFilter(this);
        connect(m_screen, &QObject::destroyed, this, &CoachMarkView::abandon);
    }
    m_clock.start();
    m_ticker.setInterval(16);
    connect(&m_ticker, &QTimer::timeout, this, &CoachMarkView::tick);
    showStep();
    QWidget::show();
    card->show();
    skip->show();
    raiseAll();
    m_ticker.start();
    followScreen();
    // After the first frame: bring the first target into view, then fade in.
    QTimer::singleShot(0, this, &CoachMarkView::start);
}

CoachMarkView::~CoachMarkView() {
    qApp->removeEventFilter(this);
    if (m_window) m_window->removeEventFilter(this);
    if (m_screen) m_screen->removeEventFilter(this);
    delete m_card.data();
    delete m_skip.data();
}

QWidget *CoachMarkView::skipButton() const { return m_skip; }

void CoachMarkView::raiseAll() {
    raise();
    if (m_card) m_card->raise();
    if (m_skip) m_skip->raise();
}

void CoachMarkView::start() {
    m_busy = true;
    scrollToCurrent([this] { fadeTo(1.0, [this] { m_busy = false; }); });
}

std::optional<QRect> CoachMarkView::targetRect() const {
    if (!m_window || m_index >= m_steps.size()) return std::nullopt;
    const TutorialKey *key = m_steps[m_index].target;
    QWidget *w = key ? key->find(m_window) : nullptr;
    if (!w || w->window() != m_window || !w->isVisible() || w->size().isEmpty()) return std::nullopt;
    return QRect(w->mapTo(m_window, QPoint(0, 0)), w->size());
}

qreal CoachMarkView::pulse() const {
    // 1400 ms up, 1400 ms down, without end.
    const qreal phase = std::fmod(qreal(m_clock.elapsed()), 2800.0) / 1400.0;
    return phase <= 1 ? phase : 2 - phase;
}

void CoachMarkView::showStep() {
    auto *card = static_cast<TooltipCard *>(m_card.data());
    if (!card) return;
    card->dots->previous = card->dots->current;
    card->dots->current = m_index;
    card->dots->progress = 0;
    m_dotsChangedAt = m_clock.elapsed();
    card->setStep(m_steps[m_index], m_index + 1, int(m_steps.size()));
    relayout();
}

void CoachMarkView::relayout() {
    if (!m_window) return;
    setGeometry(m_window->rect());
    m_lastTarget = targetRect();
    if (m_card) {
        const int width = qMax(0, qMin(m_window->width() - 32, 420));
        int h = m_card->hasHeightForWidth() ? m_card->heightForWidth(width) : -1;
        if (h <= 0) h = m_card->sizeHint().height();
        m_card->setGeometry(CoachMarkOverlay::cardGeometry(m_window->size(), m_lastTarget, h));
    }
    if (m_skip) {
        const QSize s = m_skip->sizeHint();
        m_skip->setGeometry(m_window->width() - 12 - s.width(), 8, s.width(), s.height());
    }
    update();
}

void CoachMarkView::tick() {
    if (targetRect() != m_lastTarget || (m_window && m_window->rect() != geometry())) relayout();
    if (auto *card = static_cast<TooltipCard *>(m_card.data()); card && card->dots->progress < 1) {
        card->dots->progress = qMin(1.0, (m_clock.elapsed() - m_dotsChangedAt) / 220.0);
        card->dots->update();
    }
    update();
}

void CoachMarkView::scrollToCurrent(std::function<void()> then) {
    QWidget *target = nullptr;
    if (m_index < m_steps.size() && m_steps[m_index].target) target = m_steps[m_index].target->find(m_window);
    if (!target) {
        if (then) then();
        return;
    }
    scrollWidgetIntoView(target, CoachMarkOverlay::kScrollAlignment, CoachMarkOverlay::kScrollMs, this,
                         [this, then = std::move(then)] {
                             relayout(); // the hole follows the element to its new place
                             if (then) then();
                         });
}

void CoachMarkView::setOpacity(qreal opacity) {
    m_opacity = opacity;
    for (QWidget *w : {m_card.data(), m_skip.data()})
        if (w)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect())) effect->setOpacity(opacity);
    update();
}

void CoachMarkView::fadeTo(qreal opacity, std::function<void()> then) {
    auto *anim = new QVariantAnimation(this);
    anim->setDuration(CoachMarkOverlay::kFadeMs);
    anim->setStartValue(m_opacity);
    anim->setEndValue(opacity);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOpacity(v.toReal()); });
    if (then) connect(anim, &QVariantAnimation::finished, this, std::move(then));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void CoachMarkView::next() {
    // One change at a time: a second tap while the card fades would skip a step or end twice.
    if (m_busy || m_ending) return;
    m_busy = true;
    if (m_index + 1 >= m_steps.size()) {
        m_ending = true;
        fadeTo(0.0, [this] { end(false); });
        return;
    }
    fadeTo(0.0, [this] {
        if (m_ending) return;
        ++m_index;
        showStep();
        scrollToCurrent([this] {
            if (m_ending) return;
            fadeTo(1.0, [this] { m_busy = false; });
        });
    });
}

void CoachMarkView::skip() {
    if (m_ending) return;
    m_ending = true;
    fadeTo(0.0, [this] { end(true); });
}

void CoachMarkView::end(bool skipped) {
    m_ticker.stop();
    hide();
    if (m_card) m_card->hide();
    if (m_skip) m_skip->hide();
    if (g_active == this) g_active = nullptr;
    auto onEnd = std::move(m_onEnd);
    deleteLater();
    if (onEnd) onEnd(skipped);
}

void CoachMarkView::followScreen() {
    const bool shown = !m_ending && m_screen && m_screen->isVisible();
    if (shown == m_shown) return;
    m_shown = shown;
    // Hidden, the card and the skip button no longer sit over the screen now in front.
    for (QWidget *w : {static_cast<QWidget *>(this), m_card.data(), m_skip.data()})
        if (w) w->setVisible(shown);
    if (shown) {
        relayout();
        raiseAll();
        m_ticker.start();
    } else {
        m_ticker.stop();
    }
}

void CoachMarkView::abandon() {
    if (m_ending) return; // the user's finish or skip completes as chosen
    m_ending = true;
    m_onEnd = nullptr; // gone before the user finished or skipped: no flag, it runs again later
    m_ticker.stop();
    for (QWidget *w : {static_cast<QWidget *>(this), m_card.data(), m_skip.data()})
        if (w) w->hide();
    if (g_active == this) g_active = nullptr;
    deleteLater();
}

bool CoachMarkView::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_window &&
        watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window && !m_ending && isShown()) {
        skip();
        return true;
    }
    if (watched == m_screen && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) followScreen();
    if (watched == m_window) {
        if (event->type() == QEvent::Resize) relayout();
        // Whatever is added to the window later still stays below the tutorial.
        if (event->type() == QEvent::ChildAdded) QTimer::singleShot(0, this, &CoachMarkView::raiseAll);
    }
    return QWidget::eventFilter(watched, event);
}

void CoachMarkView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const QColor accent =
        m_index < m_steps.size() && m_steps[m_index].accent.isValid() ? m_steps[m_index].accent : QColor("#6366F1");
    QPainterPath dim;
    dim.addRect(rect());
    if (m_lastTarget) {
        const QRectF hole = QRectF(*m_lastTarget).adjusted(-10, -10, 10, 10);
        dim.addRoundedRect(hole, 18, 18); // odd-even fill cuts it out
        p.fillPath(dim, QColor(0, 0, 0, qRound(0.78 * 255)));
        const qreal t = pulse();
        const qreal grow = 3 + 6 * t;
        const qreal radius = 20 + 4 * t;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(AppTheme::withAlpha(accent, 0.55 - 0.25 * t), 2 + 4 * t));
        p.drawRoundedRect(hole.adjusted(-grow, -grow, grow, grow), radius, radius);
        p.setPen(QPen(accent, 1.8));
        p.drawRoundedRect(hole, 18, 18);
    } else {
        p.fillPath(dim, QColor(0, 0, 0, qRound(0.78 * 255)));
    }
    if (m_card && m_card->isVisible()) {
        const QRectF card = m_card->geometry();
        paintSoftShadow(p, card, 18, QColor(0, 0, 0, qRound(0.6 * 255)), 14, 0, QPointF(0, 6));
        paintSoftShadow(p, card, 18, AppTheme::withAlpha(accent, 0.22), 28, 1, QPointF(0, 10));
    }
}
