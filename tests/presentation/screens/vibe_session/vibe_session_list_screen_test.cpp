// The vibe session list offscreen: what shows for no, few and many profiles, the orders and
// groups and what survives a new screen, and the cards over sessions the registry holds in
// each state, with their actions.
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QMimeData>
#include <QDropEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/vibe_session_provider.h"
#include "presentation/screens/vibe_session/add_vibe_session_screen.h"
#include "presentation/screens/vibe_session/vibe_list_body.h"
#include "presentation/screens/vibe_session/vibe_session_list_screen.h"
#include "presentation/screens/vibe_session/vibe_session_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/route_stack.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"
#include "presentation/screens/vibe_session/vibe_pickers.h"

namespace vibe_session_list_screen_test {

namespace {
using testawait::await;
using testawait::spinUntil;
using VibeCard = VibeListBody::Card;
using VibeAction = VibeListBody::Action;

struct ListScriptedVibe : VibeRuntimeSession {
    using VibeRuntimeSession::VibeRuntimeSession;
    QFuture<void> connect() override { return async::ready(); }
    void state(bool connecting, bool connected, const QString &error) { setStateForTesting(connecting, connected, error); }
};

class VibeSessionListScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        ASSERT_TRUE(spinUntil([] { return stores<VibeSessionProvider>().isLoaded(); }, 5000));
        stores<ActiveSessionProvider>().setVibeSessionFactory([this](const VibeProfileRef &p, const SshProfile &h) {
            auto s = std::make_shared<ListScriptedVibe>(p, h);
            made << s;
            return s;
        });
        UrlLauncher::setOpenerForTesting([this](const QUrl &u) {
            opened << u.toString();
            return openerAnswer;
        });
    }
    void TearDown() override {
        stack.reset();
        UrlLauncher::setOpenerForTesting({});
        AppStoresTest::TearDown();
    }
    SshProfile addHost(const QString &id, const QString &alias, const QString &address) {
        SshProfile h;
        h.id = id;
        h.alias = alias;
        h.host = address;
        h.username = "dev";
        await(stores<SshProfileProvider>().add(h));
        return h;
    }
    VibeProfileRef addVibe(const QString &alias, const QString &sshId = "s1", const QString &path = "/srv/app") {
        auto p = std::make_shared<VibeSessionProfile>(VibeSessionProfile::create(sshId));
        p->alias = alias;
        p->projectPath = path;
        await(stores<VibeSessionProvider>().add(p));
        return p;
    }
    VibeSessionListScreen &open() {
        stack = std::make_unique<RouteStack>();
        auto *screen = new VibeSessionListScreen;
        stack->setFirstPage(screen);
        stack->resize(1280, 860);
        stack->show();
        QTest::qWait(0);
        return *screen;
    }
    VibeSessionListScreen &screen() const { return *static_cast<VibeSessionListScreen *>(stack->firstPage()); }
    static QStringList aliases(const VibeSessionListScreen &s) {
        QStringList out;
        for (const VibeCard &c : s.cards()) out << c.profile->alias;
        return out;
    }
    static int handles(const VibeSessionListScreen &s) {
        int n = 0;
        for (const auto &r : s.body()->rows()) n += r.reorderIndex >= 0 ? 1 : 0;
        return n;
    }
    static QStringList groupLabels(const VibeSessionListScreen &s) {
        QStringList out;
        for (const auto &r : s.body()->rows())
            if (r.kind == SavedProfileList::Row::Kind::header) out << r.group.name;
        return out;
    }
    std::optional<VibeCard> cardOf(const QString &alias) const {
        for (const VibeCard &c : screen().cards())
            if (c.profile->alias == alias) return c;
        return std::nullopt;
    }
    // Where a card shows one of its actions; empty when it does not show it.
    QRect actionOf(const QString &alias, VibeAction action) const {
        const auto c = cardOf(alias);
        return c ? screen().body()->actionRect(screen().body()->rowOfRecord(c->profile->id), action) : QRect();
    }
    // A click on a card's action, through the list's own hit test.
    void tap(const QString &alias, VibeAction action) {
        const QRect r = actionOf(alias, action);
        ASSERT_FALSE(r.isEmpty()) << alias.toStdString();
        ASSERT_EQ(screen().body()->hitTest(r.center()).hit, SavedProfileList::Hit::action);
        QTest::mouseClick(screen().body(), Qt::LeftButton, {}, r.center());
    }
    void settle() {
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }
    QWidget *dialog(const char *name) { return stack->window()->findChild<QWidget *>(name); }

    std::unique_ptr<RouteStack> stack;
    QList<std::shared_ptr<ListScriptedVibe>> made;
    QStringList opened;
    bool openerAnswer = true;
};
} // namespace

TEST_F(VibeSessionListScreenTest, TheToolbarAndPillFollowHowManyProfilesThereAre) {
    addHost("s1", "Prod", "vps.example");
    VibeSessionListScreen &s = open();
    auto *pill = s.findChild<QLabel *>("vibeCountPill");
    EXPECT_TRUE(s.findChild<QWidget *>("vibeEmptyState"));
    EXPECT_FALSE(pill->isVisible());
    EXPECT_FALSE(s.findChild<QWidget *>("vibeToolbar")->isVisible());
    const struct {
        int count;
        bool toolbar;
    } steps[] = {{1, false}, {2, false}, {3, true}};
    for (const auto &t : steps) {
        addVibe(QStringLiteral("v%1").arg(t.count));
        settle();
        EXPECT_EQ(pill->text(), QString::number(t.count));
        EXPECT_TRUE(pill->isVisible());
        EXPECT_EQ(s.findChild<QWidget *>("vibeToolbar")->isVisible(), t.toolbar) << t.count;
        EXPECT_EQ(s.cards().size(), t.count);
    }
}

TEST_F(VibeSessionListScreenTest, ManualOrderShowsHandlesOnlyUngroupedAndUnsearched) {
    addHost("s1", "Prod", "vps.example");
    addHost("s2", "", "lab.example");
    const auto a = addVibe("Alpha", "s1"), b = addVibe("Beta", "s2"), c = addVibe("Gamma", "s1");
    Preferences::instance().setString(VibeList::kSortKey, "manual");
    Preferences::instance().setBool(VibeList::kGroupKey, true);
    Preferences::instance().setStringList(VibeList::kOrderKey, {c->id, b->id, a->id});
    VibeSessionListScreen &s = open();
    EXPECT_EQ(s.sortMode(), VibeList::VibeSort::manual);
    EXPECT_TRUE(s.grouped());
    // Groups in the order of their first profile in manual order.
    EXPECT_EQ(groupLabels(s), (QStringList{"Prod  ·  vps.example", "dev@lab.example"}));
    EXPECT_EQ(aliases(s), (QStringList{"Gamma", "Alpha", "Beta"}));
    EXPECT_EQ(handles(s), 0);

    s.toggleGroup();
    EXPECT_FALSE(Preferences::instance().getBool(VibeList::kGroupKey, true));
    EXPECT_EQ(handles(s), 3);
    s.searchField()->setText("a");
    EXPECT_EQ(aliases(s), (QStringList{"Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(handles(s), 0);
    s.searchField()->setText("gam");
    EXPECT_EQ(aliases(s), QStringList{"Gamma"});
    s.searchField()->clear();
    EXPECT_EQ(handles(s), 3);
}

TEST_F(VibeSessionListScreenTest, ADropWritesTheOrderANewScreenReadsAndNewProfilesComeLast) {
    addHost("s1", "Prod", "vps.example");
    const auto a = addVibe("One"), b = addVibe("Two"), c = addVibe("Three");
    VibeSessionListScreen &s = open();
    s.setSortMode(VibeList::VibeSort::manual);
    const QStringList before = aliases(s);
    // The first card's grip dropped below the last card.
    VibeListBody *body = s.body();
    const QRect last = body->cardRect(body->rowOfRecord(s.cards().last().profile->id));
    QMimeData mime;
    mime.setData(VibeListBody::kRecordMime, s.cards().first().profile->id.toUtf8());
    mime.setData(VibeListBody::kReorderMime, "0");
    const QPointF at(last.center().x(), last.bottom() - 4);
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(body, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(body, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(body, &drop);
    EXPECT_TRUE(drop.isAccepted());
    settle();
    QStringList expected = before.mid(1) << before.first();
    EXPECT_EQ(aliases(s), expected);
    const QStringList stored = Preferences::instance().getStringList(VibeList::kOrderKey).value_or(QStringList());
    EXPECT_EQ(stored.size(), 3);
    EXPECT_EQ(s.manualOrder(), stored);

    VibeSessionListScreen &again = open();
    EXPECT_EQ(again.sortMode(), VibeList::VibeSort::manual);
    EXPECT_EQ(aliases(again), expected);
    addVibe("Four");
    settle();
    expected << "Four";
    EXPECT_EQ(aliases(again), expected);
    Q_UNUSED(a);
    Q_UNUSED(b);
    Q_UNUSED(c);
}

TEST_F(VibeSessionListScreenTest, SearchGroupLabelsUnknownSortAndCollapse) {
    addHost("s1", "", "vps-01.example.net");
    addVibe("Shop", "s1");
    addVibe("Blog", "s1");
    addVibe("Orphan", "gone", "/home/orphan");
    Preferences::instance().setString(VibeList::kSortKey, "popular");
    VibeSessionListScreen &s = open();
    EXPECT_EQ(s.sortMode(), VibeList::VibeSort::recent);
    const struct {
        const char *search;
        int cards;
    } searches[] = {{"   ", 3}, {"vps-01", 2}, {"gone", 0}, {"orphan", 1}, {"claude", 3}};
    for (const auto &t : searches) {
        s.searchField()->setText(QString::fromLatin1(t.search));
        EXPECT_EQ(s.cards().size(), t.cards) << t.search;
        EXPECT_EQ(bool(s.findChild<QWidget *>("vibeNoMatch")), t.cards == 0) << t.search;
    }
    s.searchField()->setText("gone");
    s.findChild<QPushButton *>("vibeClearSearch")->click();
    EXPECT_EQ(s.searchField()->text(), "");
    EXPECT_EQ(s.cards().size(), 3);
    EXPECT_EQ(cardOf("Orphan")->state.sshLabel, "(SSH profile deleted)");

    s.toggleGroup();
    const QStringList labels = groupLabels(s);
    EXPECT_TRUE(labels.contains("dev@vps-01.example.net"));
    EXPECT_TRUE(labels.contains("(SSH profile deleted)"));
    s.toggleCollapsed("s1");
    EXPECT_TRUE(s.isCollapsed("s1"));
    EXPECT_EQ(aliases(s), QStringList{"Orphan"});
    s.toggleCollapsed("s1");
    EXPECT_EQ(s.cards().size(), 3);
    // Collapsing lives in memory only.
    VibeSessionListScreen &again = open();
    EXPECT_TRUE(again.grouped());
    EXPECT_FALSE(again.isCollapsed("s1"));
}

TEST_F(VibeSessionListScreenTest, CardsShowTheRegistrysSessionsAndTheirActions) {
    const SshProfile h = addHost("s1", "Prod", "vps.example");
    const auto p = addVibe("Shop");
    auto &registry = stores<ActiveSessionProvider>();
    open();
    EXPECT_EQ(VibeList::badgeText(cardOf("Shop")->state), "");
    EXPECT_EQ(VibeList::launchText(cardOf("Shop")->state), "Launch");
    EXPECT_TRUE(actionOf("Shop", VibeAction::disconnect).isEmpty());

    auto session = std::static_pointer_cast<ListScriptedVibe>(registry.ensureVibeSession(p, h));
    const struct {
        bool connecting, connected;
        const char *error, *badge;
        QColor color;
    } states[] = {
        {true, false, "", "Connecting", QColor(0xF5, 0x9E, 0x0B)},
        {false, true, "", "Active", QColor(0x10, 0xB9, 0x81)},
        {false, false, "Connection refused", "ERROR", AppTheme::colors().error},
    };
    for (const auto &t : states) {
        session->state(t.connecting, t.connected, QString::fromLatin1(t.error));
        Q_EMIT registry.changed();
        settle();
        const VibeList::CardState state = cardOf("Shop")->state;
        EXPECT_EQ(VibeList::badgeText(state), t.badge);
        EXPECT_EQ(VibeList::statusColor(state), t.color) << t.badge;
        EXPECT_EQ(VibeList::launchText(state), "Resume");
        // The disconnect button comes in before More, on the same row as the others.
        const QRect off = actionOf("Shop", VibeAction::disconnect), more = actionOf("Shop", VibeAction::more);
        ASSERT_FALSE(off.isEmpty()) << t.badge;
        EXPECT_EQ(off.top(), more.top());
        EXPECT_LT(off.right(), more.left());
        EXPECT_LT(actionOf("Shop", VibeAction::copy).right(), off.left());
    }
    // Resume on the failed session opens that same session.
    tap("Shop", VibeAction::launch);
    settle();
    auto *page = qobject_cast<VibeSessionScreen *>(stack->top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->runtime(), session);
    EXPECT_EQ(made.size(), 1);
    EXPECT_TRUE(spinUntil([&] { return p->usageCount == 1; }, 5000));
    stack->pop();
    settle();

    // Disconnect asks; then Launch makes a new session.
    tap("Shop", VibeAction::disconnect);
    ASSERT_TRUE(dialog("vibeListDisconnectDialog"));
    dialog("vibeListDisconnectDialog")->findChild<QPushButton *>("vibeListDisconnectConfirm")->click();
    EXPECT_TRUE(spinUntil([&] { return !registry.getVibeSession(p->id); }, 5000));
    settle();
    EXPECT_EQ(VibeList::launchText(cardOf("Shop")->state), "Launch");
    tap("Shop", VibeAction::launch);
    settle();
    EXPECT_EQ(made.size(), 2);
    stack->pop();
    settle();

    // Delete, from the More menu's entry in the error colour, keeps the live session in the registry.
    QTimer::singleShot(100, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            if (auto *del = menu->findChild<QPushButton *>("vibeMenuDelete")) del->click();
    });
    tap("Shop", VibeAction::more);
    settle();
    ASSERT_TRUE(dialog("vibeDeleteDialog"));
    dialog("vibeDeleteDialog")->findChild<QPushButton *>("vibeDeleteConfirm")->click();
    EXPECT_TRUE(spinUntil([&] { return stores<VibeSessionProvider>().profiles().isEmpty(); }, 5000));
    EXPECT_TRUE(registry.getVibeSession(p->id));
}

TEST_F(VibeSessionListScreenTest, LaunchWithoutItsHostPreviewFailureCopyAndDuplicate) {
    addHost("s1", "Prod", "vps.example");
    const auto orphan = addVibe("Orphan", "gone");
    const auto shop = addVibe("Shop");
    shop->customPreviewUrl = "https://shop.test";
    VibeSessionListScreen &s = open();

    tap("Orphan", VibeAction::launch);
    settle();
    EXPECT_EQ(FloatingMessage::current(&s), "SSH profile not found");
    EXPECT_EQ(stack->top(), &s);
    EXPECT_EQ(orphan->usageCount, 0);
    EXPECT_TRUE(made.isEmpty());

    openerAnswer = false;
    tap("Shop", VibeAction::preview);
    EXPECT_EQ(opened, QStringList{"https://shop.test"});
    EXPECT_EQ(FloatingMessage::current(&s), "Could not open https://shop.test");
    EXPECT_EQ(s.body()->toolTipAt(actionOf("Shop", VibeAction::preview).center()), "Open preview (https://shop.test)");

    tap("Shop", VibeAction::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ssh -t -L 3000:localhost:3000 dev@vps.example 'cd /srv/app && claude'");
    EXPECT_EQ(FloatingMessage::current(&s), "SSH command copied to clipboard");

    await(s.duplicate(shop));
    settle();
    ASSERT_TRUE(cardOf("Shop Copy"));
    EXPECT_EQ(VibeList::usageLine(*cardOf("Shop Copy")->profile, QDateTime::currentDateTime()), "Never launched");
    EXPECT_EQ(FloatingMessage::current(&s), "Session duplicated");
    // Edit opens the form on the profile.
    s.choose(cardOf("Shop")->profile, "edit");
    settle();
    auto *form = qobject_cast<AddVibeSessionScreen *>(stack->top());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isEdit());
}

TEST_F(VibeSessionListScreenTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    const SshProfile prod = addHost("s1", "Prod", "vps-01.example.net");
    addHost("s2", "", "lab.example.org");
    const auto shop = addVibe("Shop storefront", "s1", "/var/www/shop");
    shop->forwardPorts = {3000, 5173};
    shop->usageCount = 4;
    shop->lastUsedAt = QDateTime::currentDateTime().addSecs(-5400);
    const auto blog = addVibe("Blog", "s1", "/srv/blog");
    blog->aiProvider = VibeAiProvider::codex;
    const auto lab = addVibe("Lab notebook", "s2", "");
    lab->aiProvider = VibeAiProvider::gemini;
    const auto tool = addVibe("", "gone", "~/tools");
    tool->aiProvider = VibeAiProvider::custom;
    auto &registry = stores<ActiveSessionProvider>();
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        for (const auto &id : registry.activeVibeProfileIds()) (void)await(registry.removeVibeSession(id));
        auto live = std::static_pointer_cast<ListScriptedVibe>(registry.ensureVibeSession(shop, prod));
        live->state(false, true, {});
        auto failing = std::static_pointer_cast<ListScriptedVibe>(registry.ensureVibeSession(blog, prod));
        failing->state(false, false, "Connection refused");
        auto connecting = std::static_pointer_cast<ListScriptedVibe>(registry.ensureVibeSession(lab, prod));
        connecting->state(true, false, {});
        VibeSessionListScreen &s = open();
        settle();
        QTest::qWait(200);
        shotfolder::save(*stack, "list-" + suffix);
        s.setSortMode(VibeList::VibeSort::manual);
        s.toggleGroup();
        QTest::qWait(250);
        shotfolder::save(*stack, "grouped-" + suffix);
        s.toggleGroup();
        s.setSortMode(VibeList::VibeSort::recent);
        s.openAdd();
        settle();
        QTest::qWait(100);
        shotfolder::save(*stack, "form-" + suffix);
        auto *form = qobject_cast<AddVibeSessionScreen *>(stack->top());
        form->selectSsh("s1");
        form->selectProvider(VibeAiProvider::custom);
        auto *field = form->sshField();
        auto *picker = field->open();
        QTest::qWait(100);
        shotfolder::save(*stack, "profile-picker-" + suffix);
        picker->close();
        auto *folder = new VibePickers::RemoteFolderPickerDialog(stack.get(), [] {
            SshProfile h;
            h.host = "127.0.0.1";
            h.port = 1;
            h.username = "dev";
            return h;
        }(), "/var/www");
        folder->open();
        (void)async::waitFor(folder->started(), 20000);
        QTest::qWait(100);
        shotfolder::save(*stack, "folder-picker-" + suffix);
        folder->close();
        stack.reset();
    });
}

} // namespace vibe_session_list_screen_test
