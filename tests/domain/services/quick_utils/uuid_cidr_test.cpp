#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

#include "core/l10n/app_strings.h"
#include "domain/services/quick_utils/uuid_cidr.h"
#include "support/python_oracle.h"
#include "support/qt_printers.h"

namespace uuid_cidr_test {

using namespace QuickIds;

TEST(UuidGenerator, VersionVariantAndForms) {
    const unsigned char ones[16] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(uuidFromBytes(ones, false, true), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    const unsigned char zeros[16] = {};
    EXPECT_EQ(uuidFromBytes(zeros, true, false), "00000000000040008000000000000000");

    const QString u = uuidV4(false, true);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")).match(u).hasMatch()) << u.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(uuidV4(true, false)).hasMatch());
    EXPECT_NE(uuidV4(false, true), uuidV4(false, true));
}

TEST(UuidGenerator, PythonConfirmsVersionAndVariant) {
    QByteArray input;
    for (int i = 0; i < 10000; ++i) input += uuidV4(i % 2 == 1, i % 3 != 0).toLatin1() + '\n';
    const auto out = testpy::runPython(QStringLiteral("import sys, uuid\n"
                                                      "bad = 0\n"
                                                      "lines = sys.stdin.read().split()\n"
                                                      "for l in lines:\n"
                                                      "    u = uuid.UUID(l)\n"
                                                      "    if u.version != 4 or u.variant != uuid.RFC_4122: bad += 1\n"
                                                      "print(len(lines), bad)\n"),
                                       input);
    if (!out) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(out->trimmed(), "10000 0");
}

TEST(CidrCalculator, Rows) {
    AppStrings::setLanguage(QStringLiteral("en"));
    auto values = [](const QString &input) {
        QStringList v;
        for (const CidrRow &r : calculateCidr(input).rows) v << r.value;
        return v;
    };
    const QStringList labels = {"Network", "Broadcast", "Netmask", "Wildcard", "First host", "Last host", "Host count", "Total addresses", "Prefix"};
    QStringList got;
    for (const CidrRow &r : calculateCidr(QStringLiteral("192.168.1.0/24")).rows) got << r.label;
    EXPECT_EQ(got, labels);

    struct Case {
        QString input;
        QStringList want;
    };
    const QList<Case> cases = {
        {"192.168.1.0/24", {"192.168.1.0", "192.168.1.255", "255.255.255.0", "0.0.0.255", "192.168.1.1", "192.168.1.254", "254", "256", "/24"}},
        {"192.168.1.130/26", {"192.168.1.128", "192.168.1.191", "255.255.255.192", "0.0.0.63", "192.168.1.129", "192.168.1.190", "62", "64", "/26"}},
        {"10.0.0.0/31", {"10.0.0.0", "10.0.0.1", "255.255.255.254", "0.0.0.1", "—", "—", "2", "2", "/31"}},
        {"10.0.0.1/32", {"10.0.0.1", "10.0.0.1", "255.255.255.255", "0.0.0.0", "—", "—", "1", "1", "/32"}},
        {"0.0.0.0/0", {"0.0.0.0", "255.255.255.255", "0.0.0.0", "255.255.255.255", "0.0.0.1", "255.255.255.254", "4294967294", "4294967296", "/0"}},
        {"  10.1.1.1/24 ", {"10.1.1.0", "10.1.1.255", "255.255.255.0", "0.0.0.255", "10.1.1.1", "10.1.1.254", "254", "256", "/24"}},
        {"010.001.1.1/08", {"10.0.0.0", "10.255.255.255", "255.0.0.0", "0.255.255.255", "10.0.0.1", "10.255.255.254", "16777214", "16777216", "/8"}},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(calculateCidr(c.input).error.isEmpty()) << c.input.toStdString();
        EXPECT_EQ(values(c.input), c.want) << c.input.toStdString();
    }

    const QString format = QStringLiteral("Invalid format. Example: 192.168.1.0/24");
    const QString range = QStringLiteral("Octet max 255, prefix max /32");
    const QList<std::pair<QString, QString>> errors = {
        {"10.1.1.1", format}, {"10.1.1.1 / 24", format}, {"1.2.3.4/100", format}, {"1.2.3.4/24\n5", format},
        {QString::fromUtf8("1.2.3.\u0664/24"), format}, // Arabic-Indic digit: ASCII digits only
        {"256.1.1.1/24", range}, {"1.2.3.4/33", range}, {"1.2.3.4/99", range},
    };
    for (const auto &[input, want] : errors) {
        const CidrResult r = calculateCidr(input);
        EXPECT_EQ(r.error, want) << input.toStdString();
        EXPECT_TRUE(r.rows.isEmpty());
    }

    AppStrings::setLanguage(QStringLiteral("id"));
    got.clear();
    for (const CidrRow &r : calculateCidr(QStringLiteral("1.2.3.4/24")).rows) got << r.label;
    EXPECT_EQ(got.mid(0, 4), labels.mid(0, 4));
    EXPECT_EQ(got.last(), "Prefix");
    EXPECT_EQ(got.at(4), "Host pertama");
    AppStrings::setLanguage(QStringLiteral("en"));
}

TEST(CidrCalculator, AgreesWithIpaddress) {
    QRandomGenerator rng(4122);
    QStringList inputs;
    for (int i = 0; i < 2000; ++i)
        inputs << QStringLiteral("%1.%2.%3.%4/%5").arg(rng.bounded(256)).arg(rng.bounded(256)).arg(rng.bounded(256)).arg(rng.bounded(256)).arg(rng.bounded(33));
    const auto out = testpy::runPython(QStringLiteral("import sys, ipaddress\n"
                                                      "for l in sys.stdin.read().split():\n"
                                                      "    n = ipaddress.ip_network(l, strict=False)\n"
                                                      "    print(n.network_address, n.broadcast_address, n.netmask, n.hostmask, n.num_addresses)\n"),
                                       inputs.join(QLatin1Char('\n')).toLatin1());
    if (!out) GTEST_SKIP() << "python3 is not installed";
    const QList<QByteArray> lines = out->trimmed().split('\n');
    ASSERT_EQ(lines.size(), inputs.size());
    for (int i = 0; i < inputs.size(); ++i) {
        const QList<CidrRow> rows = calculateCidr(inputs[i]).rows;
        ASSERT_EQ(rows.size(), 9);
        const QString mine = QStringList{rows[0].value, rows[1].value, rows[2].value, rows[3].value, rows[7].value}.join(QLatin1Char(' '));
        EXPECT_EQ(mine, QString::fromLatin1(lines[i])) << inputs[i].toStdString();
    }
}

} // namespace uuid_cidr_test
