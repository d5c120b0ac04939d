// The code generator screen offscreen: its views (progress, error, empty, code), the cache
// that runs each generator once, the targets' file names, and copy and save through the
// clipboard and the file dialog's test seam.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include "core/utils/async.h"
#include "presentation/screens/db_codegen/db_codegen_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "support/screenshot_folder.h"
#include "support/stub_session.h"
#include "support/test_env.h"

namespace db_codegen_screen_test {

namespace {

// Answers the schema read with rows, a failure, or only when the test lets it.
class SchemaSession : public StubSession {
public:
    QFuture<Rows> getTableSchema(const QString &database, const QString &table) override {
        asked << database + "/" + table;
        if (held) return held->future();
        if (!failure.isEmpty()) return async::failed<Rows>(failure);
        return async::ready(rows);
    }
    Rows rows;
    QString failure;
    std::shared_ptr<QPromise<Rows>> held;
    QStringList asked;
};

Rows userRows() {
    return {Row{{"Field", "id"}, {"Type", "bigint(20)"}, {"Null", "NO"}, {"Key", "PRI"}, {"Extra", "auto_increment"}},
            Row{{"Field", "name"}, {"Type", "varchar(80)"}, {"Null", "NO"}},
            Row{{"Field", "email"}, {"Type", "varchar(120)"}, {"Null", "YES"}},
            Row{{"Field", "created_at"}, {"Type", "timestamp"}, {"Null", "YES"}},
            Row{{"Field", "updated_at"}, {"Type", "timestamp"}, {"Null", "YES"}}};
}

class DbCodegenScreenTest : public testenv::PreferencesTest {
protected:
    void TearDown() override {
        screen.reset();
        FilePicker::setRequestAnswerForTesting({});
        PreferencesTest::TearDown();
    }
    DbCodegenScreen *open(const QString &table = "users") {
        screen = std::make_unique<DbCodegenScreen>(session, "shop", table, true);
        screen->resize(1280, 860);
        screen->show();
        return screen.get();
    }
    bool loaded() {
        return QTest::qWaitFor([&] { return screen->view() != DbCodegenScreen::View::loading; }, 5000);
    }

    std::shared_ptr<SchemaSession> session = std::make_shared<SchemaSession>();
    std::unique_ptr<DbCodegenScreen> screen;
};

} // namespace

TEST_F(DbCodegenScreenTest, ShowsProgressThenTheEloquentModel) {
    session->rows = userRows();
    session->held = async::startedPromise<Rows>();
    auto *sc = open();
    QTest::qWait(20);
    EXPECT_EQ(sc->view(), DbCodegenScreen::View::loading);
    EXPECT_EQ(session->asked, QStringList{"shop/users"});
    session->held->addResult(userRows());
    session->held->finish();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(sc->view(), DbCodegenScreen::View::body);
    EXPECT_EQ(sc->selected(), 0);
    EXPECT_TRUE(sc->shownCode().startsWith("<?php\n\nnamespace App\\Models;"));
    EXPECT_EQ(sc->headerText(), "User · 5 kolom");
    sc->select(6);
    EXPECT_EQ(sc->headerText(), "User · 5 kolom");
    EXPECT_TRUE(sc->shownCode().startsWith("package models\n"));
}

TEST_F(DbCodegenScreenTest, EachTargetIsGeneratedOnce) {
    session->rows = userRows();
    auto *sc = open();
    ASSERT_TRUE(loaded());
    const int first = sc->generatorRuns(); // the Eloquent model shown at start
    EXPECT_EQ(first, 1);
    sc->select(3);
    const QString prisma = sc->shownCode();
    sc->select(0);
    sc->select(3);
    EXPECT_EQ(sc->generatorRuns(), 2);
    EXPECT_EQ(sc->shownCode(), prisma);
    EXPECT_EQ(sc->codeFor(9), QString());
}

// The screen names files by the table it was opened with, qualified names included (the
// whole table of names is the generators' test).
TEST_F(DbCodegenScreenTest, FileNamesFollowTheTableItWasOpenedWith) {
    session->rows = userRows();
    auto *sc = open("public.orders");
    ASSERT_TRUE(loaded());
    const QStringList names{"PublicOrder.php", "create_public.orders_table.php", "PublicOrderFactory.php", "schema.prisma",
                            "PublicOrder.ts",  "publicorder.dart",               "publicorder.go",         "PublicOrder.py"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sc->fileNameFor(i), names[i]) << i;
}

TEST_F(DbCodegenScreenTest, SaveWritesTheShownTextAndCancelWritesNothing) {
    session->rows = userRows();
    auto *sc = open();
    ASSERT_TRUE(loaded());
    sc->select(1);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.php");
    QFile::remove(path);
    {
        QFile old(path); // an older, longer file is replaced, not appended to
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(20000, 'x'));
    }
    std::optional<FilePicker::Request> asked;
    std::optional<QStringList> answer = QStringList{path};
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) {
        asked = r;
        return answer;
    });
    ASSERT_TRUE(async::waitFor(sc->save(), 5000));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->kind, FilePicker::Kind::saveFile);
    EXPECT_EQ(asked->title, "Simpan create_users_table.php");
    EXPECT_EQ(asked->options.filter, QString());
    EXPECT_EQ(asked->options.startIn, "create_users_table.php");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_EQ(written, sc->shownCode().toUtf8());
    EXPECT_TRUE(written.endsWith("};\n"));
    EXPECT_EQ(FloatingMessage::current(sc), "Tersimpan: " + path);

    // Cancel: nothing written, nothing shown.
    screen.reset();
    sc = open();
    ASSERT_TRUE(loaded());
    answer = std::nullopt;
    const QString other = dir.filePath("never.php");
    ASSERT_TRUE(async::waitFor(sc->save(), 5000));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(FloatingMessage::current(sc), QString());

    // A folder that cannot be written shows the failure.
    answer = QStringList{dir.filePath("missing/folder/x.php")};
    ASSERT_TRUE(async::waitFor(sc->save(), 5000));
    EXPECT_TRUE(FloatingMessage::current(sc).startsWith("Gagal menyimpan: ")) << FloatingMessage::current(sc).toStdString();
}

TEST_F(DbCodegenScreenTest, CopyPutsTheShownTextOnTheClipboard) {
    session->rows = userRows();
    auto *sc = open();
    ASSERT_TRUE(loaded());
    sc->select(7);
    ASSERT_TRUE(async::waitFor(sc->copy(), 5000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sc->shownCode());
    EXPECT_TRUE(sc->shownCode().endsWith("\n"));
    EXPECT_EQ(FloatingMessage::current(sc), "Disalin ke clipboard");
}

TEST_F(DbCodegenScreenTest, FailingAndEmptySchemas) {
    session->failure = "Lost connection to server during query";
    auto *sc = open();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(sc->view(), DbCodegenScreen::View::error);
    EXPECT_EQ(sc->error().value_or(QString()), "Lost connection to server during query");
    EXPECT_EQ(sc->generatorRuns(), 0);

    session->failure.clear();
    session->rows = {Row{{"Type", "int"}}}; // nameless rows only
    sc = open();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(sc->view(), DbCodegenScreen::View::empty);
    EXPECT_EQ(sc->generatorRuns(), 0);
}

// With WF_SCREENSHOT set, the screen with the Laravel migration and with the Go struct.
TEST_F(DbCodegenScreenTest, LooksAreSavedForAPersonToCompare) {
    if (qEnvironmentVariable("WF_SCREENSHOT").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    session->rows = userRows();
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        auto *sc = open();
        ASSERT_TRUE(loaded());
        sc->select(1);
        QTest::qWait(200);
        shotfolder::save(*sc, "codegen-migration-" + suffix);
        sc->select(6);
        QTest::qWait(200);
        shotfolder::save(*sc, "codegen-go-" + suffix);
    });
}

} // namespace db_codegen_screen_test
