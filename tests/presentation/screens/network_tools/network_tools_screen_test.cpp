#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/network_tools/net_probes.h"
#include "platform/host_resolver.h"
#include "presentation/screens/network_tools/network_tools_screen.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"

namespace network_tools_screen_test {

namespace {

using testawait::await;

// Answers a test machine's resolver cannot give: both families, failures, silence.
class ScriptedResolver : public HostResolver {
public:
    struct Script {
        QList<QHostAddress> addresses;
        QString error;
        int delayMs = 0;
        bool silent = false;
    };
    QMap<QString, Script> scripts;
    QList<int> aborted;
    int starts = 0;
    ScriptedResolver() { HostResolver::setCurrent(this); }
    ~ScriptedResolver() override { HostResolver::setCurrent(nullptr); }
    int start(const QString &name, Done done) override {
        const int id = ++starts;
        const Script s = scripts.value(name, Script{{}, QStringLiteral("Host not found"), 0, false});
        if (s.silent) return id;
        QTimer::singleShot(s.delayMs, [s, done] { done(Answer{s.addresses, s.error}); });
        return id;
    }
    void abort(int id) override { aborted << id; }
};

// A loopback listener that takes connections and drops them.
struct Listener {
    QTcpServer server;
    Listener() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++accepted;
                s->deleteLater();
            }
        });
    }
    int port() const { return server.serverPort(); }
    int accepted = 0;
};

class NetTools : public ::testing::Test {
protected:
    void SetUp() override {
        AppStrings::setLanguage("en");
        options.pingPauseMs = 20;
        options.ping.connectMs = 2000;
    }
    std::unique_ptr<NetworkToolsScreen> open() {
        auto s = std::make_unique<NetworkToolsScreen>(options);
        s->resize(1280, 860);
        return s;
    }
    static bool pingDone(NetworkToolsScreen &s, int ms = 20000) {
        return QTest::qWaitFor([&] { return !s.pingRunning(); }, ms);
    }
    nettools::Options options;
};

// ---- ping ----

TEST_F(NetTools, PingRowsAndStatisticsFollowTheProbes) {
    Listener open80;
    const int closed = testpeers::closedPort();
    ScriptedResolver resolver; // fails every name
    const struct {
        int port;
        const char *host;
        bool real; // through the system's resolver
        bool success;
    } cases[] = {
        {open80.port(), "  127.0.0.1 ", false, true}, // connects
        {closed, "localhost", true, true},            // refused, but the name resolves
        {closed, "127.0.0.1", false, false},          // refused and the lookup fails
    };
    for (const auto &c : cases) {
        if (c.real) HostResolver::setCurrent(nullptr);
        else HostResolver::setCurrent(&resolver);
        options.ping.port = c.port;
        auto s = open();
        s->pingField()->setText(c.host);
        s->startPing();
        EXPECT_FALSE(s->pingButton()->isEnabled());
        ASSERT_TRUE(pingDone(*s)) << c.host;
        ASSERT_EQ(s->pingResults().size(), 4) << c.host;
        const QString host = QString::fromLatin1(c.host).trimmed();
        for (const auto &r : s->pingResults()) {
            EXPECT_EQ(r.success, c.success) << c.host;
            EXPECT_EQ(r.host, host);
        }
        const QStringList rows = s->pingRowTexts();
        if (c.success) {
            EXPECT_TRUE(rows[2].startsWith(QString("seq=3  from %1  time=").arg(host))) << rows[2].toStdString();
            EXPECT_TRUE(rows[2].endsWith(" ms"));
            EXPECT_EQ(s->pingStats()["OK"], "4");
        } else {
            EXPECT_EQ(rows[0], "seq=1  TIMEOUT/ERROR");
            EXPECT_EQ(s->pingStats(), (QMap<QString, QString>{{"Sent", "4"}, {"OK", "0"}, {"Fail", "4"}, {"Avg", "0 ms"}}));
        }
        EXPECT_TRUE(s->pingButton()->isEnabled());
    }
    EXPECT_EQ(open80.accepted, 4);
}

TEST_F(NetTools, PingOfASilentPeerEndsAtTheConnectLimit) {
    testpeers::FullBacklogPort silent;
    ASSERT_NE(silent.port(), 0);
    ScriptedResolver resolver; // fails every name
    const NetProbes::PingOptions ping{silent.port(), 300, 1000};
    const auto outcome = await(NetProbes::pingOnce("127.0.0.1", ping), 5000);
    EXPECT_FALSE(outcome.success);
    EXPECT_GE(outcome.timeMs, 250);
    EXPECT_LT(outcome.timeMs, 1500);
}

TEST_F(NetTools, TheCountIsReadBeforeEveryProbe) {
    Listener peer;
    options.ping.port = peer.port();
    const struct {
        int from, to, after, total;
    } cases[] = {{4, 16, 2, 16}, {16, 4, 6, 6}};
    for (const auto &c : cases) {
        auto s = open();
        s->setProbeCount(c.from);
        bool switched = false;
        QObject::connect(s.get(), &NetworkToolsScreen::changed, s.get(), [&] {
            if (!switched && s->pingResults().size() == c.after) {
                switched = true;
                s->setProbeCount(c.to);
            }
        });
        s->pingField()->setText("127.0.0.1");
        s->startPing();
        ASSERT_TRUE(pingDone(*s));
        EXPECT_EQ(s->pingResults().size(), c.total) << c.from << "→" << c.to;
    }
}

TEST_F(NetTools, ARunClearsTheListAndTheButtonWaitsForTheLastPause) {
    Listener peer;
    options.ping.port = peer.port();
    options.pingPauseMs = 400;
    auto s = open();
    s->setProbeCount(4);
    s->pingField()->setText("127.0.0.1");
    s->startPing();
    ASSERT_TRUE(pingDone(*s));
    s->startPing();
    EXPECT_TRUE(s->pingResults().isEmpty()); // cleared before the first probe
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->pingResults().size() == 4; }, 10000));
    EXPECT_FALSE(s->pingButton()->isEnabled());
    s->startPing(); // ignored while running
    QTest::qWait(200);
    EXPECT_FALSE(s->pingButton()->isEnabled());
    ASSERT_TRUE(pingDone(*s));
    EXPECT_TRUE(s->pingButton()->isEnabled());
    EXPECT_EQ(s->pingResults().size(), 4);

    // Closed mid-run: nothing more arrives.
    s->startPing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->pingResults().size() == 1; }, 5000));
    s->dispose();
    QTest::qWait(1200);
    EXPECT_EQ(s->pingResults().size(), 1);
}

// ---- DNS ----

TEST_F(NetTools, LookupOfLocalhostThroughTheSystemResolver) {
    auto s = open();
    s->dnsField()->setText(" localhost ");
    s->dnsLookup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->dnsLooking(); }, 20000));
    ASSERT_FALSE(s->addresses().isEmpty()) << s->dnsError().toStdString();
    EXPECT_TRUE(s->addresses().contains(QHostAddress("127.0.0.1")) || s->addresses().contains(QHostAddress("::1")));
    EXPECT_EQ(s->dnsHeading(), "DNS Records for \"localhost\"");
}

TEST_F(NetTools, LookupAnswersAsTheResolverGivesThem) {
    ScriptedResolver resolver;
    resolver.scripts["dual.test"] = {{QHostAddress("2001:db8::5"), QHostAddress("192.0.2.7")}, {}, 0, false};
    resolver.scripts["empty.test"] = {{}, {}, 0, false};
    resolver.scripts["slow.test"] = {{QHostAddress("192.0.2.1")}, {}, 200, false};
    resolver.scripts["fast.test"] = {{QHostAddress("192.0.2.2")}, {}, 10, false};
    resolver.scripts["silent.test"] = {{}, {}, 0, true};
    options.dnsLimitMs = 300;
    auto s = open();
    const auto look = [&](const QString &name) {
        s->dnsField()->setText(name);
        s->dnsLookup();
        return QTest::qWaitFor([&] { return !s->dnsLooking(); }, 5000);
    };

    ASSERT_TRUE(look("dual.test"));
    EXPECT_EQ(s->addresses(), (QList<QHostAddress>{QHostAddress("2001:db8::5"), QHostAddress("192.0.2.7")}));
    QStringList badges;
    for (QLabel *l : s->findChildren<QLabel *>())
        if (l->text() == "A" || l->text() == "AAAA") badges << l->text();
    EXPECT_EQ(badges, (QStringList{"AAAA", "A"}));
    s->dnsField()->setText("edited");
    EXPECT_EQ(s->dnsHeading(), "DNS Records for \"edited\""); // the field, not the name resolved
    EXPECT_EQ(s->addresses().size(), 2);

    ASSERT_TRUE(look("nope.test")); // a failure after a success shows only the error
    EXPECT_EQ(s->dnsError(), "Resolve failed: Host not found");
    EXPECT_TRUE(s->addresses().isEmpty());
    EXPECT_EQ(s->dnsBodyText(), s->dnsError());

    ASSERT_TRUE(look("empty.test"));
    EXPECT_EQ(s->dnsBodyText(), "Enter a domain and press Lookup");

    // Overlapping: the last to end decides, the button comes back with the first.
    s->dnsField()->setText("slow.test");
    s->dnsLookup();
    EXPECT_EQ(s->dnsBodyText(), "Searching...");
    s->dnsField()->setText("fast.test");
    s->dnsLookup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->addresses() == QList<QHostAddress>{QHostAddress("192.0.2.2")}; }, 2000));
    EXPECT_TRUE(s->dnsButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->addresses() == QList<QHostAddress>{QHostAddress("192.0.2.1")}; }, 2000));

    ASSERT_TRUE(look("silent.test"));
    EXPECT_EQ(s->dnsError(), "Resolve failed: " + AppStrings::of("nettools_lookup_timeout"));
    EXPECT_EQ(resolver.aborted.size(), 1);
}

// ---- port scan ----

bool scanDone(NetworkToolsScreen &s, int ms = 20000) {
    return QTest::qWaitFor([&] { return !s.scanning(); }, ms);
}

QList<int> portsOf(const NetworkToolsScreen &s) {
    QList<int> out;
    for (const auto &r : s.portResults()) out << r.port;
    return out;
}

TEST_F(NetTools, ScanListsOnlyOpenPortsInAscendingOrder) {
    Listener a, b, c;
    const int closed = testpeers::closedPort();
    QList<int> listening{a.port(), b.port(), c.port()};
    std::sort(listening.begin(), listening.end());
    auto s = open();
    s->scanField()->setText("127.0.0.1");
    s->setPortPreset("custom");
    // Highest first: their checks end in any order, the list stays sorted.
    s->customRangeField()->setText(QString("%1,%2, %3,%4").arg(listening[2]).arg(closed).arg(listening[0]).arg(listening[1]));
    s->startScan();
    EXPECT_EQ(s->scanButton()->text(), "Stop");
    ASSERT_TRUE(scanDone(*s));
    EXPECT_EQ(portsOf(*s), listening);
    EXPECT_EQ(s->portsChecked(), 4);
    EXPECT_EQ(s->scanProgressText(), "Done: 4 ports checked");
    EXPECT_EQ(s->portResults().first().service, QString());

    s->customRangeField()->setText(QString("%1,%1").arg(a.port()));
    s->startScan();
    ASSERT_TRUE(scanDone(*s));
    EXPECT_EQ(portsOf(*s), (QList<int>{a.port(), a.port()}));

    // A list without a port changes nothing.
    s->customRangeField()->setText("abc");
    s->startScan();
    EXPECT_FALSE(s->scanning());
    EXPECT_EQ(portsOf(*s), (QList<int>{a.port(), a.port()}));
    EXPECT_EQ(s->portsInScan(), 2);

    s->setPortPreset("common");
    s->startScan();
    EXPECT_EQ(s->portsInScan(), 33);
    ASSERT_TRUE(scanDone(*s));
    EXPECT_EQ(s->portsChecked(), 33);
}

TEST_F(NetTools, StopEndsTheScanAfterTheBatchInFlight) {
    testpeers::FullBacklogPort silent;
    ASSERT_NE(silent.port(), 0);
    options.portLimitMs = 300;
    auto s = open();
    s->scanField()->setText("127.0.0.1");
    s->setPortPreset("custom");
    QStringList many;
    for (int i = 0; i < 100; ++i) many << QString::number(silent.port());
    s->customRangeField()->setText(many.join(','));
    s->startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->portsChecked() >= 40; }, 10000));
    QTest::qWait(50); // the third batch is in flight
    s->requestStop();
    s->setPortPreset("top100"); // only the next scan
    ASSERT_TRUE(scanDone(*s, 5000));
    EXPECT_EQ(s->portsChecked(), 60);
    EXPECT_EQ(s->portsInScan(), 100);
    EXPECT_EQ(s->scanProgressText(), "Done: 60 ports checked");
    EXPECT_TRUE(s->portResults().isEmpty());
    EXPECT_EQ(s->scanButton()->text(), "Scan");
}

// ---- TLS ----

// A self-signed certificate made now with the given dates and names (Python's cryptography).
struct TestCert {
    QString cert, key;
};
TestCert makeCert(const QString &dir, const QString &name, const QDateTime &notBefore, const QDateTime &notAfter,
                  const QString &attributes) {
    const QString script = QStringLiteral(R"(
import sys, datetime
from cryptography import x509
from cryptography.x509.oid import NameOID
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
out, nb, na, attrs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
oids = {"C": NameOID.COUNTRY_NAME, "O": NameOID.ORGANIZATION_NAME, "CN": NameOID.COMMON_NAME, "OU": NameOID.ORGANIZATIONAL_UNIT_NAME}
name = x509.Name([x509.NameAttribute(oids[k], v) for k, v in (a.split("=", 1) for a in attrs.split("|") if a)])
key = ec.generate_private_key(ec.SECP256R1())
ts = lambda s: datetime.datetime.fromtimestamp(s, datetime.timezone.utc)
cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
        .serial_number(x509.random_serial_number()).not_valid_before(ts(nb)).not_valid_after(ts(na))
        .sign(key, hashes.SHA256()))
open(out + ".crt", "wb").write(cert.public_bytes(serialization.Encoding.PEM))
open(out + ".key", "wb").write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()))
)");
    const QString base = dir + "/" + name;
    QProcess p;
    p.start("python3", {"-c", script, base, QString::number(notBefore.toSecsSinceEpoch()),
                        QString::number(notAfter.toSecsSinceEpoch()), attributes});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
    return {base + ".crt", base + ".key"};
}

// openssl s_server on a free loopback port with the certificate.
class TlsPeer {
public:
    explicit TlsPeer(const TestCert &c) {
        m_port = testpeers::closedPort();
        m_process.start("openssl", {"s_server", "-accept", QString("127.0.0.1:%1").arg(m_port), "-cert", c.cert, "-key",
                                    c.key, "-quiet", "-no_dhe"});
        m_process.waitForStarted(5000);
        QDeadlineTimer until(10000);
        while (!until.hasExpired()) {
            QTcpSocket probe;
            probe.connectToHost("127.0.0.1", quint16(m_port));
            if (probe.waitForConnected(200)) return;
            QTest::qWait(50);
        }
        m_port = 0;
    }
    ~TlsPeer() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

class TlsCheck : public NetTools {
protected:
    void SetUp() override {
        NetTools::SetUp();
        ASSERT_TRUE(dir.isValid());
        options.sslLimitMs = 5000;
        options.now = [this] { return now; };
    }
    bool check(NetworkToolsScreen &s, const QString &host, const QString &port) {
        s.sslHostField()->setText(host);
        s.sslPortField()->setText(port);
        s.checkSsl();
        return QTest::qWaitFor([&] { return !s.sslChecking(); }, 15000);
    }
    QTemporaryDir dir;
    QDateTime now = QDateTime::currentDateTimeUtc();
};

TEST_F(TlsCheck, GradesDaysAndUseOfCertificatesFromARealServer) {
    // Whole seconds, as the certificates hold them.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    const struct {
        const char *name;
        qint64 startSecs, endSecs; // from now
        const char *grade;
        const char *pill;
        const char *used; // empty: not compared
    } cases[] = {
        {"forty", -10 * 86400, 40 * 86400 + 3600, "A", "✓ 40 days remaining", "20.0% used"},
        {"twenty", -86400, 20 * 86400 + 3600, "B", "✓ 20 days remaining", ""},
        {"three", -86400, 3 * 86400 + 3600, "C", "✓ 3 days remaining", ""},
        {"expired", -30 * 86400, -12 * 3600, "F", "⚠ Certificate EXPIRED 0 days ago", "100.0% used"},
        {"future", 2 * 86400, 40 * 86400, "A", "✓ 40 days remaining", "0.0% used"},
    };
    for (const auto &c : cases) {
        const TestCert cert = makeCert(dir.path(), c.name, t0.addSecs(c.startSecs), t0.addSecs(c.endSecs), "C=ID|O=Example, Inc.|CN=tls.test");
        ASSERT_FALSE(cert.cert.isEmpty()) << c.name;
        TlsPeer peer(cert);
        ASSERT_NE(peer.port(), 0);
        now = t0;
        auto s = open();
        ASSERT_TRUE(check(*s, "127.0.0.1", QString::number(peer.port()))) << c.name;
        ASSERT_TRUE(s->sslResult()) << c.name << ": " << s->sslError().toStdString();
        const auto &r = *s->sslResult();
        EXPECT_EQ(r.grade, c.grade) << c.name;
        EXPECT_EQ(s->sslPill(), QString::fromUtf8(c.pill)) << c.name;
        if (*c.used) {
            EXPECT_EQ(s->sslUsedText(), c.used) << c.name;
        }
        EXPECT_EQ(r.subjectCn, "tls.test");
        EXPECT_EQ(r.subjectO, QString("Example")); // cut at the comma
        EXPECT_EQ(r.subjectC, QString("ID"));
        EXPECT_EQ(r.issuerCn, QString("tls.test")); // self-signed
        EXPECT_EQ(r.expired, QString(c.grade) == "F");

        // The fingerprint as openssl writes it.
        QProcess x509;
        x509.start("openssl", {"x509", "-noout", "-fingerprint", "-sha1", "-in", cert.cert});
        ASSERT_TRUE(x509.waitForFinished(10000));
        EXPECT_EQ(r.fingerprint, QString::fromLatin1(x509.readAllStandardOutput()).trimmed().section('=', 1)) << c.name;
    }
}

TEST_F(TlsCheck, TheClockPinsTheGradeBoundaries) {
    const QDateTime end(QDate(2031, 6, 1), QTime(12, 0), Qt::UTC);
    const TestCert cert = makeCert(dir.path(), "pinned", end.addDays(-365), end, "O=Org Only");
    ASSERT_FALSE(cert.cert.isEmpty());
    TlsPeer peer(cert);
    ASSERT_NE(peer.port(), 0);
    const struct {
        qint64 secondsBeforeEnd;
        const char *grade;
    } cases[] = {{31 * 86400, "A"}, {30 * 86400, "B"}, {7 * 86400, "B"}, {6 * 86400, "C"}, {600, "C"}, {-600, "F"}};
    auto s = open();
    for (const auto &c : cases) {
        now = end.addSecs(-c.secondsBeforeEnd);
        ASSERT_TRUE(check(*s, "https://127.0.0.1", QString::number(peer.port())));
        ASSERT_TRUE(s->sslResult()) << s->sslError().toStdString();
        EXPECT_EQ(s->sslResult()->grade, c.grade) << c.secondsBeforeEnd;
    }
    // No CN: the host stands in; an issuer without CN or O is no one.
    const auto &r = *s->sslResult();
    EXPECT_EQ(r.host, "127.0.0.1");
    EXPECT_EQ(r.subjectCn, "127.0.0.1");
    EXPECT_EQ(r.issuerO, QString("Org Only"));
    EXPECT_EQ(s->sslSectionRows("Subject"), (QStringList{"CN 127.0.0.1", "O Org Only"}));
    const TestCert bare = makeCert(dir.path(), "bare", end.addDays(-10), end, "C=NL");
    TlsPeer barePeer(bare);
    ASSERT_TRUE(check(*s, "127.0.0.1", QString::number(barePeer.port())));
    ASSERT_TRUE(s->sslResult()) << s->sslError().toStdString();
    EXPECT_TRUE(s->sslSectionRows("Issuer (CA)").isEmpty());
    bool unknown = false;
    for (QLabel *l : s->findChildren<QLabel *>("sslIssuerLine")) unknown |= l->text() == "Unknown CA";
    EXPECT_TRUE(unknown);
}

TEST_F(TlsCheck, FailuresNameTheHostPortAndCause) {
    QTcpServer plain; // speaks no TLS
    plain.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&] {
        while (QTcpSocket *c = plain.nextPendingConnection()) {
            c->write("HTTP/1.0 400 Bad Request\r\n\r\n");
            c->disconnectFromHost();
        }
    });
    const int closed = testpeers::closedPort();
    QTcpServer wrapped; // where 70000 would land as 16 bits
    const bool haveWrapped = wrapped.listen(QHostAddress::LocalHost, 70000 - 65536);
    const struct {
        QString host, port, prefix;
    } cases[] = {
        {"127.0.0.1", QString::number(plain.serverPort()), QString("Connection failed to 127.0.0.1:%1 — ").arg(plain.serverPort())},
        {"127.0.0.1", QString::number(closed), QString("Connection failed to 127.0.0.1:%1 — ").arg(closed)},
        {"HTTPS://127.0.0.1", QString::number(closed), QString("Connection failed to HTTPS://127.0.0.1:%1 — ").arg(closed)},
        {"https://127.0.0.1/path", QString::number(closed), QString("Connection failed to 127.0.0.1/path:%1 — ").arg(closed)},
        {"127.0.0.1", "abc", "Connection failed to 127.0.0.1:443 — "},
        {"127.0.0.1", "70000", "Connection failed to 127.0.0.1:70000 — "}, // last: read below
    };
    auto s = open();
    for (const auto &c : cases) {
        ASSERT_TRUE(check(*s, c.host, c.port)) << c.host.toStdString();
        EXPECT_FALSE(s->sslResult());
        EXPECT_TRUE(s->sslError().startsWith(c.prefix)) << s->sslError().toStdString();
        EXPECT_GT(s->sslError().size(), c.prefix.size()) << "the cause is named: " << s->sslError().toStdString();
    }
    EXPECT_EQ(s->sslError(), "Connection failed to 127.0.0.1:70000 — " + AppStrings::of("nettools_port_out_of_range"));
    QTest::qWait(100);
    if (haveWrapped) {
        EXPECT_FALSE(wrapped.hasPendingConnections());
    }
    // An empty host does nothing.
    s->sslHostField()->setText("  https://");
    s->checkSsl();
    EXPECT_FALSE(s->sslChecking());
}

// ---- the screen ----

TEST_F(NetTools, TabsKeepTheirStateWhileOthersRun) {
    Listener peer;
    testpeers::FullBacklogPort silent;
    ScriptedResolver resolver;
    resolver.scripts["dual.test"] = {{QHostAddress("192.0.2.7"), QHostAddress("2001:db8::5")}, {}, 0, false};
    options.ping.port = peer.port();
    options.portLimitMs = 300;
    auto s = open();
    EXPECT_EQ(s->tabs()->count(), 4);
    EXPECT_EQ(s->tabs()->tabText(3), "SSL/TLS");
    s->scanField()->setText("127.0.0.1");
    s->setPortPreset("custom");
    s->customRangeField()->setText(QString("%1,%2").arg(silent.port()).arg(peer.port()));
    s->startScan();
    s->pingField()->setText("127.0.0.1");
    s->startPing();
    s->dnsField()->setText("dual.test");
    s->dnsLookup();
    s->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(pingDone(*s));
    ASSERT_TRUE(scanDone(*s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->dnsLooking(); }, 5000));
    EXPECT_EQ(s->pingResults().size(), 4);
    EXPECT_EQ(portsOf(*s), (QList<int>{peer.port()}));
    EXPECT_EQ(s->addresses().size(), 2);
    EXPECT_EQ(s->tabs()->currentIndex(), 1);
}

// Each tab with results, light and dark (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(TlsCheck, EachTabAsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    Listener peer;
    ScriptedResolver resolver;
    resolver.scripts["example.test"] = {{QHostAddress("93.184.215.14"), QHostAddress("2606:2800:21f:cb07:6820:80da:af6b:8b2c")}, {}, 0, false};
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    const TestCert cert = makeCert(dir.path(), "shot", t0.addDays(-60), t0.addDays(29), "C=ID|O=Example, Inc.|CN=shop.example.test");
    TlsPeer tls(cert);
    options.ping.port = peer.port();
    const QString path = qEnvironmentVariable("WF_SCREENSHOT");
    QDir().mkpath(QFileInfo(path).absolutePath());
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto s = open();
        s->show();
        s->pingField()->setText("127.0.0.1");
        s->startPing();
        ASSERT_TRUE(pingDone(*s));
        s->dnsField()->setText("example.test");
        s->dnsLookup();
        s->scanField()->setText("127.0.0.1");
        s->setPortPreset("custom");
        s->customRangeField()->setText(QString("%1,22,3306,%2").arg(peer.port()).arg(tls.port()));
        s->startScan();
        ASSERT_TRUE(scanDone(*s));
        ASSERT_TRUE(check(*s, "127.0.0.1", QString::number(tls.port())));
        for (int tab = 0; tab < 4; ++tab) {
            s->tabs()->setCurrentIndex(tab);
            QTest::qWait(100);
            s->grab().save(QString(path).replace(".png", QString("-tab%1-%2.png").arg(tab).arg(dark ? "dark" : "light")));
        }
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace network_tools_screen_test
