#pragma once
// The deploy center: the deploy targets as cards on the shared saved-profile list, each with its
// server, branch and stack, its last run and, when watched, a live uptime dot. The screen holds
// no state of its own; it is rebuilt from the deploy and SSH stores (and the cards' dots from
// the uptime watcher) whenever they notify. The editor and a target's run screen open as pages
// on the tool's own stack; the notification targets open as a bottom sheet.
#include <QFuture>
#include <QList>
#include <QWidget>
#include <optional>

#include "domain/models/deploy_config.h"
#include "domain/models/ssh_profile.h"
#include "presentation/providers/uptime_watch_provider.h"
#include "presentation/screens/deploy_center/deploy_config_edit_screen.h"
#include "presentation/screens/deploy_center/deploy_run_screen.h"
#include "presentation/widgets/saved_profile_list.h"

class DeployProvider;
class NotifyTargetProvider;
class QPushButton;
class QStackedWidget;
class RouteStack;
class SshProfileProvider;
class UptimeWatchProvider;

// What the center talks to; null stores are the application's (tests hand their own).
struct DeployCenterDeps {
    DeployProvider *deploys = nullptr;
    SshProfileProvider *ssh = nullptr;
    UptimeWatchProvider *uptime = nullptr;
    NotifyTargetProvider *notifyTargets = nullptr;
    std::optional<NotifyEndpoints> notify; // none: the installed endpoints
    DeployEditDeps edit;
    DeployRunDeps run;
};

// The target cards: rocket tile, alias with the uptime dot, subtitle, the last run's dot and
// label; edit and delete at the right.
class _DeployCardList : public SavedProfileList {
    Q_OBJECT
public:
    enum class Action { edit = 0, remove = 1 };
    struct Card {
        DeployConfig config;
        std::optional<SshProfile> profile;
        std::optional<DeployRun> lastRun;
        std::optional<UptimeState> uptime;
    };

    explicit _DeployCardList(QWidget *parent = nullptr);
    void setCards(QList<Card> cards);
    const QList<Card> &cards() const { return m_cards; }
    // The uptime dot of a card row (empty when the target is not watched) and its tool tip.
    QRect dotRect(int row) const;
    QString dotToolTip(int row) const;

protected:
    QString recordId(int record) const override;
    void paintCard(QPainter &p, int row, const QRect &box) const override;
    QList<int> actionsOf(int) const override { return {int(Action::edit), int(Action::remove)}; }
    QString toolTipFor(const HitResult &hit) const override;
    bool dropAllowed(int, const QString &) const override { return false; }
    QPixmap dragPicture(int row, QPoint *hotSpot) const override;
    bool event(QEvent *event) override;

private:
    const Card *cardOf(int row) const;
    QList<Card> m_cards;
};

class DeployCenterScreen : public QWidget {
    Q_OBJECT
public:
    explicit DeployCenterScreen(DeployCenterDeps deps = {}, QWidget *parent = nullptr);

    RouteStack *pages() const { return m_stack; }
    _DeployCardList *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    // 0: no SSH profile, 1: no target, 2: the cards.
    int bodyState() const;

    DeployConfigEditScreen *_openEditor(const std::optional<DeployConfig> &target);
    // Nothing when the target's profile is missing.
    DeployRunScreen *_openRun(const QString &targetId);
    QFuture<void> _confirmDelete(const DeployConfig &target);
    void _openNotifications();

private:
    DeployProvider &deploys() const;
    SshProfileProvider &ssh() const;
    UptimeWatchProvider *uptime() const;
    void build();
    QWidget *emptyState(const QString &icon, const char *title, const char *body, bool withButton);
    void rebuild();
    std::optional<_DeployCardList::Card> cardById(const QString &id) const;

    DeployCenterDeps m_deps;
    RouteStack *m_stack = nullptr;
    QPushButton *m_add = nullptr;
    QStackedWidget *m_body = nullptr;
    _DeployCardList *m_list = nullptr;
};
