#include <QRegularExpression>
#include <gtest/gtest.h>

#include "utils/sample_value_generator.h"

namespace sample_value_generator_test {

using namespace sample_values;

namespace {

QString oneOf(const QStringList &list) {
    QStringList escaped;
    for (const QString &s : list) escaped << QRegularExpression::escape(s);
    return "(" + escaped.join("|") + ")";
}

} // namespace

// Each rule, and the order between rules that overlap, checked against the shape of its value
// over many draws.
TEST(SampleValueGenerator, RuleChoice) {
    const QString first = oneOf(firstNames()), last = oneOf(lastNames()), sentence = oneOf(sentences());
    struct Case {
        QString name;
        QString type;
        QString pattern;
    };
    const QList<Case> cases = {
        {"first_name", "varchar", "^" + first + "$"},
        {"LastName", "varchar", "^" + last + "$"},
        {"name", "varchar", "^" + first + " " + last + "$"},
        {"display_name", "varchar", "^" + first + " " + last + "$"},
        {"name_id", "int", "^[1-9][0-9]{0,3}$"},
        {"email_address", "varchar", "^[a-z]+[0-9]{1,2}@example\\.com$"},
        {"phone", "varchar", "^08[0-8][0-9]{8}$"},
        {"avatar_url", "varchar", "^https://example\\.com/avatar-url/[0-9]{1,4}\\.jpg$"},
        {"slug", "varchar", "^[a-z]+(-[a-z]+)*-[0-9]{1,3}$"},
        {"address", "text", "^Jl\\. " + last + " No\\. [0-9]{1,3}, " + oneOf(cities()) + "$"},
        {"zip_code", "varchar", "^[1-9][0-9]{4}$"},
        {"province", "varchar", "^" + oneOf(provinces()) + "$"},
        {"company", "varchar", "^" + oneOf(companies()) + "$"},
        {"price", "decimal", "^[1-9][0-9]{3}00$"},
        {"rating", "float", "^[0-9]{1,2}\\.[0-9]{2}$|^100\\.00$"},
        {"color", "varchar", "^#[0-9a-f]{6}$"},
        {"status", "varchar", "^" + oneOf(statuses()) + "$"},
        {"role", "varchar", "^" + oneOf(roles()) + "$"},
        {"category_id", "int", "^" + oneOf(categories()) + "$"},
        {"title", "varchar", "^" + sentence + "$"},
        {"description", "text", "^" + sentence + "\\. " + sentence + "\\.$"},
        {"api_token", "varchar", "^\\$2y\\$10\\$[a-z0-9]{22}$"},
        {"client_ip", "varchar", "^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"},
        {"uuid", "char(36)", "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"},
        {"age", "int", "^(1[89]|[2-5][0-9]|6[0-7])$"},
        {"stock", "int", "^([1-9][0-9]?|100)$"},
        {"priority", "int", "^([1-9]|1[0-9]|20)$"},
        {"lat", "double", "^-[1-8]\\.[0-9]{1,6}$"},
        {"template", "varchar", "^template_[0-9]{1,4}$"},
        {"lng", "double", "^1[0-2][0-9]\\.[0-9]{1,6}$"},
        {"flag", "tinyint(1)", "^[01]$"},
        {"meta", "json", "^\\{\"key\": \"value\", \"count\": [0-9]{1,2}\\}$"},
        {"amount_x", "varchar", "^[1-9][0-9]{3}00$"},
        {"weight", "decimal(10,2)", "^[0-9]{1,4}\\.[0-9]{2}$|^10000\\.00$"},
        {"created_at", "timestamp", "^2024-(0[1-9]|1[0-2])-[0-3][0-9] 10:20:00$|^2023-[0-9]{2}-[0-3][0-9] 10:20:00$"},
        {"birthday", "date", "^(2023|2024)-[0-9]{2}-[0-3][0-9]$"},
        {"opens", "time", "^([01][0-9]|2[0-3]):[0-5][0-9]:00$"},
        {"tier", "enum('Active','Blocked')", "^(active|blocked)$"},
        {"body_x", "varchar", "^" + sentence + "\\. " + sentence + "\\.$"},
        {"summary2", "mediumtext", "^" + sentence + "\\. " + sentence + "\\.$"},
        {"blobby", "longblob", "^" + sentence + "$"},
        {"Code", "varchar(255)", "^Code_[0-9]{1,4}$"},
        {"shape", "enum()", "^shape_[0-9]{1,4}$"},
    };
    const QDateTime now(QDate(2024, 6, 15), QTime(10, 20, 33));
    QRandomGenerator rng(12345);
    for (const Case &c : cases) {
        const QRegularExpression re(c.pattern);
        for (int i = 0; i < 40; ++i) {
            const QString v = generateSmartDummy(c.name, c.type, rng, now);
            ASSERT_TRUE(re.match(v).hasMatch()) << c.name.toStdString() << " gave " << v.toStdString();
        }
    }
}

TEST(SampleValueGenerator, DatesLieWithinTheLastYear) {
    const QDateTime now(QDate(2024, 6, 15), QTime(10, 20, 33));
    QRandomGenerator rng(7);
    for (int i = 0; i < 200; ++i) {
        const QDate d = QDate::fromString(generateSmartDummy("birthday", "date", rng, now), "yyyy-MM-dd");
        ASSERT_TRUE(d.isValid());
        EXPECT_LE(d, now.date());
        EXPECT_GT(d, now.date().addDays(-365));
    }
}

} // namespace sample_value_generator_test
