#pragma once
// Coach-mark tutorials: the window is darkened except for a rounded hole around one screen
// element, a pulsing ring marks it and a card explains it, one step at a time. Each tutorial
// runs once; finishing and skipping both set its done flag in the preference store.
//
// A screen that runs a tutorial does two things:
//   1. marks the elements its steps point at, once each is built:
//        TutorialKeys::dbFab().attach(addButton);
//   2. in its constructor, asks for the tutorial:
//        CoachMarkOverlay::startWhenReady(this, TutorialId::dbList);
//      or, with its own delay and steps (texts are read when the tutorial starts):
//        CoachMarkOverlay::startWhenReady(this, TutorialId::dbList, 450, [] { return tutorialSteps(TutorialId::dbList); });
// That is the whole road: after the screen's first frame, when the done flag is missing, it
// waits the delay; if the screen is still shown then, the tutorial starts, and finishing or
// skipping sets the flag. A screen that is hidden meanwhile starts nothing (the tutorial runs
// at a later visit of a new screen instance).
// A running tutorial belongs to the screen that started it: while that screen is hidden (another
// tab in front, a page over it) the overlay is hidden too and resumes at the same step when the
// screen shows again; when the screen is destroyed, or another screen's tutorial starts
// meanwhile, it ends without setting its flag.
#include <QColor>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

enum class TutorialId { home, dbList, sshList, sftp, rest, addConnection, addSsh };

QList<TutorialId> allTutorialIds();
// The value's name with its case kept ("dbList").
QString tutorialIdName(TutorialId id);
// "tutorial_" + name + "_done_v1".
QString tutorialPrefKey(TutorialId id);
// How long a screen waits after its first frame before its tutorial starts.
int tutorialDelayMs(TutorialId id);

QFuture<bool> isTutorialDone(TutorialId id);
QFuture<void> markTutorialDone(TutorialId id);
QFuture<void> resetTutorial(TutorialId id);
QFuture<bool> isHomeTutorialDone();
QFuture<void> markHomeTutorialDone();

// A key that one screen element carries at a time, so the overlay above every screen can find
// it. Attaching also sets the widget's dynamic property "tutorialKey" to the label; a widget
// that only carries that property is found too.
class TutorialKey {
public:
    explicit TutorialKey(QString label) : m_label(std::move(label)) {}
    TutorialKey(const TutorialKey &) = delete;
    TutorialKey &operator=(const TutorialKey &) = delete;

    const QString &label() const { return m_label; }
    // Moves the key to `widget`; the previous holder loses it.
    void attach(QWidget *widget);
    // Takes the key away (only from `widget` when given).
    void detach(QWidget *widget = nullptr);
    QWidget *widget() const { return m_widget; }
    // The holder: the attached widget, else a widget of `window` whose "tutorialKey" property is the label.
    QWidget *find(QWidget *window) const;

private:
    QString m_label;
    QPointer<QWidget> m_widget;
};

struct TutorialKeys {
    static TutorialKey &primaryTools();
    static TutorialKey &vibeCoding();
    static TutorialKey &moreTools();
    static TutorialKey &bottomNav();
    static TutorialKey &addConnEngine();
    static TutorialKey &addConnAlias();
    static TutorialKey &addConnActions();
    static TutorialKey &dbSearchBar();
    static TutorialKey &dbFilters();
    static TutorialKey &dbFab();
    static TutorialKey &sshSearchBar();
    static TutorialKey &sshFab();
    static TutorialKey &addSshAlias();
    static TutorialKey &addSshHost();
    static TutorialKey &addSshAuth();
    static TutorialKey &addSshSave();
    static TutorialKey &restUrlBar();
    static TutorialKey &restSendBtn();
    static TutorialKey &restResponse();
    static TutorialKey &sftpLocalPanel();
    static TutorialKey &sftpRemotePanel();
    static TutorialKey &sftpQueue();
    static QList<TutorialKey *> all();
};

struct CoachMarkStep {
    TutorialKey *target = nullptr;
    QString title;
    QString description;
    QString icon; // Material icon name
    QColor accent;
};

// The steps of a tutorial, with their texts in the current language.
QList<CoachMarkStep> tutorialSteps(TutorialId id);

class CoachMarkView;

class CoachMarkOverlay {
public:
    // Starts a tutorial above the window of `context` and returns at once; it shows while
    // `context` is shown. Ignored (no callback runs) while another tutorial is shown; one whose
    // screen is hidden ends unmarked and gives way. An empty list finishes at once.
    static void show(QWidget *context, QList<CoachMarkStep> steps, std::function<void()> onFinish, std::function<void()> onSkip);
    // What every tutorial screen does: once the screen's first frame is drawn, and its delay
    // later, start the tutorial when its flag is missing and the screen is still shown.
    static void startWhenReady(QWidget *screen, TutorialId id);
    using StepsBuilder = std::function<QList<CoachMarkStep>()>;
    static void startWhenReady(QWidget *screen, TutorialId id, int delayMs, StepsBuilder buildSteps);
    static CoachMarkView *active();

    // Where the card goes: the full width less 16 on each side, at most 420, centred; above a
    // target whose centre lies below 55 % of the height, else below it. A card that would leave
    // the window (kCardMargin from its edges) goes to the other side, else is pushed inside.
    static constexpr int kCardMargin = 8;
    static QRect cardGeometry(const QSize &window, const std::optional<QRect> &target, int cardHeight, const QMargins &safe = {});
    static constexpr int kScrollMs = 360;
    static constexpr int kFadeMs = 280;
    static constexpr double kScrollAlignment = 0.25;
};

// Scrolls every QScrollArea that holds `target` so that it shows with `alignment` of the free
// space above it, innermost first, animated; `done` runs afterwards (also when nothing moved).
void scrollWidgetIntoView(QWidget *target, double alignment, int durationMs, QObject *context, std::function<void()> done);

// The running tutorial: the darkened layer (which lets pointer input through) plus its card
// and skip button, all children of the top-level window and raised above everything.
class CoachMarkView : public QWidget {
    Q_OBJECT
public:
    // `screen` is the element the tutorial belongs to (the window itself when null).
    CoachMarkView(QWidget *window, QList<CoachMarkStep> steps, std::function<void(bool skipped)> onEnd,
                  QWidget *screen = nullptr);
    ~CoachMarkView() override;

    int currentIndex() const { return m_index; }
    int stepCount() const { return int(m_steps.size()); }
    // The highlighted element's rectangle in window coordinates, when it is shown.
    std::optional<QRect> targetRect() const;
    QWidget *card() const { return m_card; }
    QWidget *skipButton() const;
    qreal pulse() const;
    // No fade, scroll or ending under way: a tap on the card's button takes effect.
    bool isIdle() const { return !m_busy && !m_ending; }
    // False while the screen it belongs to is hidden.
    bool isShown() const { return m_shown; }

    void next();
    void skip();
    // Ends without running either callback, so the done flag stays unset (the screen is gone,
    // or another screen's tutorial takes the place of this hidden one).
    void abandon();
    // Puts the layer, the card and the skip button back above every other child of the window.
    void raiseAll();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void relayout();
    void tick();
    void showStep();
    void scrollToCurrent(std::function<void()> then);
    void fadeTo(qreal opacity, std::function<void()> then);
    void setOpacity(qreal opacity);
    void end(bool skipped);
    // Hides or shows the layer, the card and the skip button with the screen.
    void followScreen();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_screen;
    bool m_shown = true;
    QList<CoachMarkStep> m_steps;
    std::function<void(bool)> m_onEnd;
    int m_index = 0;
    qint64 m_dotsChangedAt = 0;
    bool m_busy = false;
    bool m_ending = false;
    qreal m_opacity = 0;
    std::optional<QRect> m_lastTarget;
    QElapsedTimer m_clock;
    QTimer m_ticker;
    QPointer<QWidget> m_card;
    QPointer<QWidget> m_skip;
};
