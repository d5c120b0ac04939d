// One identifier quoting for the whole system: every statement builder quotes a name as
// BaseSession::quoteIdentifier does for its dialect.
#include <gtest/gtest.h>

#include "domain/services/db/base_session.h"
#include "domain/services/db/io/sql_dump_format.h"
#include "domain/services/db/sql/explorer_sql.h"
#include "domain/services/db/sql/table_data_sql.h"
#include "domain/services/db/sql/table_ddl.h"
#include "support/qt_printers.h"

namespace identifier_quoting_test {

namespace {

using D = SqlDialect;

struct Case {
    const char *what;
    QString name;
    QString backtick; // MySQL and the generic dialect
    QString doubled;  // PostgreSQL, SQLite and sessions without SQL
};

const std::vector<Case> &cases() {
    static const std::vector<Case> all = {
        {"plain", "orders", "`orders`", "\"orders\""},
        {"backtick inside", "we`ird", "`we``ird`", "\"we`ird\""},
        {"double quote inside", "say \"hi\"", "`say \"hi\"`", "\"say \"\"hi\"\"\""},
        {"only quotes", "\"`\"", "`\"``\"`", "\"\"\"`\"\"\""},
        {"spaces", "order items", "`order items`", "\"order items\""},
        {"dots stay inside one name", "sales.orders", "`sales.orders`", "\"sales.orders\""},
        {"empty", "", "``", "\"\""},
        {"unicode", QString::fromUtf8("pesanan_ñ_日本"), QString::fromUtf8("`pesanan_ñ_日本`"),
         QString::fromUtf8("\"pesanan_ñ_日本\"")},
    };
    return all;
}

const std::vector<D> &dialects() {
    static const std::vector<D> all = {D::mySql, D::generic, D::postgreSql, D::sqlite, D::noSql};
    return all;
}

QString expected(const Case &c, D dialect) { return dialect == D::mySql || dialect == D::generic ? c.backtick : c.doubled; }

TEST(IdentifierQuoting, EachDialectQuotesWithItsCharacterDoubledInside) {
    for (const D dialect : dialects())
        for (const Case &c : cases()) {
            SCOPED_TRACE(std::string(c.what) + " / dialect " + std::to_string(int(dialect)));
            EXPECT_EQ(BaseSession::quoteIdentifier(c.name, dialect), expected(c, dialect));
        }
}

// The designer, the data screen, the dump and the explorer once had rules of their own (the
// dump wrote SQLite names in backticks); they now share the one above.
TEST(IdentifierQuoting, EveryBuilderAgreesWithTheSessionRule) {
    for (const D dialect : dialects())
        for (const Case &c : cases()) {
            SCOPED_TRACE(std::string(c.what) + " / dialect " + std::to_string(int(dialect)));
            const QString q = BaseSession::quoteIdentifier(c.name, dialect);
            EXPECT_EQ(table_ddl::q(c.name, dialect), q);
            EXPECT_EQ(table_sql::qid(c.name, dialect), q);
            EXPECT_EQ(sql_dump::quoteName(c.name, dialect), q);
        }
    for (const D dialect : {D::mySql, D::postgreSql, D::sqlite})
        for (const Case &c : cases()) {
            SCOPED_TRACE(std::string(c.what) + " / dialect " + std::to_string(int(dialect)));
            const ExplorerSql::Target target{dialect, false};
            const QString q = BaseSession::quoteIdentifier(c.name, dialect);
            const QString schema = BaseSession::quoteIdentifier(QStringLiteral("s"), dialect);
            EXPECT_EQ(ExplorerSql::qualifiedName(target, {QStringLiteral("s"), c.name}),
                      dialect == D::sqlite ? q : schema + QLatin1Char('.') + q);
        }
}

} // namespace

} // namespace identifier_quoting_test
