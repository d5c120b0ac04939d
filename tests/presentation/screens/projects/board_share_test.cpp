// Sharing a board and importing one, against two loopback fakes standing for the file-drop
// and paste services (they also serve the downloads): the question before anything leaves,
// which answer gives the URL, what the uploaded text holds (read back with base64, gzip and
// jq), and an import that adds a whole board with fresh ids or nothing at all.
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/services/api_workspace/collection_share_service.h"
#include "domain/services/projects/board_share.h"
#include "platform/preferences.h"
#include "presentation/screens/projects/board_share_dialogs.h"
#include "presentation/screens/projects/project_detail_screen.h"
#include "presentation/screens/projects/projects_screen.h"
#include "presentation/widgets/floating_message.h"
#include "support/board_fixture.h"
#include "support/loopback_http_server.h"

namespace board_share_test {

namespace {

using namespace boardfixture;

class BoardShareTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        Preferences::instance().setString("projects_share_filedrop_url", drop.baseUrl());
        Preferences::instance().setString("projects_share_paste_url", paste.baseUrl() + "/");
    }
    QList<HttpExchange> uploads(const LoopbackHttpServer &s) {
        QList<HttpExchange> out;
        for (const HttpExchange &e : s.requests())
            if (e.method != "GET") out << e;
        return out;
    }
    // Shares board "p" from its screen, answering the question with `share`; the URL shown, or
    // the floating message's text prefixed with "!".
    QString share(bool agree = true) {
        auto s = std::make_unique<ProjectDetailScreen>(*projects().projectById("p"));
        s->resize(1000, 700);
        s->show();
        settle();
        s->_shareBoard();
        settle();
        auto *ask = s->findChild<QWidget *>("boardShareConfirm");
        EXPECT_NE(ask, nullptr);
        if (!ask) return {};
        QTest::mouseClick(ask->findChild<QPushButton *>(agree ? "boardShareConfirmShare" : "boardShareConfirmCancel"), Qt::LeftButton);
        settle();
        if (!agree) return {};
        QString out;
        testawait::spinUntil(
            [&] {
                if (auto *r = s->findChild<QWidget *>("boardShareResult"); r && r->isVisible())
                    out = r->findChild<QLabel *>("boardShareUrl")->text();
                else if (!FloatingMessage::current(s.get()).isEmpty())
                    out = "!" + FloatingMessage::current(s.get());
                return !out.isEmpty();
            },
            30000);
        return out;
    }
    void seedShared() {
        TaskItem a = card("a", "p", "k", 0);
        a.attachments = {{"plan.pdf", "/home/someone/Documents/kanban_attachments/1_plan.pdf", 42}};
        a.subTasks = {{"s1", "one", true}};
        seed({project("p", "Alpha", 3, "desc")}, {column("m", "p", "Done", 1), column("k", "p", "Doing", 0)},
             {a, inTrash(card("t", "p", "k", 1)), card("b", "p", "m", 0)});
    }
    LoopbackHttpServer drop{[](const HttpExchange &) { return HttpAnswer{500, "no"}; }};
    LoopbackHttpServer paste{[](const HttpExchange &) { return HttpAnswer{500, "no"}; }};
};

TEST_F(BoardShareTest, ADeclinedQuestionUploadsNothing) {
    seedShared();
    share(false);
    QTest::qWait(50);
    EXPECT_TRUE(drop.requests().isEmpty());
    EXPECT_TRUE(paste.requests().isEmpty());
}

TEST_F(BoardShareTest, TheURLComesFromTheFirstServiceThatTakesTheText) {
    seedShared();
    const QString pasteBase = paste.baseUrl();
    const struct {
        const char *what;
        HttpAnswer drop, paste;
        QString url;
        int pastes;
    } cases[] = {
        {"file drop 200", {200, "  https://drop.example/abc/wrenfold-board.txt \n", "text/plain"}, {500, ""}, "https://drop.example/abc/wrenfold-board.txt", 0},
        {"paste 201 with location", {503, "busy"}, {201, "ignored", "text/plain", false, {{"Location", "https://paste.example/Xy"}}}, "https://paste.example/Xy", 1},
        {"paste 200 with a bare key", {.closeWithoutAnswer = true}, {200, " Xy12 \n", "text/plain"}, pasteBase + "/Xy12.txt", 1},
        {"paste 200 with a URL body", {404, ""}, {200, "https://paste.example/Q\n", "text/plain"}, "https://paste.example/Q", 1},
        {"both failing", {500, ""}, {500, ""}, "!Upload failed. Check your internet connection.", 1},
    };
    int pastesBefore = 0;
    for (const auto &c : cases) {
        drop.setHandler([a = c.drop](const HttpExchange &) { return a; });
        paste.setHandler([a = c.paste](const HttpExchange &) { return a; });
        EXPECT_EQ(share(), c.url) << c.what;
        EXPECT_EQ(uploads(paste).size() - pastesBefore, c.pastes) << c.what;
        pastesBefore = int(uploads(paste).size());
    }
    const HttpExchange put = uploads(drop).last();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.path, "/wrenfold-board.txt");
    EXPECT_EQ(put.header("Max-Days"), "30");
    EXPECT_EQ(put.header("Content-Type"), "text/plain");
    const HttpExchange post = uploads(paste).last();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/api/v2/");
    const QUrlQuery form(QString::fromLatin1(post.body));
    EXPECT_EQ(form.queryItemValue("syntax"), "text");
    EXPECT_EQ(form.queryItemValue("days_to_expiry"), "30");
    EXPECT_EQ(form.queryItemValue("content", QUrl::FullyDecoded), QString::fromLatin1(put.body));
}

TEST_F(BoardShareTest, TheUploadedTextHoldsTheLiveCardsWithoutPathsAndReadsWithTheUsualTools) {
    seedShared();
    drop.setHandler([](const HttpExchange &) { return HttpAnswer{200, "https://drop.example/x", "text/plain"}; });
    ASSERT_EQ(share(), "https://drop.example/x");
    const QByteArray text = uploads(drop).last().body;
    EXPECT_FALSE(text.contains('\n'));
    QProcess p;
    p.start("bash", {"-c", "base64 -d | gzip -d | jq -c '[keys_unsorted, .format, .project.name, [.columns[].id], [.cards[].id], "
                           "[.cards[].attachments[] | [.name, .path, .size]]]'"});
    ASSERT_TRUE(p.waitForStarted(5000));
    p.write(text);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardOutput().trimmed(),
              R"([["format","project","columns","cards"],"WRENFOLD_BOARD_V1","Alpha",["k","m"],["a","b"],[["plan.pdf","",42]]])");
}

class BoardImportTest : public BoardShareTest {
protected:
    void SetUp() override {
        BoardShareTest::SetUp();
        seed({project("o", "Other")}, {column("oc", "o", "Only", 0)}, {});
        host.resize(1000, 700);
        screen = new ProjectsScreen(&host);
        screen->resize(1000, 700);
        host.show();
        settle();
    }
    void TearDown() override {
        delete screen;
        BoardShareTest::TearDown();
    }
    // Serves `body` at /b on the file-drop fake.
    void serve(const QByteArray &body, int status = 200, int delayMs = 0) {
        drop.setHandler([body, status, delayMs](const HttpExchange &) {
            HttpAnswer a{status, body, "text/plain"};
            a.delayMs = delayMs;
            return a;
        });
    }
    static Json sharedBoard() {
        Json cols = Json::array();
        for (const char *id : {"abcd-1", "abcd-2"}) {
            KanbanColumn c{id, QString("Col ") + id, "p", 0, 0xFF10B981};
            cols.push_back(c.toJson());
        }
        Json cards = Json::array();
        const char *columnOf[] = {"abcd-1", "abcd-2", "gone"};
        for (int i = 0; i < 3; ++i) {
            TaskItem t = card(QString("wxyz-%1").arg(i), "p", QString(columnOf[i]), i);
            t.createdAt = {QDateTime(QDate(2024, 2, 2), QTime(2, 2)), 0};
            cards.push_back(t.toJson());
        }
        Json board = Json::object();
        board["format"] = "WRENFOLD_BOARD_V1";
        board["project"] = project("p", "Shared", 5, "from a friend").toJson();
        board["columns"] = cols;
        board["cards"] = cards;
        return board;
    }
    static QByteArray encoded(const Json &board) { return BoardShare::encode(board).toLatin1(); }
    // Runs an import of `url` in a fresh dialog; the dialog is left for the test (null once closed).
    QPointer<BoardImportDialog> importFrom(const QString &url) {
        QPointer<BoardImportDialog> d = screen->_showImportBoardDialog();
        settle();
        d->urlField()->setText(url);
        QTest::mouseClick(d->importButton(), Qt::LeftButton);
        testawait::spinUntil([&] { return !d || !d->isVisible() || !d->isBusy(); }, 30000);
        testawait::await(tasks().whenSaved(), 5000);
        testawait::await(projects().whenSaved(), 5000);
        settle();
        return d;
    }
    QWidget host;
    ProjectsScreen *screen = nullptr;
};

TEST_F(BoardImportTest, ABoardArrivesWholeWithFreshIdsEveryTime) {
    serve(encoded(sharedBoard()) + "\n");
    const BoardTime before = BoardTime::now();
    ASSERT_EQ(importFrom(drop.baseUrl() + "/b"), nullptr) << "a success closes the dialog";
    EXPECT_EQ(FloatingMessage::current(&host), "Board \"Shared (Imported)\" berhasil diimport!");
    ASSERT_EQ(importFrom(drop.baseUrl() + "/b"), nullptr);

    QList<Project> imported;
    for (const Project &p : projects().projects())
        if (p.name == "Shared (Imported)") imported << p;
    ASSERT_EQ(imported.size(), 2);
    QSet<QString> ids;
    for (const Project &p : imported) {
        EXPECT_EQ(p.colorIndex, 5);
        EXPECT_EQ(p.description, "from a friend");
        EXPECT_GE(p.createdAt.microsSinceEpoch(), before.microsSinceEpoch());
        ids.insert(p.id);
        const QList<KanbanColumn> cols = projects().columnsOf(p.id);
        ASSERT_EQ(cols.size(), 2) << "columns sharing their first four characters all arrive";
        for (const KanbanColumn &c : cols) ids.insert(c.id);
        const QList<TaskItem> cards = tasks().byProject(p.id);
        ASSERT_EQ(cards.size(), 3);
        for (const TaskItem &t : cards) {
            ids.insert(t.id);
            EXPECT_EQ(t.createdAt.time, QDateTime(QDate(2024, 2, 2), QTime(2, 2))) << "cards keep their own creation time";
        }
        for (const TaskItem &t : cards) {
            if (t.title == "Card wxyz-2") {
                EXPECT_EQ(t.columnId, cols[0].id) << "an unknown column: the first shared one";
            }
        }
    }
    EXPECT_EQ(ids.size(), 2 * (1 + 2 + 3));
    EXPECT_TRUE(tasks().activityOf(imported[0].id).isEmpty());
}

TEST_F(BoardImportTest, AnswersThatAreNoBoardShowTheirLineAndAddNothing) {
    Json otherFormat = sharedBoard();
    otherFormat["format"] = "WRENFOLD_SHARE_V1";
    Json badCard = sharedBoard();
    badCard["cards"][2]["title"] = 7;
    Json noCards = sharedBoard();
    noCards.erase("cards");
    const QByteArray bomb = CollectionShareService::gzip(QByteArray(BoardShare::kMaxBytes + 1, '\0')).toBase64();
    const struct {
        const char *what;
        QByteArray body;
        int status;
        QString error; // a prefix
    } cases[] = {
        {"404", "missing", 404, "HTTP 404"},
        {"another format", encoded(otherFormat), 200, "Format tidak valid"},
        {"an HTML page", "<!DOCTYPE html><html><body>hello</body></html>", 200, "Error: the answer is not base64 text"},
        {"a gzip bomb", bomb, 200, "Error: the shared board is larger than 50 MB"},
        {"a bad card after good ones", encoded(badCard), 200, "Error: a card's \"title\""},
        {"no cards", encoded(noCards), 200, "Error: the board has no \"cards\""},
    };
    const int projectsBefore = int(projects().projects().size());
    QPointer<BoardImportDialog> d = screen->_showImportBoardDialog();
    settle();
    for (const auto &c : cases) {
        serve(c.body, c.status);
        d->urlField()->setText(drop.baseUrl() + "/b");
        QTest::mouseClick(d->importButton(), Qt::LeftButton);
        ASSERT_TRUE(testawait::spinUntil([&] { return !d->isBusy(); }, 30000)) << c.what;
        settle();
        EXPECT_TRUE(d->errorText().startsWith(c.error)) << c.what << ": " << d->errorText().toStdString();
        EXPECT_TRUE(d->importButton()->isEnabled()) << c.what;
        EXPECT_EQ(projects().projects().size(), projectsBefore) << c.what;
        EXPECT_EQ(projects().columns().size(), 1) << c.what;
        EXPECT_TRUE(tasks().tasks().isEmpty()) << c.what;
    }
    // An empty field does nothing at all.
    const auto asked = drop.requests().size();
    d->urlField()->setText("   ");
    QTest::mouseClick(d->importButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(d->isBusy());
    EXPECT_EQ(drop.requests().size(), asked);
    EXPECT_TRUE(d->isVisible());
}

TEST_F(BoardImportTest, AProjectsScreenClosedMeanwhileGetsNothing) {
    serve(encoded(sharedBoard()), 200, 200);
    QPointer<BoardImportDialog> d = screen->_showImportBoardDialog();
    settle();
    d->urlField()->setText(drop.baseUrl() + "/b");
    QTest::mouseClick(d->importButton(), Qt::LeftButton);
    EXPECT_TRUE(d->isBusy());
    delete screen;
    screen = nullptr;
    ASSERT_TRUE(testawait::spinUntil([&] { return !d || !d->isVisible(); }, 30000)) << "the dialog goes with its screen's answer";
    settle();
    EXPECT_EQ(projects().projects().size(), 1);
    EXPECT_TRUE(tasks().tasks().isEmpty());
}

} // namespace

} // namespace board_share_test
