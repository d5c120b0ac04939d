#include <gtest/gtest.h>

#include "domain/services/quick_utils/sql_formatter.h"
#include "support/qt_printers.h"

namespace sql_formatter_test {

TEST(SqlFormatter, TheListsAreComplete) {
    EXPECT_EQ(SqlFormat::keywords().size(), 50);
    EXPECT_EQ(SqlFormat::clauses().size(), 23);
}

TEST(SqlFormatter, Cases) {
    const QString query = QStringLiteral("select id, name from users u left join orders o on o.user_id = u.id "
                                         "where u.active = 1 and o.total > 10 order by name");
    struct Case {
        const char *name;
        QString input;
        bool upper;
        QString want;
    };
    const QList<Case> cases = {
        {"the eight-line example", query, true,
         "SELECT id,\n  name\nFROM users u\nLEFT JOIN orders o\n  ON o.user_id = u.id\nWHERE u.active = 1\n"
         "  AND o.total > 10\nORDER BY name"},
        {"the same in lower case", query, false,
         "select id,\n  name\nfrom users u\nleft join orders o\n  on o.user_id = u.id\nwhere u.active = 1\n"
         "  and o.total > 10\norder by name"},
        {"delete from stays whole", "DELETE FROM t WHERE id = 1", true, "DELETE FROM t\nWHERE id = 1"},
        {"inner join stays whole", "select * from a inner join b on a.x=b.x", true,
         "SELECT *\nFROM a\nINNER JOIN b\n  ON a.x=b.x"},
        {"a lone join breaks", "select a from t join u", true, "SELECT a\nFROM t\nJOIN u"},
        {"a comma without a space", "select a,b from t", true, "SELECT a,b\nFROM t"},
        {"a line break after a comma", "select a,\nb from t", true, "SELECT a,\n  b\nFROM t"},
        {"a literal holding and", "select 'x and y' from t", true, "SELECT 'x\n  AND y'\nFROM t"},
        {"after a parenthesis no break", "select (select 1)", true, "SELECT (SELECT 1)"},
        {"blank input", "  \n\t ", true, ""},
        {"names that are keywords, whole words only", "select key_id, in_stock, selected from t", true,
         "SELECT key_id,\n  in_stock,\n  selected\nFROM t"},
    };
    for (const Case &c : cases) EXPECT_EQ(SqlFormat::format(c.input, c.upper), c.want) << c.name;
}

} // namespace sql_formatter_test
