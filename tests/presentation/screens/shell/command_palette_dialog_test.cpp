#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/screens/shell/command_palette_dialog.h"
#include "presentation/widgets/kit/elided_label.h"

namespace command_palette_dialog_test {

namespace {

// The shell's navigation table: tool ids and string keys in navigation order.
const std::vector<std::pair<const char *, const char *>> kNavigation = {{"home", "nav_home"},
                                                                        {"db", "nav_db_client"},
                                                                        {"ssh", "nav_ssh"},
                                                                        {"rest", "nav_rest_client"},
                                                                        {"sftp", "nav_sftp"},
                                                                        {"schema", "nav_schema_diff"},
                                                                        {"datadiff", "nav_data_diff"},
                                                                        {"project", "nav_projects"},
                                                                        {"notes", "nav_notes"},
                                                                        {"snippets", "nav_snippets"},
                                                                        {"encoder", "nav_encoder"},
                                                                        {"regex", "nav_regex"},
                                                                        {"hash", "nav_hash"},
                                                                        {"json", "nav_json"},
                                                                        {"html", "nav_html"},
                                                                        {"network", "nav_network"},
                                                                        {"code", "nav_code_runner"},
                                                                        {"websocket", "nav_websocket"},
                                                                        {"backup", "nav_db_backup"},
                                                                        {"remote_desktop", "nav_remote_desktop"},
                                                                        {"games", "nav_games"},
                                                                        {"learning", "nav_learning"},
                                                                        {"about", "nav_about"},
                                                                        {"settings", "nav_settings"},
                                                                        {"ai_assistant", "nav_ai_assistant"},
                                                                        {"quick_commands", "nav_quick_commands"},
                                                                        {"code_editor", "nav_code_editor"},
                                                                        {"log_viewer", "nav_log_viewer"},
                                                                        {"image_tools", "nav_image_tools"},
                                                                        {"color_picker", "nav_color_picker"},
                                                                        {"csv_viewer", "nav_csv_viewer"},
                                                                        {"graphql", "nav_graphql"},
                                                                        {"markdown", "nav_markdown"},
                                                                        {"cron", "nav_cron_builder"},
                                                                        {"quick_utils", "nav_quick_utils"},
                                                                        {"migration", "nav_migration_gen"},
                                                                        {"erd", "nav_erd_viewer"},
                                                                        {"db_monitor", "nav_db_monitor"},
                                                                        {"docker_manager", "nav_docker_manager"},
                                                                        {"messenger_hub", "nav_messenger_hub"},
                                                                        {"browser", "nav_browser"},
                                                                        {"cloud_domain", "nav_cloud_domain"},
                                                                        {"firebase_manager", "nav_firebase_manager"},
                                                                        {"pomodoro", "nav_pomodoro"},
                                                                        {"local_terminal", "nav_local_terminal"},
                                                                        {"vibe_session", "nav_vibe_session"},
                                                                        {"email", "nav_email"},
                                                                        {"mac_cleaner", "nav_mac_cleaner"},
                                                                        {"system_monitor", "nav_system_monitor"},
                                                                        {"redis", "nav_redis"},
                                                                        {"load_test", "nav_load_test"},
                                                                        {"streaming", "nav_streaming"},
                                                                        {"webhook", "nav_webhook"},
                                                                        {"focus", "nav_focus"},
                                                                        {"diagram", "nav_diagram"},
                                                                        {"deploy_center", "nav_deploy_center"},
                                                                        {"git_client", "nav_git_client"},
                                                                        {"prompt_engineer", "nav_prompt_engineer"},
                                                                        {"object_storage", "nav_object_storage"},
                                                                        {"tunnel", "nav_tunnel"},
                                                                        {"code_review", "nav_code_review"},
                                                                        {"dep_audit", "nav_dep_audit"}};

QList<NavItem> englishItems() {
    QList<NavItem> items;
    for (const auto &[id, key] : kNavigation)
        items << NavItem{QStringLiteral("circle"), AppStrings::of(QString::fromLatin1(key), QStringLiteral("en")),
                         QString::fromLatin1(id), QString::fromLatin1(key)};
    return items;
}

QList<int> indexesOf(const QList<PaletteItem> &rows) {
    QList<int> out;
    for (const auto &r : rows) out << r.index;
    return out;
}

QList<int> range(int from, int to, const QList<int> &skip = {}) {
    QList<int> out;
    for (int i = from; i < to; ++i)
        if (!skip.contains(i)) out << i;
    return out;
}

ConnectionProfile profile(const QString &id, const QString &alias, const QString &engine, const QString &host) {
    ConnectionProfile p(id, alias, engine, host, 22, QStringLiteral("deploy"), QString());
    return p;
}

TEST(CommandPaletteScore, FirstRuleThatHoldsGivesTheScore) {
    struct Case {
        QString query, label, desc, cat;
        int score;
    };
    const std::vector<Case> cases = {
        {"", "anything", "", "", 1},
        {"ssh", "ssh", "ssh terminal", "core", 1000},
        {"loc", "local terminal", "", "", 800},
        {"term", "local terminal", "", "", 600},
        {"erm", "local terminal", "", "", 400},
        {"_x", "a_x", "", "", 400},  // "_" is a word character: no boundary before it
        {"-x", "a -x", "", "", 400}, // a boundary needs a word character on one side
        {"ssh", "quick commands", "ssh quick command launcher", "devops", 160},
        {"ssh", "sftp", "browse & transfer files over ssh", "core", 120},
        {"sh", "sftp", "browse over ssh", "core", 90},
        {"vop", "quick commands", "launcher", "devops", 40},
        {"zzz", "sftp", "browse", "core", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommandPalette::scoreItem(c.query, c.label, c.desc, c.cat), c.score)
            << c.query.toStdString() << " / " << c.label.toStdString();
}

TEST(CommandPaletteOrder, EmptyQueryListsNavigationOrderOrFrequentFirst) {
    const QList<NavItem> items = englishItems();
    ASSERT_EQ(items.size(), 62);

    const auto plain = CommandPalette::filteredItems(items, 0, {}, "");
    EXPECT_EQ(indexesOf(plain), range(0, 62));
    EXPECT_EQ(CommandPalette::sections(plain, false).size(), 1);

    const auto frequent = CommandPalette::filteredItems(items, 0, {{5, 3}, {12, 3}, {8, 1}}, "");
    EXPECT_EQ(indexesOf(frequent).mid(0, 3), QList<int>({5, 12, 8}));
    EXPECT_EQ(indexesOf(frequent).mid(3), range(0, 62, {5, 8, 12}));
    EXPECT_EQ(frequent[0].cat, "Sering Dipakai");
    EXPECT_EQ(frequent[3].cat, "Core");

    // At most six are copied to the top; equal counts keep navigation order.
    QHash<int, int> many;
    for (int i : {40, 30, 20, 10, 3, 2, 1}) many[i] = 2;
    many[50] = 9;
    const auto top = CommandPalette::filteredItems(items, 0, many, "");
    EXPECT_EQ(indexesOf(top).mid(0, 6), QList<int>({50, 1, 2, 3, 10, 20}));
    EXPECT_EQ(top[6].index, 0);
    EXPECT_EQ(top[6].cat, "Core");
    EXPECT_EQ(std::count_if(top.begin(), top.end(), [](const PaletteItem &r) { return r.index == 30; }), 1);
}

TEST(CommandPaletteOrder, QueriesRankByScoreThenUsageThenIndex) {
    const QList<NavItem> items = englishItems();
    EXPECT_EQ(indexesOf(CommandPalette::filteredItems(items, 0, {}, "ssh")), QList<int>({2, 25, 4, 19}));
    // A use count lifts Remote Desktop over SFTP at the same score.
    EXPECT_EQ(indexesOf(CommandPalette::filteredItems(items, 0, {{19, 1}}, "ssh")), QList<int>({2, 25, 19, 4}));

    const auto database = CommandPalette::filteredItems(items, 0, {}, "database");
    const QList<int> shown = indexesOf(database);
    for (int i : {5, 6, 18, 35, 36, 37, 42, 49, 51}) EXPECT_TRUE(shown.contains(i)) << i;

    const auto all = CommandPalette::filteredItems(items, 7, {}, "");
    for (int i : {57, 58, 59, 60, 61}) {
        EXPECT_TRUE(all[i].desc.isEmpty());
        EXPECT_EQ(all[i].cat, "Lainnya");
        EXPECT_EQ(all[i].color, QColor(0x6366F1));
    }
    EXPECT_TRUE(all[7].isActive);
    EXPECT_FALSE(all[0].isActive);
    EXPECT_EQ(CommandPalette::metadata().size(), 57);
    EXPECT_EQ(CommandPalette::normalizedQuery("  SSH "), "ssh");
}

// Every tool answers to its search words in both languages, whatever the interface language.
TEST(CommandPaletteOrder, SearchWordsFindEveryToolInEitherLanguage) {
    const QList<NavItem> items = englishItems();
    struct Case {
        const char *query;
        const char *first; // the tool's key
    } cases[] = {
        {"sql", "nav_db_client"},     {"query", "nav_db_client"},       {"console", "nav_db_client"},
        {"kueri", "nav_db_client"},   {"konsol", "nav_db_client"},      {"tabel", "nav_db_client"},
        {"backup", "nav_db_backup"},  {"cadangan", "nav_db_backup"},    {"catatan", "nav_notes"},
        {"wiki", "nav_notes"},        {"upload", "nav_sftp"},           {"unggah", "nav_sftp"},
        {"bash", "nav_local_terminal"}, {"pengaturan", "nav_settings"}, {"theme", "nav_settings"},
        {"commit", "nav_git_client"}, {"cabang", "nav_git_client"},     {"s3", "nav_object_storage"},
        {"ai", "nav_ai_assistant"},   {"postman", "nav_rest_client"},
    };
    for (const Case &c : cases) {
        const auto found = CommandPalette::filteredItems(items, 0, {}, c.query);
        ASSERT_FALSE(found.isEmpty()) << c.query;
        EXPECT_EQ(items[found[0].index].key, c.first) << c.query;
    }
    // A word matches from its start only.
    EXPECT_FALSE(indexesOf(CommandPalette::filteredItems(items, 0, {}, "onsole")).contains(1));
    for (const NavItem &item : items) EXPECT_FALSE(CommandPalette::searchWords(item.key).isEmpty()) << item.key.toStdString();
}

TEST(CommandPaletteSessions, RowsFilterAndDescribeSessions) {
    PaletteSessions sessions;
    ConnectionProfile pg = profile("p1", "Billing", "PostgreSQL", "10.0.0.5");
    pg.port = 5432;
    pg.dbName = QStringLiteral("ledger");
    sessions.db.push_back(pg);
    ConnectionProfile my = profile("p2", "Shop", "MySQL", "db.local");
    my.port = 3306;
    sessions.db.push_back(my);
    ConnectionProfile box = profile("s1", "Build box", "SSH Only", "build.example");
    box.sshUsername = QStringLiteral("ci");
    sessions.ssh.push_back({box, false});

    const auto all = CommandPalette::sessionRows(sessions, "");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].subtitle, "PostgreSQL · 10.0.0.5:5432");
    EXPECT_EQ(all[0].status, "ledger");
    EXPECT_EQ(all[0].color, QColor(0x3B82F6));
    EXPECT_EQ(all[1].status, "default");
    EXPECT_EQ(all[1].color, QColor(0x0EA5E9));
    EXPECT_EQ(all[2].subtitle, "ci@build.example");
    EXPECT_EQ(all[2].status, "Connecting...");

    struct Case {
        QString query;
        QStringList ids;
    };
    for (const Case &c : std::vector<Case>{{"ledger", {"p1"}}, {"mysql", {"p2"}}, {"build.ex", {"s1"}}, {"nothing", {}}}) {
        QStringList ids;
        for (const auto &r : CommandPalette::sessionRows(sessions, c.query)) ids << r.profileId;
        EXPECT_EQ(ids, c.ids) << c.query.toStdString();
    }
}

class CommandPaletteDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(1000, 800);
        host.show();
    }
    CommandPaletteDialog *open(QHash<int, int> usage, PaletteSessions sessions) {
        auto *d = new CommandPaletteDialog(
            &host, englishItems(), 0, [this](int i) { selected << i; }, [this](const QString &id) { ssh << id; },
            [this](const QString &id) { db << id; }, usage, [sessions] { return sessions; });
        d->open();
        return d;
    }
    QStringList headings(CommandPaletteDialog *d) {
        QStringList out;
        for (auto *l : d->findChildren<QLabel *>("headingText")) out << l->text();
        return out;
    }
    QWidget host;
    QList<int> selected;
    QStringList ssh, db;
};

TEST_F(CommandPaletteDialogTest, GroupsWithSessionsAndOpensTheRowShownByArrows) {
    PaletteSessions sessions;
    sessions.ssh.push_back({profile("s1", "Build box", "SSH Only", "build.example"), true});
    auto *d = open({{5, 3}, {12, 3}, {8, 1}}, sessions);
    QStringList expected{"ACTIVE SESSIONS", "SERING DIPAKAI", "CORE", "DATABASE", "PRODUCTIVITY", "TOOLS"};
    EXPECT_EQ(headings(d).mid(0, 6), expected);
    EXPECT_EQ(indexesOf(d->shownRows()).mid(0, 9), QList<int>({5, 12, 8, 0, 1, 2, 3, 4, 44}));
    EXPECT_EQ(d->resultsText(), "62 results");

    auto *field = d->findChild<QLineEdit *>("paletteSearch");
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(d->highlight(), 0);
    for (int i = 0; i < 8; ++i) QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(selected, QList<int>({44})); // Local Terminal, the row with the enter cap

    for (int i = 0; i < 70; ++i) QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(d->highlight(), 61); // no wrap at the end

    QTest::mouseClick(d->findChild<QWidget *>("paletteSshSession"), Qt::LeftButton);
    EXPECT_EQ(ssh, QStringList({"s1"}));
    d->close();
}

// Everything the palette shows stays whole inside its panel: at the narrowest window the row
// texts end in an ellipsis and the footer drops key hints from the last one, never cutting one.
TEST_F(CommandPaletteDialogTest, ANarrowWindowElidesRowTextsAndDropsWholeKeyHints) {
    struct Case {
        int width;
        bool allHints; // all three key hints shown
        bool elided;   // some row text ends in an ellipsis
    } cases[] = {{1000, true, false}, {420, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        host.resize(c.width, 800);
        PaletteSessions sessions;
        sessions.db.push_back(profile("f1", "Local data", "SQLite", "/home/me/projects/inventory/data/app.db"));
        auto *d = open({}, sessions);
        QTest::qWait(300); // the opening animation
        auto *frame = d->findChild<QWidget *>("paletteFrame");
        ASSERT_TRUE(frame);
        const QRect inside = frame->rect();

        int hints = 0;
        for (auto *h : d->findChildren<QWidget *>("paletteHint")) hints += h->isVisible();
        EXPECT_EQ(hints == 3, c.allHints) << hints;
        EXPECT_GE(hints, 1) << "the first hint fits even the narrowest panel";
        // Dropped from the end: the hints shown are the first ones.
        const auto all = d->findChildren<QWidget *>("paletteHint");
        for (int i = 0; i < hints; ++i) EXPECT_TRUE(all[i]->isVisible());
        auto *results = d->findChild<QLabel *>("paletteResults");
        ASSERT_TRUE(results->isVisible());
        EXPECT_EQ(results->text(), "62 results");

        bool anyElided = false;
        for (auto *l : frame->findChildren<QLabel *>()) {
            if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
            const QRect r(l->mapTo(frame, QPoint(0, 0)), l->size());
            // Rows scroll up and down; across, nothing may leave the panel.
            EXPECT_GE(r.left(), inside.left()) << l->text().toStdString();
            EXPECT_LE(r.right(), inside.right()) << l->text().toStdString();
            // The text drawn fits the label's own width.
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width() + 1) << l->text().toStdString();
            if (auto *e = dynamic_cast<ElidedLabel *>(l); e && e->text() != e->fullText()) {
                anyElided = true;
                EXPECT_TRUE(e->text().endsWith(QChar(0x2026))) << e->text().toStdString();
            }
        }
        EXPECT_EQ(anyElided, c.elided);
        auto *sub = d->findChild<ElidedLabel *>("sessionSubtitle");
        ASSERT_TRUE(sub);
        EXPECT_EQ(sub->fullText(), "SQLite · /home/me/projects/inventory/data/app.db"); // a file has no port
        d->close();
        QTest::qWait(10);
    }
}

// A row that appears under a resting pointer while typing does not take the highlight; moving
// the pointer does.
TEST_F(CommandPaletteDialogTest, OnlyPointerMovementMovesTheHighlight) {
    auto *d = open({}, {});
    auto *field = d->findChild<QLineEdit *>("paletteSearch");
    QTest::keyClicks(field, "ai");
    ASSERT_FALSE(d->shownRows().isEmpty());
    EXPECT_EQ(d->shownRows()[0].label, "AI Assistant");
    QList<QWidget *> rows;
    for (QWidget *w : d->findChildren<QWidget *>("paletteEntry"))
        if (w->isVisible()) rows << w;
    ASSERT_GE(rows.size(), 2);
    QWidget *under = rows[1];
    // The pointer rests over the second row: it gets an enter event and a move at the rest place.
    const QPoint rest = QCursor::pos();
    QEnterEvent enter(QPointF(5, 5), QPointF(under->mapTo(under->window(), QPoint(5, 5))), QPointF(rest));
    QCoreApplication::sendEvent(under, &enter);
    QMouseEvent still(QEvent::MouseMove, QPointF(5, 5), QPointF(under->mapTo(under->window(), QPoint(5, 5))), QPointF(rest),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(under, &still);
    EXPECT_EQ(d->highlight(), 0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(selected, QList<int>({d->shownRows()[0].index}));
    EXPECT_EQ(AppStrings::of(englishItems()[selected[0]].key, "en"), "AI Assistant");

    if (d->isVisible()) d->close();
    QTest::qWait(10);
    // Real movement highlights the row under the pointer.
    auto *d2 = open({}, {});
    auto *field2 = d2->findChild<QLineEdit *>("paletteSearch");
    QTest::keyClicks(field2, "ai");
    QList<QWidget *> rows2;
    for (QWidget *w : d2->findChildren<QWidget *>("paletteEntry"))
        if (w->isVisible()) rows2 << w;
    ASSERT_GE(rows2.size(), 2);
    QMouseEvent moved(QEvent::MouseMove, QPointF(8, 8), QPointF(rows2[1]->mapTo(rows2[1]->window(), QPoint(8, 8))),
                      QPointF(rest + QPoint(3, 30)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rows2[1], &moved);
    EXPECT_EQ(d2->highlight(), rows2[1]->property("position").toInt());
    d2->close();
}

TEST_F(CommandPaletteDialogTest, TypingFiltersAndEmptyStateAndEscape) {
    PaletteSessions sessions;
    sessions.db.push_back(profile("p1", "Billing", "PostgreSQL", "10.0.0.5"));
    auto *d = open({}, sessions);
    auto *field = d->findChild<QLineEdit *>("paletteSearch");
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClicks(field, "SSH");
    EXPECT_EQ(d->highlight(), 0); // typing resets the highlight
    EXPECT_EQ(indexesOf(d->shownRows()), QList<int>({2, 25, 4, 19}));
    EXPECT_TRUE(d->shownSessions().empty());
    EXPECT_TRUE(headings(d).isEmpty()); // a query never groups
    EXPECT_EQ(d->resultsText(), "4 results");

    field->setText("zzqq");
    EXPECT_TRUE(d->showsEmptyState());
    EXPECT_EQ(d->findChild<QLabel *>("emptyQuery")->text(), "\"zzqq\" tidak ditemukan");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_TRUE(d->isVisible());

    field->setText("postgres");
    EXPECT_FALSE(d->showsEmptyState()); // only the session row is left
    QTest::mouseClick(d->findChild<QWidget *>("paletteDbSession"), Qt::LeftButton);
    EXPECT_EQ(db, QStringList({"p1"}));

    QSignalSpy closed(d, &ModalOverlay::closed);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(closed.wait(2000));
    EXPECT_TRUE(selected.isEmpty());
}

} // namespace

} // namespace command_palette_dialog_test
