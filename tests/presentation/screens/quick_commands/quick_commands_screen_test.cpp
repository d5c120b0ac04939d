// The quick commands screen and its sheets offscreen, without a server: the first start, the
// group colours and chips, search and the empty state, copy and delete, the edit sheet's rules,
// the run sheet's server list and search, and typed work when the tab closes.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "domain/models/engine_names.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/quick_commands/edit_command_sheet.h"
#include "presentation/screens/quick_commands/quick_command_run.h"
#include "presentation/screens/quick_commands/quick_command_servers.h"
#include "presentation/screens/quick_commands/quick_commands_screen.h"
#include "presentation/screens/quick_commands/run_command_sheet.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/sftp_picker_sheet.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"

namespace quick_commands_screen_test {

namespace {
using testawait::await;

QStringList cardNames(QuickCommandsScreen *s) {
    QStringList out;
    for (const _CommandCard *c : s->cards()) out << c->command().name;
    return out;
}

class QuickCommandsScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        AppStrings::setLanguage("en");
        store = &registry->get<QuickCommandProvider>();
        hosts = &registry->get<SshProfileProvider>();
        connections = &registry->get<ConnectionProvider>();
        await(store->init(), 5000);
        await(store->whenSaved(), 5000);
        await(hosts->load(), 5000);
        await(connections->load(), 5000);
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppStoresTest::TearDown();
    }
    QuickCommandsScreen *screen() {
        window = std::make_unique<QWidget>();
        window->resize(1280, 860);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *s = new QuickCommandsScreen;
        layout->addWidget(s);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        return s;
    }
    template <typename T> T *find(const QString &name) const { return window->findChild<T *>(name); }
    _FilterChip *chip(const QString &name) const { return find<_FilterChip>(name); }
    SshProfile host(const QString &alias, const QString &address, int port = 22) {
        SshProfile p = SshProfile::create();
        p.alias = alias;
        p.host = address;
        p.port = port;
        p.username = "ops";
        await(hosts->add(p));
        return p;
    }

    QuickCommandProvider *store = nullptr;
    SshProfileProvider *hosts = nullptr;
    ConnectionProvider *connections = nullptr;
    std::unique_ptr<QWidget> window;
};

// Output decoded as it arrives reads as the whole buffer decoded at once, wherever it splits.
TEST(QuickCommandRunTest, IncrementalDecodingMatchesTheWholeBuffer) {
    const QByteArray bytes = QByteArray("a\xff b\xe2\x82\xac c\xf0\x9f\x98\x80 d\xe2\x82 e\xc3");
    const QString whole = QString::fromUtf8(bytes);
    for (qsizetype step = 1; step <= 4; ++step) {
        QByteArray carry;
        QString text;
        for (qsizetype at = 0; at < bytes.size(); at += step) text += QuickCommandRun::decodeChunk(carry, bytes.mid(at, step));
        text += QString::fromUtf8(carry); // the end of the stream
        EXPECT_EQ(text, whole) << step;
    }
}

TEST_F(QuickCommandsScreenTest, FirstStartShowsTheTemplatesWithAllSelected) {
    std::unique_ptr<QWidget> made(ToolScreens::create("quick_commands", {}));
    EXPECT_NE(qobject_cast<QuickCommandsScreen *>(made.get()), nullptr) << "the tool id opens this screen";
    made.reset();

    auto *s = screen();
    EXPECT_EQ(s->cards().size(), 13);
    EXPECT_EQ(find<QLabel>("qcmdCountBadge")->text(), "13 cmds");
    EXPECT_EQ(find<QLabel>("qcmdTitle")->text(), "QUICK COMMANDS");
    QStringList chips;
    for (_FilterChip *c : window->findChildren<_FilterChip *>()) chips << c->text();
    EXPECT_EQ(chips, QStringList({"All", "Deploy", "Docker", "Git", "Laravel", "Nginx", "System"}));
    EXPECT_TRUE(chip("qcmdChipAll")->selected());
    EXPECT_FALSE(chip("qcmdChip_Git")->selected());
}

TEST_F(QuickCommandsScreenTest, GroupColours) {
    const struct {
        const char *group;
        QColor color;
    } cases[] = {{"DOCKER", AccentColors::kBlue},      {"Docker", AccentColors::kBlue},       {"General", AccentColors::kAmber},
                 {"deploy", AccentColors::kGreen},     {"Git", QColor(0x63, 0x66, 0xF1)},     {"nginx", QColor(0x0E, 0xA5, 0xE9)},
                 {"System", QColor(0x8B, 0x5C, 0xF6)}, {"Laravel", QColor(0xEF, 0x44, 0x44)}, {"Git ", AccentColors::kAmber}};
    for (const auto &c : cases) EXPECT_EQ(QuickCommandsScreen::_groupColor(c.group), c.color) << c.group;
}

TEST_F(QuickCommandsScreenTest, ChipsSearchAndTheEmptyState) {
    auto *s = screen();
    auto tap = [&](const QString &name) {
        QTest::mouseClick(chip(name), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    tap("qcmdChip_Git");
    EXPECT_EQ(cardNames(s), QStringList({"Git Pull", "Git Status"}));
    EXPECT_TRUE(chip("qcmdChip_Git")->selected());
    EXPECT_FALSE(chip("qcmdChipAll")->selected());
    tap("qcmdChip_Git");
    EXPECT_EQ(s->cards().size(), 13) << "tapping the chosen chip clears it";
    EXPECT_TRUE(chip("qcmdChipAll")->selected());

    QTest::keyClicks(s->searchField(), "docker-compose");
    EXPECT_EQ(cardNames(s), QStringList{"Docker Compose Up"});
    s->searchField()->clear();
    EXPECT_EQ(s->cards().size(), 13);

    tap("qcmdChip_Git");
    s->setSearchText("nginx");
    EXPECT_TRUE(s->showsEmptyState());
    EXPECT_TRUE(find<QLabel>("qcmdEmptyTitle")->isVisible());
    EXPECT_EQ(find<QLabel>("qcmdEmptyTitle")->text(), "No commands yet");
    tap("qcmdChipAll");
    EXPECT_EQ(cardNames(s), QStringList({"Nginx Test Config", "Nginx Reload"}));
}

TEST_F(QuickCommandsScreenTest, CardsCopyTheCommandAndDeleteOnlyOnYes) {
    QuickCommand mine;
    mine.id = "qc_mine";
    mine.name = "Deploy app";
    mine.command = "pm2 reload app";
    mine.workingDirectory = "/srv/app";
    mine.runCount = 3;
    await(store->add(mine));
    auto *s = screen();
    _CommandCard *card = find<_CommandCard>("qcmdCard_qc_mine");
    ASSERT_TRUE(card);
    EXPECT_EQ(s->cards().first(), card) << "most runs first";
    EXPECT_EQ(card->findChild<QLabel *>("qcmdCardRuns")->text(), "3×");
    EXPECT_EQ(card->findChild<QLabel *>("qcmdCardCommand")->text(), "pm2 reload app") << "no folder on the card";
    QApplication::clipboard()->clear();
    card->findChild<QPushButton *>("qcmdCardCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "pm2 reload app");

    QString title, text;
    testdialogs::answerConfirm(false, &title, &text);
    card->findChild<QPushButton *>("qcmdCardDelete")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(title, "Delete Command?");
    EXPECT_EQ(text, "\"Deploy app\" will be deleted.");
    EXPECT_TRUE(find<_CommandCard>("qcmdCard_qc_mine")) << "a cancel keeps the card";

    // Dismissed with Escape: kept as well.
    find<_CommandCard>("qcmdCard_qc_mine")->findChild<QPushButton *>("qcmdCardDelete")->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return activeConfirm() != nullptr; }, 5000));
    QTest::keyClick(activeConfirm(), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_EQ(store->commands().size(), 14);

    testdialogs::answerConfirm(true);
    find<_CommandCard>("qcmdCard_qc_mine")->findChild<QPushButton *>("qcmdCardDelete")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->commands().size() == 13; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find<_CommandCard>("qcmdCard_qc_mine"); }, 5000));
}

TEST_F(QuickCommandsScreenTest, EditSheetSaveRules) {
    auto *s = screen();
    _EditCommandSheet *sheet = s->_showEditSheet(std::nullopt);
    EXPECT_EQ(sheet->groupField()->text(), "General");
    sheet->nameField()->setText("   ");
    sheet->commandField()->setPlainText("uptime");
    sheet->groupField()->clear();
    EXPECT_FALSE(await(sheet->_save())) << "a blank name saves nothing";
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(store->commands().size(), 13);

    sheet->nameField()->setText(" Uptime ");
    EXPECT_TRUE(await(sheet->_save()));
    const QuickCommand added = store->commands().last();
    EXPECT_TRUE(QRegularExpression("^qc_\\d{13}$").match(added.id).hasMatch()) << added.id.toStdString();
    EXPECT_EQ(added.name, "Uptime");
    EXPECT_EQ(added.group, "General");
    EXPECT_EQ(added.runCount, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s->editSheet(), nullptr) << "a save closes the sheet";

    // Editing keeps the id, the run count and the last run.
    await(store->recordRun(added.id));
    await(store->recordRun(added.id));
    await(store->recordRun(added.id));
    const QuickCommand ran = store->commands().last();
    sheet = s->_showEditSheet(ran);
    EXPECT_EQ(sheet->templateRow(), nullptr) << "no templates when editing";
    sheet->commandField()->setPlainText("uptime -p");
    EXPECT_TRUE(await(sheet->_save()));
    const QuickCommand edited = store->commands().last();
    EXPECT_EQ(edited.id, ran.id);
    EXPECT_EQ(edited.runCount, 3);
    EXPECT_EQ(edited.lastRun, ran.lastRun);
    EXPECT_EQ(edited.command, "uptime -p");
    EXPECT_GE(edited.updatedAt.time, ran.updatedAt.time);
}

TEST_F(QuickCommandsScreenTest, EditSheetTemplatesPreviewAndBrowse) {
    auto *s = screen();
    _EditCommandSheet *sheet = s->_showEditSheet(std::nullopt);
    EXPECT_EQ(sheet->serverBox(), nullptr) << "no drop-down without servers";
    ASSERT_TRUE(sheet->templateRow());
    sheet->folderField()->setText("/srv/my app");
    sheet->templateRow()->findChild<QPushButton *>("qcmdTemplate_tpl_git_status")->click();
    EXPECT_EQ(sheet->nameField()->text(), "Git Status");
    EXPECT_EQ(sheet->commandField()->toPlainText(), "git status && git log --oneline -5");
    EXPECT_EQ(sheet->descriptionField()->text(), "Cek status repo dan 5 commit terakhir");
    EXPECT_EQ(sheet->groupField()->text(), "Git");
    EXPECT_EQ(sheet->folderField()->text(), "/srv/my app") << "the typed folder stays";

    auto *preview = sheet->findChild<QLabel *>("qcmdPreview");
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->text(), R"(cd "/srv/my app" && git status && git log --oneline -5)");
    sheet->folderField()->clear();
    EXPECT_FALSE(preview->isVisible());
    sheet->folderField()->setText("~/app");
    EXPECT_TRUE(preview->isVisible());
    sheet->commandField()->clear();
    EXPECT_FALSE(preview->isVisible());
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Browse waits for a server; the browser starts at "/" and a dismissal keeps the folder.
    const SshProfile box = host("box", "127.0.0.1", testpeers::closedPort());
    sheet = s->_showEditSheet(std::nullopt);
    ASSERT_TRUE(sheet->serverBox());
    EXPECT_EQ(sheet->serverBox()->currentIndex(), -1);
    EXPECT_FALSE(sheet->browseButton()->isEnabled());
    sheet->serverBox()->setCurrentIndex(0);
    emit sheet->serverBox()->activated(0);
    EXPECT_EQ(sheet->chosenServer()->id, box.id);
    EXPECT_TRUE(sheet->browseButton()->isEnabled());
    QFuture<void> browsed = sheet->_browseDirectory();
    auto *picker = window->findChild<SftpPickerSheet *>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->currentPath(), "/");
    EXPECT_EQ(picker->mode(), SftpPickerMode::directory);
    picker->close();
    await(browsed, 5000);
    EXPECT_EQ(sheet->folderField()->text(), "");
}

TEST_F(QuickCommandsScreenTest, ClosingTheTabWithATypedCommandAsks) {
    auto *s = screen();
    EXPECT_TRUE(Unsaved::holders(window.get()).isEmpty());
    _EditCommandSheet *sheet = s->_showEditSheet(std::nullopt);
    EXPECT_TRUE(Unsaved::holders(window.get()).isEmpty()) << "nothing typed yet";
    sheet->nameField()->setText("Restart");
    sheet->commandField()->setPlainText("systemctl restart app");
    const auto holders = Unsaved::holders(s);
    ASSERT_EQ(holders.size(), 1);
    EXPECT_EQ(holders[0], s) << "the screen answers for its sheet";
    EXPECT_EQ(Unsaved::summaries(holders), QStringList{"Quick Commands: Restart"});

    QFuture<bool> asked = Unsaved::settle(window.get(), holders, {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel", 5000));
    EXPECT_FALSE(await(asked));
    EXPECT_TRUE(s->editSheet());
    asked = Unsaved::settle(window.get(), Unsaved::holders(s), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(await(asked));
    EXPECT_EQ(store->commands().last().name, "Restart");
    EXPECT_TRUE(Unsaved::holders(s).isEmpty());

    // Discarding closes the sheet without a save.
    sheet = s->_showEditSheet(std::nullopt);
    sheet->nameField()->setText("Dropped");
    asked = Unsaved::settle(window.get(), Unsaved::holders(s), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(await(asked));
    EXPECT_EQ(s->editSheet(), nullptr);
    EXPECT_EQ(store->commands().size(), 14);
}

TEST_F(QuickCommandsScreenTest, RunSheetServerListAndSearch) {
    const SshProfile web = host("prod-web", "10.0.0.7", 2222);
    const SshProfile bare = host("", "192.0.2.10");
    ConnectionProfile jump("db1", "orders", "MySQL", "127.0.0.1", 3306, "app", "");
    jump.useSsh = true;
    jump.sshHost = "jump.example.org";
    jump.sshPort = 2200;
    ConnectionProfile sshOnly("c2", "", EngineNames::sshOnly, "box.example.org", 22, "root", "");
    ConnectionProfile plain("c3", "reports", "PostgreSQL", "db.example.org", 5432, "app", "");
    for (const auto &p : {jump, sshOnly, plain}) await(connections->addProfile(p));

    auto *s = screen();
    _RunCommandSheet *sheet = s->_showRunSheet(store->commands().first());
    QStringList listed;
    for (const ConnectionProfile &p : sheet->_getSshProfiles()) listed << p.id;
    EXPECT_EQ(listed.size(), 4);
    EXPECT_FALSE(listed.contains("c3")) << "another engine without SSH";
    EXPECT_FALSE(sheet->runButton()->isEnabled());
    EXPECT_EQ(sheet->findChild<QLabel *>("qcmdServerHint")->text(), "Select SSH server...");

    _ServerSearchSheet *search = sheet->_openServerSearchSheet();
    EXPECT_TRUE(search->field()->hasFocus());
    const struct {
        const char *query;
        QStringList titles;
        const char *badge;
    } cases[] = {
        {"", {}, "4 server"},
        {"PROD", {"prod-web"}, "1 server"},
        {"192.0", {"192.0.2.10"}, "1 server"},
        {"jump", {"orders"}, "1 server"},
        {" web", {}, "0 server"},
        {"nothing", {}, "0 server"},
    };
    for (const auto &c : cases) {
        search->setQuery(c.query);
        QStringList titles;
        for (const ConnectionProfile &p : search->matches()) titles << QuickCommandServers::title(p);
        if (!c.titles.isEmpty()) {
            EXPECT_EQ(titles, c.titles) << c.query;
        }
        EXPECT_EQ(search->badgeText(), c.badge) << c.query;
    }
    search->setQuery("nothing");
    EXPECT_EQ(search->findChild<QLabel *>("qcmdNoServerMatch")->text(), "No server\nmatching \"nothing\"");

    // The jump host is shown by its SSH host and port.
    search->setQuery("orders");
    EXPECT_EQ(QuickCommandServers::address(search->matches().first()), "jump.example.org:2200");
    search->setQuery("PROD");
    search->pick(web.id);
    ASSERT_TRUE(sheet->chosenServer());
    EXPECT_EQ(sheet->chosenServer()->id, web.id);
    EXPECT_TRUE(sheet->runButton()->isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Reopened, the same host carries the check mark though its profile is made anew.
    search = sheet->_openServerSearchSheet();
    EXPECT_EQ(search->field()->text(), "");
    auto *row = search->findChild<QWidget *>("qcmdServerRow_" + web.id);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->findChild<QLabel *>("qcmdServerChosenMark"));
    EXPECT_FALSE(search->findChild<QWidget *>("qcmdServerRow_" + bare.id)->findChild<QLabel *>("qcmdServerChosenMark"));
    search->close();
}

} // namespace

} // namespace quick_commands_screen_test
