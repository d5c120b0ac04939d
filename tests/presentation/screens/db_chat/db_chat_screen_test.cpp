// The chat screen offscreen over a SQLite file, with the loopback AI fake: the key banner and
// the input's states, each stage's content, the SQL block, and pictures of a finished and a
// failed turn in both themes (saved when WF_SCREENSHOT_DIR is set).
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db_chat/db_chat_pipeline.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/db_chat/db_chat_screen.h"
#include "presentation/screens/db_chat/db_chat_views.h"
#include "presentation/widgets/floating_message.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"

namespace db_chat_screen_test {

namespace {

using aitest::Scripted;

class DbChatScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        ai = &registry->get<AiAssistantProvider>();
        testawait::await(ai->init(), 10000);
        testawait::await(ai->setActiveType(AiProviderType::groq), 10000);
    }
    void TearDown() override {
        delete window;
        if (engine) testenv::closeEngine(*engine);
        AppTheme::apply(false);
        AppStoresTest::TearDown();
    }
    void setKey(const QString &key) { testawait::await(ai->updateConfig(ai->activeConfig().copyWith(key)), 10000); }
    // The screen in a window of its own (snack bars need one).
    void open(std::shared_ptr<testenv::SqlEngine> e, QSize size = {1280, 860}) {
        engine = std::move(e);
        window = new QWidget;
        window->resize(size);
        auto *l = new QVBoxLayout(window);
        l->setContentsMargins(0, 0, 0, 0);
        screen = new DbChatScreen(engine->session, engine->database, engine->profile->engine, true, *engine->profile);
        l->addWidget(screen);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    template <typename T = QWidget> T *shown(const char *name, int nth = 0) const {
        int seen = 0;
        for (T *w : screen->findChildren<T *>(QString::fromLatin1(name)))
            if (w->isVisibleTo(screen) && seen++ == nth) return w;
        return nullptr;
    }
    QPushButton *send() const { return screen->findChild<QPushButton *>("dbChatSend"); }
    bool spinnerShown() const {
        auto *stack = qobject_cast<QStackedWidget *>(send()->parentWidget());
        return stack && stack->currentIndex() == 1;
    }
    void waitIdle() { ASSERT_TRUE(testawait::spinUntil([this] { return !screen->pipeline()->busy(); }, 20000)); }
    void shoot(const char *state) {
        QTest::qWait(300); // the 240 ms scroll has ended
        const QPixmap frame = window->grab();
        ASSERT_FALSE(frame.isNull());
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        frame.save(dir + QStringLiteral("/db_chat_%1_%2.png").arg(state, dark ? "dark" : "light"));
    }

    QList<Scripted> script;
    LoopbackHttpServer server{aitest::scripted(&script)};
    aitest::AiRoute route{server, 5000, 2000};
    AiAssistantProvider *ai = nullptr;
    std::shared_ptr<testenv::SqlEngine> engine;
    QWidget *window = nullptr;
    DbChatScreen *screen = nullptr;
    bool dark = false;
};

} // namespace

TEST_F(DbChatScreenTest, WithoutAKeyTheBannerShowsAndNothingIsAsked) {
    WF_OPEN_ENGINE(e, "sqlite");
    setKey(QString());
    open(e);
    EXPECT_TRUE(shown("dbChatKeyBanner"));
    EXPECT_EQ(shown<QLabel>("dbChatKeyBannerText")->text(), "API Key AI belum diatur. Buka Settings \u2192 AI Assistant untuk mulai.");
    EXPECT_FALSE(screen->input()->isEnabled());
    EXPECT_EQ(screen->input()->placeholderText(), "Atur API Key AI dulu di Settings");
    EXPECT_FALSE(send()->isEnabled());
    QPushButton *chip = shown<QPushButton>("dbChatExample");
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->isEnabled());
    chip->click();
    EXPECT_EQ(FloatingMessage::current(screen), "Atur API Key AI di Settings dulu.");
    EXPECT_TRUE(screen->pipeline()->turns().isEmpty());
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
    shoot("no_key");

    // A key set in the settings takes effect at once.
    setKey("gsk-live");
    EXPECT_TRUE(testawait::spinUntil([this] { return !shown("dbChatKeyBanner"); }, 3000));
    EXPECT_TRUE(screen->input()->isEnabled());
    EXPECT_TRUE(send()->isEnabled());
    EXPECT_EQ(screen->input()->placeholderText(), "Tanya sesuatu tentang datamu\u2026");
}

TEST_F(DbChatScreenTest, EachStageShowsItsContentAndInFlightEverythingWaits) {
    WF_OPEN_ENGINE(e, "sqlite");
    e->exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)");
    e->exec("INSERT INTO items VALUES (1, 'pen'), (2, NULL)");
    setKey("gsk-test");
    open(e);
    EXPECT_TRUE(shown("dbChatEmpty"));
    QStringList chips;
    for (QPushButton *b : screen->findChildren<QPushButton *>("dbChatExample")) chips << b->text();
    EXPECT_EQ(chips.size(), 3);

    const QString slow =
        R"({"sql": "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1500000) SELECT id, name FROM items WHERE (SELECT count(*) FROM c) > 0 ORDER BY id", "explain": "both rows"})";
    script = {{slow, 200, 400}, {"Ada dua item.", 200, 400}};
    screen->input()->setPlainText("  apa saja?  ");
    send()->click();
    EXPECT_TRUE(screen->input()->toPlainText().isEmpty());
    // Writing: only its loader; the input, the send button and the chips wait.
    EXPECT_TRUE(shown("dbChatWriting"));
    EXPECT_FALSE(shown("dbChatSql"));
    EXPECT_FALSE(screen->input()->isEnabled());
    EXPECT_TRUE(spinnerShown());
    for (QPushButton *b : screen->findChildren<QPushButton *>("dbChatExample")) EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(shown<QLabel>("dbChatUserBubble")->text(), "apa saja?");
    EXPECT_LE(shown("dbChatUserBubble")->width(), 520);
    EXPECT_LE(shown("dbChatAssistantBubble")->width(), 640);

    ASSERT_TRUE(testawait::spinUntil([this] { return shown("dbChatRunning") != nullptr; }, 10000));
    EXPECT_FALSE(shown("dbChatWriting"));
    EXPECT_EQ(shown<QLabel>("dbChatExplain")->text(), "both rows");
    EXPECT_TRUE(shown("dbChatSql"));
    EXPECT_FALSE(shown("dbChatResult"));

    ASSERT_TRUE(testawait::spinUntil([this] { return shown("dbChatSummarizing") != nullptr; }, 10000));
    EXPECT_FALSE(shown("dbChatRunning"));
    auto *table = shown<QTableWidget>("dbChatResult");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 1)->text(), "NULL");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "name");

    waitIdle();
    EXPECT_FALSE(shown("dbChatSummarizing"));
    EXPECT_EQ(shown<QLabel>("dbChatSummaryText")->text(), "Ada dua item.");
    EXPECT_TRUE(screen->input()->isEnabled());
    EXPECT_FALSE(spinnerShown());
    shoot("finished");

    // An empty result: "0 baris." and then the summary.
    script = {{R"({"sql": "SELECT id FROM items WHERE id > 9"})"}, {"Tidak ada data."}};
    screen->input()->setPlainText("yang besar?");
    send()->click();
    waitIdle();
    DbChatTurnView *second = screen->turnViews().last();
    EXPECT_TRUE(second->findChild<QLabel *>("dbChatNoRows")->isVisibleTo(second));
    EXPECT_FALSE(second->resultTable());
    EXPECT_EQ(second->findChild<QLabel *>("dbChatSummaryText")->text(), "Tidak ada data.");
}

TEST_F(DbChatScreenTest, FailedTurnsShowTheirErrorAndRetry) {
    WF_OPEN_ENGINE(e, "sqlite");
    setKey("gsk-test");
    open(e);
    // Failed before any query: the error row and the retry only.
    script = {{"Maaf, tidak bisa."}};
    screen->pipeline()->ask("hapus semua");
    waitIdle();
    DbChatTurnView *first = screen->turnViews().first();
    EXPECT_FALSE(first->sqlBlock());
    EXPECT_EQ(first->findChild<QLabel *>("dbChatErrorText")->text(), "AI tidak menghasilkan SQL. Coba ubah pertanyaanmu.");
    EXPECT_TRUE(first->findChild<QPushButton *>("dbChatRetry")->isVisibleTo(first));

    // Blocked: the refused query in a collapsed block above the error.
    script = {{R"({"sql": "DELETE FROM items WHERE 1 = 1"})"}};
    screen->pipeline()->ask("hapus semua baris");
    waitIdle();
    DbChatTurnView *blocked = screen->turnViews().last();
    DbChatCollapsibleSql *block = blocked->sqlBlock();
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->isVisibleTo(blocked));
    EXPECT_FALSE(block->isExpanded());
    EXPECT_FALSE(block->findChild<QLabel *>("dbChatSqlText")->isVisibleTo(block));
    EXPECT_LT(block->y(), blocked->findChild<QWidget *>("dbChatErrorRow")->y());
    EXPECT_TRUE(blocked->findChild<QLabel *>("dbChatErrorText")->text().startsWith("Query diblokir demi keamanan"));
    shoot("failed");

    // Copying does not expand it; the header does.
    block->findChild<QPushButton *>("dbChatSqlCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "DELETE FROM items WHERE 1 = 1");
    EXPECT_EQ(FloatingMessage::current(screen), "SQL disalin");
    EXPECT_FALSE(block->isExpanded());
    QWidget *header = block->findChild<QWidget *>("dbChatSqlHeader");
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(40, header->height() / 2));
    EXPECT_TRUE(block->isExpanded());
    EXPECT_TRUE(block->findChild<QLabel *>("dbChatSqlText")->isVisibleTo(block));
    // The block keeps its state when the turn list changes.
    script = {{"x", 200, 300}};
    screen->pipeline()->ask("lagi");
    EXPECT_TRUE(block->isExpanded());
    // While a question is in flight every retry waits.
    for (QPushButton *b : screen->findChildren<QPushButton *>("dbChatRetry")) EXPECT_FALSE(b->isEnabled());
    waitIdle();
    QPushButton *retry = first->findChild<QPushButton *>("dbChatRetry");
    EXPECT_TRUE(retry->isEnabled());
    script = {{"x"}};
    retry->click();
    waitIdle();
    EXPECT_EQ(screen->pipeline()->turns().size(), 4);
    EXPECT_EQ(screen->pipeline()->turns().last()->question, "hapus semua");
}

TEST_F(DbChatScreenTest, ClosingWithAQuestionInFlightChangesNothing) {
    WF_OPEN_ENGINE(e, "sqlite");
    setKey("gsk-test");
    open(e);
    script = {{R"({"sql": "SELECT 1 AS a"})"}, {"sum", 200, 400}};
    screen->pipeline()->ask("satu?");
    ASSERT_TRUE(testawait::spinUntil([this] { return server.requests().size() == 2; }, 10000));
    const std::shared_ptr<BaseSession> own = screen->pipeline()->connection()->session();
    ASSERT_TRUE(own);
    delete window;
    window = nullptr;
    // The read-only connection closes with the screen.
    EXPECT_TRUE(testawait::spinUntil([&] { return own->state() == SessionState::disposed; }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(server.requests().size(), 2);
}

class DbChatLookTest : public DbChatScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DbChatLookTest, FinishedAndFailedTurns) {
    dark = GetParam();
    AppTheme::apply(dark);
    WF_OPEN_ENGINE(e, "sqlite");
    e->exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT, total REAL, created_at TEXT)");
    e->exec("INSERT INTO orders VALUES (1, 'Budi Santoso', 125000, '2024-05-01'), (2, 'Siti Aminah', 98000.5, '2024-05-02'), "
            "(3, NULL, 43000, '2024-05-03')");
    setKey("gsk-test");
    open(e);
    shoot("empty");
    script = {{R"({"sql": "SELECT customer, total, created_at FROM orders ORDER BY created_at", "explain": "Semua pesanan urut tanggal."})"},
              {"Ada 3 pesanan; total terbesar Rp125.000 dari Budi Santoso."},
              {R"({"sql": "UPDATE orders SET total = 0"})"}};
    screen->pipeline()->ask("Tampilkan semua pesanan");
    waitIdle();
    screen->pipeline()->ask("Nolkan semua total");
    waitIdle();
    shoot("turns");
    EXPECT_EQ(screen->pipeline()->turns().first()->step, DbChatStep::done);
    EXPECT_EQ(screen->pipeline()->turns().last()->step, DbChatStep::error);
}

INSTANTIATE_TEST_SUITE_P(Themes, DbChatLookTest, ::testing::Values(false, true));

} // namespace db_chat_screen_test
