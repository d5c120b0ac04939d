// The MongoDB JSON backup and restore against the in-test wire-protocol server: the format,
// paging, a collection that fails, and the restore's counting (a duplicate _id included).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "domain/services/db/io/mongo_json_backup.h"
#include "domain/services/db/mongodb_session.h"
#include "support/await.h"
#include "support/mongo_wire_server.h"
#include "support/qt_printers.h"

namespace mongo_json_backup_test {

namespace {

using mongo_json::LogType;
using testawait::await;

const QDateTime kAt(QDate(2026, 3, 5), QTime(14, 7, 9));

ConnectionProfile profileFor(int port, const QString &db) {
    ConnectionProfile p("m1", "mongo", "MongoDB", "127.0.0.1", port, "", "");
    p.dbName = db;
    return p;
}

QString readFile(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

struct Captured {
    QStringList log;
    QList<double> progress;
};

// The session blocks; the server answers on this thread's event loop.
template <typename F> auto offThread(F f) { return await(QtConcurrent::run(std::move(f)), 60000); }

class MongoJsonTest : public ::testing::Test {
protected:
    mongo_json::BackupOutcome backup(const QString &db, const QStringList &selected, Captured &run, bool compress = false) {
        mongo_json::BackupRequest r;
        r.profile = profileFor(server.port(), db);
        r.database = db;
        r.selected = selected;
        r.outputDir = dir.path();
        r.compress = compress;
        r.local = kAt;
        return offThread([&] {
            MongoDBSession session;
            auto out = mongo_json::runBackup(
                session, r, [&](const QString &l, LogType) { run.log << l; }, [&](double p) { run.progress << p; });
            session.dispose().waitForFinished();
            return out;
        });
    }
    mongo_json::RestoreOutcome restore(const QString &db, const QString &file, bool stop, Captured &run) {
        return offThread([&] {
            MongoDBSession session;
            auto out = mongo_json::runRestore(
                session, profileFor(server.port(), db), db, file, stop, [&](const QString &l, LogType) { run.log << l; },
                [&](double p) { run.progress << p; });
            session.dispose().waitForFinished();
            return out;
        });
    }
    QString write(const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }
    MongoWireServer server;
    QTemporaryDir dir;
};

} // namespace

TEST_F(MongoJsonTest, BackupSortsMembersAndPagesAtTheBoundary) {
    for (int i = 0; i < 2500; ++i) server.insert("shop", "b", QStringLiteral(R"({"_id": "b%1", "n": "%1"})").arg(i));
    for (int i = 0; i < 2499; ++i) server.insert("shop", "a", QStringLiteral(R"({"_id": "a%1"})").arg(i));
    server.createCollection("shop", "c_empty");
    Captured run;
    const mongo_json::BackupOutcome out = backup("shop", {}, run);
    ASSERT_FALSE(out.failed) << run.log.join('\n').toStdString();
    EXPECT_EQ(out.path, dir.filePath("shop_2026-03-05_14-07.json"));
    const QString text = readFile(out.path);
    EXPECT_TRUE(text.startsWith(R"({"a":[{"_id":"a0"},{"_id":"a1"})"));
    EXPECT_TRUE(text.contains(R"(],"b":[{"_id":"b0","n":"0"},)"));
    EXPECT_TRUE(text.endsWith(R"(],"c_empty":[]})"));
    EXPECT_FALSE(text.contains('\n'));
    // 2,500 documents take a second read that ends them; 2,499 take one.
    int findsA = 0, findsB = 0;
    for (const auto &c : server.commands()) {
        if (c.name != "find" && c.name != "aggregate") continue;
        if (c.json.contains(R"("a")")) ++findsA;
        if (c.json.contains(R"("b")")) ++findsB;
    }
    EXPECT_EQ(findsA, 1);
    EXPECT_EQ(findsB, 2);
    EXPECT_TRUE(run.log.contains("✅ Selesai! 3 koleksi, 4999 dokumen di-export."));

    Captured filtered;
    const QString only = readFile(backup("shop", {"b"}, filtered).path);
    EXPECT_TRUE(only.startsWith(R"({"b":[)"));
    EXPECT_TRUE(filtered.log.contains("🎯 Filter aktif: 1 koleksi"));
}

TEST_F(MongoJsonTest, EmptyDatabaseAndACompressedRoundTrip) {
    server.createCollection("empty", "x");
    Captured none;
    EXPECT_EQ(readFile(backup("nothing", {}, none).path), "{}");
    server.insert("shop", "items", R"({"_id": "1", "name": "kopi"})");
    server.insert("shop", "items", R"({"_id": "2", "name": "teh \"hijau\" ☕"})");
    Captured run;
    const mongo_json::BackupOutcome out = backup("shop", {}, run, true);
    ASSERT_TRUE(out.path.endsWith(".json.gz"));
    EXPECT_FALSE(QFile::exists(dir.filePath("shop_2026-03-05_14-07.json")));
    Captured back;
    const mongo_json::RestoreOutcome r = restore("copy", out.path, false, back);
    EXPECT_EQ(r.ok, 2);
    EXPECT_EQ(r.failCount, 0);
    EXPECT_EQ(server.count("copy", "items"), 2);
    EXPECT_TRUE(server.document("copy", "items", 1).contains("teh \\\"hijau\\\" ☕"));
    EXPECT_TRUE(back.log.contains("✅ Restore berhasil! 2 dokumen ter-insert."));
}

TEST_F(MongoJsonTest, ACollectionThatFailsIsClosedAndListed) {
    for (const char *c : {"a", "b", "c"}) server.insert("shop", c, R"({"x": "1"})");
    server.refuse("find:b");
    server.refuse("aggregate:b");
    Captured run;
    const mongo_json::BackupOutcome out = backup("shop", {}, run);
    const Json file = mongo_json::readBackupFile(out.path);
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file.size(), 3u);
    EXPECT_EQ(file["a"].size(), 1u);
    EXPECT_TRUE(file["b"].empty());
    EXPECT_EQ(file["c"].size(), 1u);
    EXPECT_EQ(out.problems.size(), 1);
    EXPECT_TRUE(out.problems.value(0).startsWith("Koleksi `b` gagal: "));
    EXPECT_TRUE(run.log.contains("    ✔ b — 0 dokumen"));
    EXPECT_TRUE(run.log.contains(QStringLiteral("\u26A0\uFE0F BACKUP TIDAK LENGKAP — 1 masalah:")));
}

TEST_F(MongoJsonTest, RestoreCountsEveryElementOnce) {
    server.insert("shop", "items", R"({"_id": "dup"})");
    const QString file = write("b.json", R"({"items":[{"_id":"new1"},"text",7,{"_id":"dup"},{"_id":"new2"}],"meta":5,"other":[{"k":"v"}]})");
    Captured skip;
    const mongo_json::RestoreOutcome r = restore("shop", file, false, skip);
    EXPECT_EQ(r.ok, 3);
    EXPECT_EQ(r.failCount, 3); // two non-objects and the duplicate
    EXPECT_TRUE(skip.log.contains("  ⚠ Skip `meta` — nilai bukan array dokumen."));
    EXPECT_TRUE(skip.log.contains("⚠️ Restore selesai dengan PERINGATAN: 3 OK, 3 gagal/skip."));
    EXPECT_TRUE(std::any_of(skip.log.begin(), skip.log.end(), [](const QString &l) { return l.startsWith("  ⚠ Skip dokumen di `items`: "); }));

    // Stop mode: a failure in the second collection keeps the first.
    const QString second = write("c.json", R"({"first":[{"_id":"f1"},{"_id":"f2"}],"items":[{"_id":"dup"},{"_id":"never"}]})");
    Captured stop;
    const mongo_json::RestoreOutcome s = restore("shop", second, true, stop);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(server.count("shop", "first"), 2);
    EXPECT_TRUE(stop.log.contains("   2 dokumen ter-insert sebelum dihentikan."));
    EXPECT_TRUE(std::any_of(stop.log.begin(), stop.log.end(), [](const QString &l) { return l.startsWith("❌ STOP — gagal insert di `items`: "); }));

    Captured array;
    const mongo_json::RestoreOutcome a = restore("shop", write("a.json", "[{}]"), false, array);
    EXPECT_TRUE(a.failed);
    EXPECT_TRUE(array.log.contains("❌ Format tidak valid — diharapkan objek JSON {koleksi: [dokumen...]}."));
    Captured bad;
    EXPECT_TRUE(restore("shop", write("bad.json", "{\"a\":[\"\xff\"]}"), false, bad).failed);
    EXPECT_TRUE(bad.log.last().startsWith("❌ Error: "));
}

} // namespace mongo_json_backup_test
