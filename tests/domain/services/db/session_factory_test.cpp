#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/db/session_factory.h"
#include "support/stub_session.h"

namespace session_factory_test {

namespace {

class MarkerSession : public StubSession {
public:
    explicit MarkerSession(QString tag) : tag(std::move(tag)) {}
    QFuture<QStringList> getDatabases() override { return async::ready(QStringList{tag}); }
    QString tag;
};

TEST(SessionFactoryTest, EngineNamesMapToTheirSessionClass) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"MySQL", "DatabaseSession"},        {"MariaDB", "DatabaseSession"},
        {"MSSQL", "DatabaseSession"},        {"Redis", "DatabaseSession"},
        {"SSH Only", "DatabaseSession"},     {"FTP", "DatabaseSession"},
        {"SFTP", "DatabaseSession"},         {"", "DatabaseSession"},
        {"postgresql", "DatabaseSession"},   {"Oracle", "DatabaseSession"},
        {"PostgreSQL", "PostgreSQLSession"}, {"CockroachDB", "PostgreSQLSession"},
        {"Supabase", "PostgreSQLSession"},   {"SQLite", "SQLiteSession"},
        {"MongoDB", "MongoDBSession"},       {"Firestore", "FirestoreSession"},
        {"REST API", "RestApiSession"},      {"REST api", "DatabaseSession"},
    };
    for (const auto &[engine, cls] : cases)
        EXPECT_EQ(SessionFactory::className(SessionFactory::kindFor(engine)), cls) << engine.toStdString();
}

// Puts marker creators in place for the test and restores what was registered before.
class SessionFactoryRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto kind : {SessionKind::mySqlProtocol, SessionKind::postgreSql, SessionKind::firestore})
            m_saved.emplace_back(kind, SessionFactory::registerCreator(kind, {}));
    }
    void TearDown() override {
        for (auto &[kind, creator] : m_saved) SessionFactory::registerCreator(kind, creator);
    }
    static QString tagOf(const std::unique_ptr<BaseSession> &s) { return async::take(s->getDatabases()).value(0); }

private:
    std::vector<std::pair<SessionKind, SessionFactory::Creator>> m_saved;
};

TEST_F(SessionFactoryRegistryTest, CreatesFromTheRegisteredCreatorOfTheKind) {
    SessionFactory::registerCreator(SessionKind::mySqlProtocol, [] { return std::make_unique<MarkerSession>("mysql"); });
    SessionFactory::registerCreator(SessionKind::postgreSql, [] { return std::make_unique<MarkerSession>("pg"); });

    EXPECT_EQ(tagOf(SessionFactory::create("Supabase")), "pg");
    EXPECT_EQ(tagOf(SessionFactory::create("Redis")), "mysql");
    auto a = SessionFactory::create("MariaDB");
    auto b = SessionFactory::create("MariaDB");
    EXPECT_NE(a.get(), b.get()); // a new session every time
    EXPECT_EQ(a->state(), SessionState::created);

    const auto previous =
        SessionFactory::registerCreator(SessionKind::postgreSql, [] { return std::make_unique<MarkerSession>("pg2"); });
    ASSERT_TRUE(previous);
    EXPECT_EQ(tagOf(previous()), "pg");
    EXPECT_EQ(tagOf(SessionFactory::create("PostgreSQL")), "pg2");
}

TEST_F(SessionFactoryRegistryTest, KindWithoutCreatorIsUnsupported) {
    EXPECT_FALSE(SessionFactory::hasCreator(SessionKind::firestore));
    try {
        SessionFactory::create("Firestore");
        FAIL() << "created a session without a registered class";
    } catch (const UnsupportedOperation &e) {
        EXPECT_TRUE(e.message().contains("FirestoreSession")) << e.message().toStdString();
        EXPECT_TRUE(e.toString().startsWith("Unsupported operation: "));
    }
    // A creator that yields nothing counts as missing.
    SessionFactory::registerCreator(SessionKind::firestore, [] { return std::unique_ptr<BaseSession>(); });
    EXPECT_THROW(SessionFactory::create(SessionKind::firestore), UnsupportedOperation);
}

} // namespace

} // namespace session_factory_test
