#include <gtest/gtest.h>

#include <QStringList>

#include "domain/services/network_tools/net_tool_rules.h"
#include "support/qt_printers.h"

namespace net_tool_rules_test {

namespace {

using namespace NetToolRules;

QList<int> range(int from, int to) {
    QList<int> out;
    for (int p = from; p <= to; ++p) out << p;
    return out;
}

TEST(NetToolRules, CustomPortListsAreReadAsTyped) {
    const struct {
        const char *text;
        QList<int> ports;
    } cases[] = {
        {"22, 80,443", {22, 80, 443}},
        {"8000-8010", range(8000, 8010)},
        {"abc,443", {443}},
        {"5-", range(5, 1024)},
        {"-5", range(1, 5)},
        {"100-50", {}},
        {"0", {1}},
        {"70000", {65535}},
        {"1-3-9", {1, 2, 3}},
        {"80,80", {80, 80}},
        {"443,22", {443, 22}},
        {"", {}},
        {" , ,", {}},
        {"65534-70000", {65534, 65535}},
    };
    for (const auto &c : cases) EXPECT_EQ(parsePorts(QString::fromUtf8(c.text)), c.ports) << c.text;
    EXPECT_EQ(parsePorts(QStringLiteral("1-65535")).size(), 65535); // no length limit
}

TEST(NetToolRules, PresetsAndServiceNames) {
    const QList<int> &common = commonPorts();
    ASSERT_EQ(common.size(), 33);
    EXPECT_TRUE(std::is_sorted(common.begin(), common.end()));
    for (int port : common) EXPECT_FALSE(serviceName(port).isEmpty()) << port;
    const QList<int> &top = top100Ports();
    ASSERT_EQ(top.size(), 93);
    EXPECT_EQ(top.first(), 7);
    EXPECT_EQ(top.mid(39, 4), (QList<int>{530, 543, 587, 631}));
    EXPECT_EQ(top.last(), 50000);
    const struct {
        int port;
        const char *name;
    } names[] = {{22, "SSH"}, {3001, ""}, {8000, "HTTP Alt"}, {8080, "HTTP Alt"}, {6443, "K8s API"}, {27018, "MongoDB Alt"}};
    for (const auto &n : names) EXPECT_EQ(serviceName(n.port), QString::fromUtf8(n.name)) << n.port;
}

TEST(NetToolRules, AverageRoundsHalvesUpOverAClampedCount) {
    const struct {
        qint64 sum;
        int count;
        qint64 avg;
    } cases[] = {{0, 0, 0}, {3, 2, 2}, {5, 2, 3}, {7, 3, 2}, {2, 3, 1}, {1, 3, 0}, {1998, 1000, 2}, {12, 1, 12}};
    for (const auto &c : cases) EXPECT_EQ(averageMs(c.sum, c.count), c.avg) << c.sum << "/" << c.count;
}

TEST(NetToolRules, DistinguishedNamesSplitAtCommasAndSlashes) {
    const struct {
        const char *text;
        QMap<QString, QString> map;
    } cases[] = {
        {"/C=US/O=Example, Inc./CN=host.test", {{"C", "US"}, {"O", "Example"}, {"CN", "host.test"}}},
        {"CN = a.test, O = Org", {{"CN", "a.test"}, {"O", "Org"}}},
        {"/CN=a/CN=b", {{"CN", "b"}}},
        {"/=x/CN=v=w/noequals/O=", {{"CN", "v=w"}, {"O", ""}}},
        {"/OU=a/b/cn=low", {{"OU", "a"}, {"cn", "low"}}},
        {"", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(parseDn(QString::fromUtf8(c.text)), c.map) << c.text;
}

TEST(NetToolRules, DaysGradesAndUsedShare) {
    const QDateTime end(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    const struct {
        qint64 secondsBeforeEnd;
        qint64 days;
        const char *grade;
    } cases[] = {
        {31 * 86400, 31, "A"}, {30 * 86400 + 23 * 3600, 30, "B"}, {30 * 86400, 30, "B"}, {7 * 86400, 7, "B"},
        {7 * 86400 - 1, 6, "C"}, {6 * 86400, 6, "C"},          {3600, 0, "C"},          {-12 * 3600, 0, "F"},
        {-3 * 86400, -3, "F"},
    };
    for (const auto &c : cases) {
        const QDateTime now = end.addSecs(-c.secondsBeforeEnd);
        const qint64 days = wholeDays(now, end);
        EXPECT_EQ(days, c.days) << c.secondsBeforeEnd;
        EXPECT_EQ(grade(days, now > end), QString::fromLatin1(c.grade)) << c.secondsBeforeEnd;
    }
    const QDateTime start = end.addDays(-100);
    EXPECT_DOUBLE_EQ(usedShare(start, end, start.addDays(-5)), 0.0); // not yet valid
    EXPECT_DOUBLE_EQ(usedShare(start, end, start.addDays(25).addSecs(3600)), 0.25);
    EXPECT_DOUBLE_EQ(usedShare(start, end, end.addDays(3)), 1.0);
    EXPECT_DOUBLE_EQ(usedShare(end, end, end.addDays(3)), 1.0); // a period of 0 days counts as 1
    EXPECT_EQ(utcDate(QDateTime(QDate(2025, 3, 7), QTime(23, 30), Qt::OffsetFromUTC, -3600)), "2025-03-08");
}

TEST(NetToolRules, FingerprintAndNamesOfBytesThatAreNoCertificate) {
    const QString print = fingerprint(QByteArray("abc"));
    EXPECT_EQ(print, "A9:99:3E:36:47:06:81:6A:BA:3E:25:71:78:50:C2:6C:9C:D0:D8:9D");
    EXPECT_EQ(print.size(), 59);
    const DnTexts none = oneLineNames(QByteArray("\x30\x03\x02\x01\x00", 5));
    EXPECT_TRUE(none.subject.isEmpty() && none.issuer.isEmpty());
}

} // namespace

} // namespace net_tool_rules_test
