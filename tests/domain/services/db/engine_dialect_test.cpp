#include "domain/services/db/engine_dialect.h"

#include <gtest/gtest.h>

#include "domain/models/engine_names.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "support/qt_printers.h"

namespace engine_dialect_test {

namespace {

using D = SqlDialect;

TEST(EngineDialect, EveryKnownEngineNameHasItsDialect) {
    const QHash<QString, D> expected = {
        {EngineNames::mysql, D::mySql},           {EngineNames::mariadb, D::mySql},
        {EngineNames::postgresql, D::postgreSql}, {EngineNames::cockroachdb, D::postgreSql},
        {EngineNames::supabase, D::postgreSql},   {EngineNames::sqlite, D::sqlite},
        {EngineNames::mongodb, D::noSql},         {EngineNames::firestore, D::noSql},
        {EngineNames::restApi, D::noSql},         {EngineNames::redis, D::generic},
        {EngineNames::mssql, D::generic},         {EngineNames::sshOnly, D::generic},
        {EngineNames::ftp, D::generic},           {EngineNames::sftp, D::generic},
    };
    for (const auto &e : EngineNames::table()) {
        ASSERT_TRUE(expected.contains(e.name)) << e.name.toStdString();
        EXPECT_EQ(dialectForEngine(e.name), expected.value(e.name)) << e.name.toStdString();
    }
    EXPECT_EQ(dialectForEngine("postgresql"), D::generic) << "names are compared exactly";
}

// Before connect the profile's engine name tells; afterwards the session class. Both must say
// the same for every engine that has a class of its own.
TEST(EngineDialect, TheSessionOfAnEngineSpeaksTheDialectItsNameStandsFor) {
    for (const auto &e : EngineNames::table()) {
        SCOPED_TRACE(e.name.toStdString());
        const D byName = dialectForEngine(e.name);
        std::unique_ptr<BaseSession> session;
        try {
            session = SessionFactory::create(e.name);
        } catch (const UnsupportedOperation &) {
            continue; // a class this build leaves out
        }
        // Names without a class of their own get the MySQL-protocol session.
        EXPECT_EQ(session->dialect(), byName == D::generic ? D::mySql : byName);
        const SessionCapabilities caps = session->capabilities();
        EXPECT_EQ(caps.transactionalDdl, byName == D::postgreSql || byName == D::sqlite);
        EXPECT_EQ(caps.events, session->dialect() == D::mySql);
        EXPECT_EQ(caps.queryEditor, e.name != EngineNames::mongodb);
        EXPECT_FALSE(caps.browsesAllDatabases) << "known only once connected";
    }
}

} // namespace

} // namespace engine_dialect_test
