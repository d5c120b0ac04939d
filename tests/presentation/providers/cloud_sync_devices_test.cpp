// Two whole devices, each a wrenfold_sync_device process with its own HOME (preferences, keys,
// notes) and clock, against one loopback sync server in this process.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/await.h"
#include "support/sync_server.h"

namespace cloud_sync_devices_test {

namespace {

constexpr int kWaitMs = 60000;

class DeviceProcess {
public:
    // `home` is shared by a device and its compact window.
    DeviceProcess(const QString &home, bool compact = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("WF_KEYCHAIN", "file");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args;
        if (compact) args << "--compact";
        m_process.start(QCoreApplication::applicationDirPath() + "/wrenfold_sync_device", args);
        m_ready = m_process.waitForStarted(10000) && reply().value("ready", false);
    }
    ~DeviceProcess() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool ready() const { return m_ready; }

    // Sends one command and spins this process's event loop (the server lives in it) until the
    // answer line comes.
    Json send(Json cmd) {
        m_process.write(QByteArray::fromStdString(cmd.dump()) + '\n');
        const Json out = reply();
        EXPECT_TRUE(out.value("ok", false)) << cmd.dump() << " -> " << out.dump();
        return out;
    }
    QStringList ids(const QString &type) {
        QStringList out;
        const Json listed = send({{"op", "list"}, {"type", type}});
        for (const Json &r : listed["records"]) out << QString::fromStdString(r["id"].get<std::string>());
        return out;
    }
    QString field(const QString &type, const QString &id, const char *name) {
        const Json listed = send({{"op", "list"}, {"type", type}});
        for (const Json &r : listed["records"])
            if (r["id"] == id.toStdString()) return QString::fromStdString(r["json"].value(name, std::string()));
        return "<absent>";
    }
    QStringList trash() { return send({{"op", "trash"}})["ids"].get<QStringList>(); }
    QString sync() {
        send({{"op", "sync"}});
        return QString::fromStdString(send({{"op", "state"}})["status"].get<std::string>());
    }

private:
    Json reply() {
        QByteArray line;
        testawait::spinUntil(
            [&] {
                if (!m_process.canReadLine()) return m_process.state() == QProcess::NotRunning;
                line = m_process.readLine();
                return true;
            },
            kWaitMs);
        const Json j = Json::parse(line.toStdString(), nullptr, false);
        return j.is_object() ? j : Json{{"ok", false}, {"error", "no answer: " + line.toStdString()}};
    }
    QProcess m_process;
    bool m_ready = false;
};

class CloudSyncDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<SyncServer>();
        a = std::make_unique<DeviceProcess>(homeA.path());
        b = std::make_unique<DeviceProcess>(homeB.path());
        ASSERT_TRUE(a->ready() && b->ready());
        login(*a, true);
        login(*b, false);
    }
    void login(DeviceProcess &d, bool registerFirst) {
        d.send({{"op", "login"}, {"url", server->baseUrl()}, {"user", "ana"}, {"password", "sandi-rahasia-1"},
                {"passphrase", "frasa sandi panjang"}, {"register", registerFirst}});
    }
    QTemporaryDir homeA, homeB;
    std::unique_ptr<SyncServer> server;
    std::unique_ptr<DeviceProcess> a, b;
};

QString addSnippet(DeviceProcess &d, const QString &title) {
    return QString::fromStdString(d.send({{"op", "add_snippet"}, {"title", title}})["id"].get<std::string>());
}

} // namespace

TEST_F(CloudSyncDevicesTest, FirstSyncsExchangeEverything) {
    const QString fromA = addSnippet(*a, "dari A");
    const QString fromB = addSnippet(*b, "dari B");
    // Each device starts with its own built-in snippets (ids of its own) besides the added one.
    const qsizetype onA = a->ids("snippet").size(), onB = b->ids("snippet").size();
    EXPECT_TRUE(a->sync().startsWith("Tersinkron • "));
    b->sync();
    a->sync();
    const QStringList finalA = a->ids("snippet"), finalB = b->ids("snippet");
    EXPECT_TRUE(finalA.contains(fromB));
    EXPECT_TRUE(finalB.contains(fromA));
    EXPECT_EQ(finalA.size(), onA + onB);
    EXPECT_EQ(QSet<QString>(finalA.begin(), finalA.end()), QSet<QString>(finalB.begin(), finalB.end()));
}

TEST_F(CloudSyncDevicesTest, NoLostUpdate) {
    const QString id = addSnippet(*a, "asal");
    a->sync();
    b->sync();
    a->sync(); // takes B's built-in snippets, so the next run brings only the edit
    a->send({{"op", "edit"}, {"type", "snippet"}, {"id", id}, {"field", "title"}, {"value", "A t1"}});
    b->send({{"op", "advance"}, {"ms", 5000}});
    b->send({{"op", "edit"}, {"type", "snippet"}, {"id", id}, {"field", "title"}, {"value", "B t2"}});
    b->sync();
    const int pushesBefore = [&] {
        int n = 0;
        for (const auto &ex : server->requests()) n += ex.path == "/sync/push";
        return n;
    }();
    EXPECT_EQ(a->sync(), "Tersinkron • 0 dikirim • 1 diterima");
    int pushesAfter = 0;
    for (const auto &ex : server->requests()) pushesAfter += ex.path == "/sync/push";
    EXPECT_EQ(pushesAfter, pushesBefore);
    EXPECT_EQ(a->field("snippet", id, "title"), "B t2");
    b->sync();
    EXPECT_EQ(b->field("snippet", id, "title"), "B t2");
}

TEST_F(CloudSyncDevicesTest, DeletionsTravelAndALaterEditWins) {
    const QString gone = addSnippet(*a, "dihapus");
    const QString edited = addSnippet(*a, "diubah di B");
    a->sync();
    b->sync();
    a->send({{"op", "remove_snippet"}, {"id", gone}});
    a->send({{"op", "remove_snippet"}, {"id", edited}});
    b->send({{"op", "advance"}, {"ms", 5000}});
    b->send({{"op", "edit"}, {"type", "snippet"}, {"id", edited}, {"field", "title"}, {"value", "B menang"}});
    a->sync();
    b->sync();
    EXPECT_FALSE(b->ids("snippet").contains(gone));
    EXPECT_EQ(b->field("snippet", edited, "title"), "B menang");
    a->sync();
    EXPECT_EQ(a->field("snippet", edited, "title"), "B menang");
    EXPECT_FALSE(a->ids("snippet").contains(gone));
    EXPECT_TRUE(a->send({{"op", "journal"}})["journal"].size() == 1); // the sent tombstone
}

TEST_F(CloudSyncDevicesTest, NotesTrashSurvivesAndTravels) {
    const QString kept = QString::fromStdString(a->send({{"op", "add_note"}, {"title", "tetap"}})["id"].get<std::string>());
    const QString trashed = QString::fromStdString(a->send({{"op", "add_note"}, {"title", "ke sampah"}})["id"].get<std::string>());
    const QString localTrash = QString::fromStdString(b->send({{"op", "add_note"}, {"title", "sampah B"}})["id"].get<std::string>());
    b->send({{"op", "delete_page"}, {"id", localTrash}});
    a->sync();
    b->sync();
    a->send({{"op", "delete_page"}, {"id", trashed}});
    a->sync();
    b->sync();
    EXPECT_FALSE(b->ids("note").contains(trashed));
    EXPECT_TRUE(b->trash().contains(trashed));
    EXPECT_TRUE(b->ids("note").contains(kept));

    const int notesReplacedOnA = a->send({{"op", "replaced"}})["counts"].value("note", 0);
    for (int i = 0; i < 10; ++i) {
        a->sync();
        b->sync();
    }
    EXPECT_TRUE(a->trash().contains(trashed));
    EXPECT_TRUE(b->trash().contains(localTrash));
    EXPECT_TRUE(b->trash().contains(trashed));
    EXPECT_EQ(a->send({{"op", "replaced"}})["counts"].value("note", 0), notesReplacedOnA);

    a->send({{"op", "restore_page"}, {"id", trashed}});
    a->sync();
    b->sync();
    EXPECT_TRUE(b->ids("note").contains(trashed));
    EXPECT_FALSE(b->trash().contains(trashed));
}

TEST_F(CloudSyncDevicesTest, WhatIsNotTheUsersRemovalDeletesNothingElsewhere) {
    const QString one = addSnippet(*a, "satu");
    const QString two = addSnippet(*a, "dua");
    a->send({{"op", "history"}, {"count", 3}});
    a->sync();
    b->sync();
    const QStringList historyOnB = b->ids("query_history");
    ASSERT_EQ(historyOnB.size(), 3);
    // A backup's replace and the history's trim to 200 are not removals of the user's.
    a->send({{"op", "backup_replace"}, {"keep", QStringList{one}}});
    a->send({{"op", "history"}, {"count", 200}});
    a->sync();
    b->sync();
    EXPECT_TRUE(b->ids("snippet").contains(two));
    // B cuts its own history to 200 too; what matters is that no device sent a deletion.
    int tombstones = 0;
    for (const auto &ex : server->requests()) {
        if (ex.path != "/sync/push") continue;
        const Json body = Json::parse(ex.body.toStdString());
        for (const Json &r : body["records"]) tombstones += r.value("deleted", false);
    }
    EXPECT_EQ(tombstones, 0);
}

TEST_F(CloudSyncDevicesTest, RemovalsOfACompactWindowAndWhileLoggedOutAreSent) {
    const QString inCompact = addSnippet(*a, "jendela kecil");
    const QString loggedOut = addSnippet(*a, "saat logout");
    a->sync();
    b->sync();
    // A single-tool window of A's, with the main window closed (a running one would keep its own
    // copy of the list in memory).
    a.reset();
    {
        DeviceProcess compact(homeA.path(), true);
        ASSERT_TRUE(compact.ready());
        compact.send({{"op", "remove_snippet"}, {"id", inCompact}});
    }
    a = std::make_unique<DeviceProcess>(homeA.path());
    ASSERT_TRUE(a->ready());
    EXPECT_EQ(a->send({{"op", "journal"}})["journal"].size(), 1u);
    a->send({{"op", "logout"}});
    a->send({{"op", "remove_snippet"}, {"id", loggedOut}});
    login(*a, false);
    a->sync();
    b->sync();
    EXPECT_FALSE(b->ids("snippet").contains(loggedOut));
    EXPECT_FALSE(b->ids("snippet").contains(inCompact));
}

} // namespace cloud_sync_devices_test
