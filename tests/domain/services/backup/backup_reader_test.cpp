#include "domain/services/backup/backup_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/security/encryption_service.h"
#include "presentation/providers/export_import_service.h"
#include "presentation/widgets/file_picker.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace backup_reader_test {

using testawait::await;
using testawait::failureOf;

const QByteArray kKey = "0123456789abcdef0123456789ABCDEF";
const QByteArray kOtherKey = "ZYXWVUTSRQPONMLKJIHGFEDCBAzyxwvu";

class BackupReaderTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        useKey(kKey);
    }
    void TearDown() override {
        FilePicker::setRequestAnswerForTesting({});
        qunsetenv("WF_FIELD_KEY");
        EncryptionService::resetKeyForTesting();
        KeyFilesTest::TearDown();
    }
    static void useKey(const QByteArray &key) {
        qputenv("WF_FIELD_KEY", key);
        EncryptionService::resetKeyForTesting();
    }
    static QString failureOfDecode(const QByteArray &bytes) {
        try {
            BackupReader::decode(bytes);
        } catch (const AppException &e) {
            return e.message();
        }
        return {};
    }
    QString writeFile(const QByteArray &bytes) {
        const QString path = m_dir.path() + QStringLiteral("/backup.json");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // The picker answers with path (none: a cancel) and records what it was asked.
    void answerPicker(std::optional<QString> path) {
        FilePicker::setRequestAnswerForTesting([this, path](const FilePicker::Request &r) -> std::optional<QStringList> {
            m_asked = r;
            if (!path) return std::nullopt;
            return QStringList{*path};
        });
    }
    // What the screen does: the picker for one JSON file, handed to pickAndParse.
    static QFuture<std::optional<Json>> pick() {
        FilePicker::Options options;
        options.filter = QString::fromLatin1(ExportImportService::kPickFilter);
        return ExportImportService::pickAndParse(FilePicker::openFile(nullptr, QStringLiteral("pick"), options));
    }
    static std::map<QString, qint64> countsOf(const BackupReader::Summary &s) {
        std::map<QString, qint64> out;
        for (const auto &[label, n] : s) out[label] = n;
        return out;
    }
    QTemporaryDir m_dir;
    FilePicker::Request m_asked;
};

TEST_F(BackupReaderTest, DecodeRefusesWhatIsNotABackupWithTheTextOfItsKind) {
    const QString notBackup = QStringLiteral("FormatException: ") + AppStrings::of(QStringLiteral("expimp_err_not_backup"));
    struct Case {
        const char *name;
        QByteArray bytes;
        QString prefix; // the failure's text begins with this; empty: accepted
    } cases[] = {
        {"not UTF-8", QByteArray("{\"version\":1,\"x\":\"\xff\"}"), QStringLiteral("FileSystemException: ")},
        {"overlong slash", QByteArray("{\"version\":1,\"x\":\"\xc0\xaf\"}"), QStringLiteral("FileSystemException: ")},
        {"surrogate half", QByteArray("{\"version\":1,\"x\":\"\xed\xa0\x80\"}"), QStringLiteral("FileSystemException: ")},
        {"cut sequence at end", QByteArray("{\"version\":1}\xe2\x82"), QStringLiteral("FileSystemException: ")},
        {"not JSON", "{\"version\":1,", QStringLiteral("FormatException: ")},
        {"empty file", "", QStringLiteral("FormatException: ")},
        {"top-level array", "[{\"version\":1}]", QStringLiteral("TypeError: ")},
        {"top-level text", "\"version\"", QStringLiteral("TypeError: ")},
        {"no version", "{\"connections\":[]}", notBackup},
        {"version null", "{\"version\":null}", notBackup},
        {"version 2", "{\"version\":2}", {}},
        {"version text", "{\"version\":\"x\"}", {}},
        {"version alone", "{\"version\":1}", {}},
        {"multi-byte text kept", "{\"version\":1,\"n\":\"caf\xc3\xa9 \xf0\x9f\x98\x80\"}", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString failure = failureOfDecode(c.bytes);
        if (c.prefix.isEmpty())
            EXPECT_EQ(failure, QString());
        else
            EXPECT_TRUE(failure.startsWith(c.prefix)) << failure.toStdString();
    }
    EXPECT_EQ(AppStrings::of(QStringLiteral("expimp_err_not_backup"), QStringLiteral("id")),
              QStringLiteral("File bukan backup Wrenfold yang valid."));
    EXPECT_EQ(BackupReader::decode("{\"version\":1,\"n\":\"caf\xc3\xa9\"}")["n"], "caf\xc3\xa9");
}

TEST_F(BackupReaderTest, PickAndParseAsksForOneJsonFileAndReadsItOffTheUiThread) {
    answerPicker(std::nullopt);
    EXPECT_FALSE(await(pick()).has_value());
    EXPECT_EQ(m_asked.kind, FilePicker::Kind::openFile);
    EXPECT_TRUE(m_asked.options.filter.contains(QStringLiteral("*.json")));

    answerPicker(QString());
    EXPECT_FALSE(await(pick()).has_value());

    answerPicker(writeFile("{\"version\":1,\"tasks\":[{\"id\":\"t\"}]}"));
    const std::optional<Json> parsed = await(pick());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ((*parsed)["tasks"][0]["id"], "t");

    answerPicker(writeFile("[1]"));
    EXPECT_TRUE(failureOf(pick()).startsWith(QStringLiteral("TypeError: ")));

    answerPicker(m_dir.path() + QStringLiteral("/missing.json"));
    const QString missing = failureOf(pick());
    EXPECT_TRUE(missing.startsWith(QStringLiteral("FileSystemException: "))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("missing.json")));
}

TEST_F(BackupReaderTest, SummaryHasThirtyLabelsInOrderAndCountsOnlyLists) {
    const BackupReader::Summary zeros = BackupReader::summarize(Json::parse(R"({"version":1})"));
    const QStringList labels = {"connections", "sshProfiles", "sshGroups", "connectionGroups", "projects",
                                "kanbanColumns", "tasks", "notes", "bookmarks", "snippets", "quickCmds",
                                "queryHistory", "savedResponses", "reqHistory", "restCollections",
                                "restEnvironments", "savedQueries", "localTerminal", "apiCollections",
                                "apiRequests", "apiEnvironments", "vibeSessions", "pomodoro", "jsonSnippets",
                                "aiChats", "wsUrls", "emailAccounts", "firebaseProjects", "vncProfiles",
                                "cloudProviders"};
    ASSERT_EQ(zeros.size(), labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(zeros[i].first, labels[i]);
        EXPECT_EQ(zeros[i].second, 0) << labels[i].toStdString();
    }

    Json backup = Json::parse(R"({
        "version": 1,
        "connections": {"id": "not a list"},
        "sshProfiles": [{}, {}],
        "quickCommands": [1, 2, 3],
        "rest_collections_raw": {"id": "one map alone"},
        "rest_environments_raw": [{"id": "e"}],
        "ws_saved_urls": ["ws://a", "ws://b"],
        "saved_queries": {"c1": {"public": [{}, {}, {}], "other": "x"}, "c2": {"s": [{}, {}, {}, {}]}, "c3": [1]},
        "email_accounts_enc": "",
        "firebase_projects_enc": [{"id": "plain list"}]
    })");
    const QString enc = EncryptionService::encrypt(QStringLiteral("[{\"id\":1},{\"id\":2}]"));
    backup["remote_desktop_profiles_enc"] = enc.toStdString();
    useKey(kOtherKey);
    backup["cloud_providers_enc"] = EncryptionService::encrypt(QStringLiteral("[{}]")).toStdString();
    useKey(kKey);
    backup["email_accounts_enc"] = "enc:damaged";

    const auto counts = countsOf(BackupReader::summarize(backup));
    const std::map<QString, qint64> expected = {
        {"connections", 0},      {"sshProfiles", 2},      {"quickCmds", 3},       {"restCollections", 0},
        {"restEnvironments", 1}, {"wsUrls", 2},           {"savedQueries", 7},    {"emailAccounts", 0},
        {"firebaseProjects", 1}, {"vncProfiles", 2},      {"cloudProviders", 0},
    };
    for (const auto &[label, n] : expected) EXPECT_EQ(counts.at(label), n) << label.toStdString();
}

TEST_F(BackupReaderTest, DecodeMaybeEncryptedGivesPlainJsonOrNothing) {
    const auto some = [](const Json &j) { return std::optional<Json>(std::in_place, j); };
    const Json plainList = Json::parse(R"([{"id":1}])");
    const Json encText = EncryptionService::encrypt(QStringLiteral("{\"a\":1}")).toStdString();
    struct Case {
        const char *name;
        std::optional<Json> value; // none: the section is absent
        std::optional<Json> expected;
    } cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"null", some(Json(nullptr)), std::nullopt},
        {"a list placed plainly", some(plainList), some(plainList)},
        {"a JSON text", some(Json("[1,2]")), some(Json::parse("[1,2]"))},
        {"a text that is not JSON", some(Json("nope")), std::nullopt},
        {"an enc text", some(encText), some(Json::parse(R"({"a":1})"))},
        {"a damaged enc text", some(Json("enc:AAAA")), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Json> got = BackupReader::decodeMaybeEncrypted(c.value ? &*c.value : nullptr);
        EXPECT_EQ(got.has_value(), c.expected.has_value());
        if (got && c.expected) {
            EXPECT_EQ(*got, *c.expected);
        }
    }
}

} // namespace backup_reader_test
