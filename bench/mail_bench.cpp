// The mail service against the curl command line, on the harness's dovecot (imaps) and aiosmtpd
// (the TLS listener), the same commands on both sides:
//   - the newest 30 envelopes of a 100,000-message INBOX: a fresh connection, SELECT and
//     FETCH n:* (UID FLAGS RFC822.SIZE ENVELOPE), against curl -X 'FETCH n:* (…)';
//   - one 25 MB message (text, HTML and a PDF) fetched and read into its text parts, against
//     curl 'imaps://…/INBOX;UID=n';
//   - sending a message with a 10 MB attachment (built, then sent on its own SMTP connection)
//     over an open account, against curl --mail-rcpt … -T of the same message, AUTH PLAIN on
//     both sides.
// The mailboxes are written as maildir files before the timing: the 100,000 messages into the
// first user's INBOX, the large one into the second user's. The sides alternate round by round
// (the first round a warm-up not kept); prints the medians and the median of the per-round
// ratios (ours / curl, below 1: ours is faster). --rounds=N (at least 5).
//
//   . $STATE/env.sh; flock /tmp/wf-bench.lock taskset -c 0,1 build-bench/bench/mail_bench
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <grp.h>
#include <pwd.h>

#include "bench_support.h"
#include "core/utils/app_exception.h"
#include "domain/services/mail/email_service.h"
#include "domain/services/mail/mime_driver.h"

namespace {

constexpr int kMessages = 100000;
constexpr int kNewest = 30;
constexpr const char *kBigSubject = "Quarterly report, full text";
int g_rounds = 5;
QString g_ca;
int g_imapPort = 0, g_smtpPort = 0;
QString g_user, g_user2, g_password, g_extra;
qint64 g_bigUid = 0;
qint64 g_bigSize = 0;
QTemporaryDir g_work;
QString g_attachment, g_builtMessage;
const QString g_recipient = QStringLiteral("bench-128@example.test");
std::map<std::string, bench_support::Alternation> g_results;
std::vector<double> g_readMs; // of our side of the large message, the reading into parts alone

// The future's failure text, or empty once it finished well within the limit.
template <typename T> QString failureOf(const QFuture<T> &future, int limitMs) {
    if (!bench_support::idleUntilFinished(future, limitMs)) return QStringLiteral("no answer within the limit");
    try {
        QFuture<T>(future).waitForFinished();
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

bool report(const char *what, const QString &failure) {
    if (failure.isEmpty()) return true;
    std::printf("%s: %s\n", what, qPrintable(failure));
    return false;
}

EmailAccount account(const QString &user) {
    EmailAccount a = EmailAccount::create();
    a.provider = EmailProvider::custom;
    a.email = user;
    a.password = g_password;
    a.displayName = QStringLiteral("Wren Fold");
    a.storedImapHost = QStringLiteral("127.0.0.1");
    a.imapPort = g_imapPort;
    a.storedSmtpHost = QStringLiteral("127.0.0.1");
    a.smtpPort = g_smtpPort;
    a.smtpUseStartTls = false;
    return a;
}

MailMailbox inbox() {
    MailMailbox box;
    box.path = box.name = QStringLiteral("INBOX");
    box.wirePath = "INBOX";
    return box;
}

QString imapUrl(const QString &path) { return QStringLiteral("imaps://127.0.0.1:%1/%2").arg(g_imapPort).arg(path); }

QStringList curlBase(const QString &user) {
    return {QStringLiteral("-sS"), QStringLiteral("--cacert"), g_ca, QStringLiteral("-u"), user + u':' + g_password};
}

// --- the mailboxes, written once outside the timing ---

QString maildirOf(const QString &user) { return g_extra + QStringLiteral("/main/home/") + user + QStringLiteral("/Maildir"); }

void own(const QString &path) {
    if (const passwd *pw = getpwnam("wftest"))
        if (::chown(path.toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) != 0) std::printf("cannot chown %s\n", qPrintable(path));
}

int messageFiles(const QString &maildir) {
    return int(QDir(maildir + QStringLiteral("/cur")).entryList(QDir::Files).size() +
               QDir(maildir + QStringLiteral("/new")).entryList(QDir::Files).size());
}

// Empties the folder's messages and dovecot's files about them, then writes `count` messages.
template <typename Make> bool refill(const QString &maildir, int count, Make make) {
    for (const char *sub : {"/cur", "/new"})
        for (const QString &name : QDir(maildir + QLatin1String(sub)).entryList(QDir::Files))
            QFile::remove(maildir + QLatin1String(sub) + u'/' + name);
    for (const QString &name : QDir(maildir).entryList({QStringLiteral("dovecot*")}, QDir::Files)) QFile::remove(maildir + u'/' + name);
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/cur/%2.M%3P1.bench:2,%4").arg(maildir).arg(1700000000 + i).arg(i).arg(i % 3 ? "S" : "");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(make(i)) < 0) return false;
        f.close();
        own(path);
    }
    return true;
}

QByteArray smallMessage(int i) {
    const QByteArray n = QByteArray::number(i);
    return "From: Sender " + n + " <sender" + QByteArray::number(i % 97) + "@example.test>\nTo: wfmail@example.test\nCc: team" +
           QByteArray::number(i % 7) + "@example.test\nSubject: Status update " + n + " for the build pipeline\nDate: Mon, 01 Jan 2024 " +
           QByteArray::number(10 + i / 3600 % 12) + ":" + QByteArray::number(10 + i / 60 % 50) + ":00 +0000\nMessage-Id: <m" + n +
           "@example.test>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\nHello,\nbuild " + n +
           " finished; see the log for details.\n";
}

// About 25 MB: multipart/mixed of an alternative (quoted-printable text, base64 HTML) and a PDF.
QByteArray bigMessage() {
    QByteArray plain, html;
    for (int i = 0; plain.size() < 8 * 1024 * 1024; ++i)
        plain += "Line " + QByteArray::number(i) + ": the caf=C3=A9 on the corner ships " + QByteArray::number(i % 977) +
                 " orders a day, r=C3=A9sum=C3=A9 attached.\n";
    for (int i = 0; html.size() < 6 * 1024 * 1024; ++i)
        html += "<p>Row <b>" + QByteArray::number(i) + "</b>: the caf\xc3\xa9 on the corner ships " + QByteArray::number(i % 977) +
                " orders a day.</p>\n";
    QByteArray pdf(6 * 1024 * 1024 + 512 * 1024, '\0');
    QRandomGenerator rng(128);
    rng.fillRange(reinterpret_cast<quint32 *>(pdf.data()), pdf.size() / 4);
    const auto wrapped = [](const QByteArray &raw) {
        const QByteArray b64 = raw.toBase64();
        QByteArray out;
        out.reserve(b64.size() + b64.size() / 76 + 1);
        for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + '\n';
        return out;
    };
    return QByteArray("From: Ann Example <ann@example.test>\nTo: wfnotrash@example.test\nSubject: ") + kBigSubject +
           "\nDate: Mon, 01 Jan 2024 10:00:00 +0000\nMessage-Id: <big-128@example.test>\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"outer-b\"\n\n--outer-b\n"
           "Content-Type: multipart/alternative; boundary=\"alt-b\"\n\n--alt-b\n"
           "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n" +
           plain + "\n--alt-b\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" + wrapped(html) +
           "--alt-b--\n\n--outer-b\nContent-Type: application/pdf; name=\"report.pdf\"\n"
           "Content-Disposition: attachment; filename=\"report.pdf\"\nContent-Transfer-Encoding: base64\n\n" +
           wrapped(pdf) + "--outer-b--\n";
}

// The UID of the large message, read over a connection of our own (outside the timing).
bool findBigMessage() {
    EmailService service;
    if (!report("connecting as the second user", failureOf(service.connect(account(g_user2)), 60000))) return false;
    const QFuture<QList<MailMessage>> listed = service.fetchMessages(inbox());
    if (!report("listing the second user's INBOX", failureOf(listed, 120000))) return false;
    for (const MailMessage &m : listed.result())
        if (m.envelope.subject == QLatin1String(kBigSubject)) {
            g_bigUid = m.uid;
            g_bigSize = m.size;
        }
    failureOf(service.disconnect(), 10000);
    return g_bigUid > 0;
}

// The attachment and, for curl, the message our side builds around it.
bool writeSendFiles() {
    g_attachment = g_work.filePath(QStringLiteral("design-review.pdf"));
    QByteArray bytes(10 * 1024 * 1024, '\0');
    QRandomGenerator rng(10);
    rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QFile f(g_attachment);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
    f.close();
    MailDraft draft;
    draft.fromEmail = g_user;
    draft.fromName = QStringLiteral("Wren Fold");
    draft.to = {g_recipient};
    draft.subject = QStringLiteral("Design review");
    draft.htmlBody = QStringLiteral("<p>The <b>design review</b> is attached.</p>");
    draft.plainBody = EmailService::_stripHtml(draft.htmlBody);
    draft.date = QDateTime::currentDateTime();
    draft.messageId = QStringLiteral("design-review-128@example.test");
    draft.attachments << MailAttachmentFile{g_attachment, MailMime::contentTypeFor(g_attachment)};
    g_builtMessage = g_work.filePath(QStringLiteral("design-review.eml"));
    try {
        MailMime::driver().writeMessage(draft, g_builtMessage);
    } catch (const AppException &e) {
        return report("building the message", e.message());
    }
    return true;
}

// --- the sides; each returns its milliseconds, or -1 when the run failed ---

double oursEnvelopes() {
    QElapsedTimer t;
    t.start();
    EmailService service;
    if (!report("ours: connecting", failureOf(service.connect(account(g_user)), 60000))) return -1;
    const QFuture<QList<MailMessage>> listed = service.fetchMessages(inbox());
    if (!report("ours: fetching the envelopes", failureOf(listed, 60000))) return -1;
    const qsizetype got = listed.result().size();
    failureOf(service.disconnect(), 10000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (got != kNewest) return report("ours", QStringLiteral("%1 envelopes instead of %2").arg(got).arg(kNewest)), -1;
    return ms;
}

double curlEnvelopes() {
    QElapsedTimer t;
    t.start();
    const bench_support::ToolRun r =
        bench_support::runTool(QStringLiteral("curl"), curlBase(g_user) + QStringList{imapUrl(QStringLiteral("INBOX")), QStringLiteral("-X"),
                                                                                      QStringLiteral("FETCH %1:* (UID FLAGS RFC822.SIZE ENVELOPE)")
                                                                                          .arg(kMessages - kNewest + 1)});
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (r.exitCode != 0) return report("curl: envelopes", QStringLiteral("exit code %1").arg(r.exitCode)), -1;
    int fetched = 0;
    for (const QByteArray &line : r.out.split('\n'))
        if (line.startsWith("* ") && line.contains(" FETCH (")) ++fetched;
    if (fetched != kNewest) return report("curl", QStringLiteral("%1 envelopes instead of %2").arg(fetched).arg(kNewest)), -1;
    return ms;
}

double oursBigMessage() {
    QElapsedTimer t;
    t.start();
    EmailService service;
    if (!report("ours: connecting", failureOf(service.connect(account(g_user2)), 60000))) return -1;
    if (!report("ours: selecting the INBOX", failureOf(service.selectInbox(), 60000))) return -1;
    MailMessage wanted;
    wanted.uid = g_bigUid;
    const QFuture<MailMessage> fetched = service.fetchMessageContents(wanted);
    if (!report("ours: fetching the message", failureOf(fetched, 120000))) return -1;
    QElapsedTimer reading;
    reading.start();
    const MailContent content = MailMime::driver().read(fetched.result().raw);
    g_readMs.push_back(double(reading.nsecsElapsed()) / 1e6);
    failureOf(service.disconnect(), 10000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (content.plainText.size() < 7000000 || content.htmlText.size() < 6000000 || content.attachments.size() != 1)
        return report("ours", QStringLiteral("the text parts were not read (%1 / %2 characters, %3 attachments)")
                                  .arg(content.plainText.size()).arg(content.htmlText.size()).arg(content.attachments.size())), -1;
    return ms;
}

double curlBigMessage() {
    QElapsedTimer t;
    t.start();
    const bench_support::ToolRun r =
        bench_support::runTool(QStringLiteral("curl"), curlBase(g_user2) + QStringList{imapUrl(QStringLiteral("INBOX;UID=%1").arg(g_bigUid))});
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (r.exitCode != 0) return report("curl: the large message", QStringLiteral("exit code %1").arg(r.exitCode)), -1;
    if (r.out.size() < g_bigSize) return report("curl", QStringLiteral("%1 bytes of %2").arg(r.out.size()).arg(g_bigSize)), -1;
    return ms;
}

// The account stays open between rounds, as in the application; each send has its own SMTP
// connection. The service has not listed mailboxes, so no copy goes to Sent.
EmailService *g_sender = nullptr;

double oursSend() {
    MailSendRequest request;
    request.to = {g_recipient};
    request.subject = QStringLiteral("Design review");
    request.htmlBody = QStringLiteral("<p>The <b>design review</b> is attached.</p>");
    request.attachments = {g_attachment};
    request.fromEmail = g_user;
    request.fromName = QStringLiteral("Wren Fold");
    QElapsedTimer t;
    t.start();
    if (!report("ours: sending", failureOf(g_sender->sendMessage(request), 120000))) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

double curlSend() {
    QElapsedTimer t;
    t.start();
    const bench_support::ToolRun r = bench_support::runTool(
        QStringLiteral("curl"), curlBase(g_user) + QStringList{QStringLiteral("smtps://127.0.0.1:%1").arg(g_smtpPort), QStringLiteral("--login-options"),
                                                               QStringLiteral("AUTH=PLAIN"), QStringLiteral("--mail-from"), g_user,
                                                               QStringLiteral("--mail-rcpt"), g_recipient, QStringLiteral("-T"), g_builtMessage});
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (r.exitCode != 0) return report("curl: sending", QStringLiteral("exit code %1").arg(r.exitCode)), -1;
    return ms;
}

void BM_Alternated(benchmark::State &state, std::string name, double (*ours)(), double (*curl)()) {
    bench_support::alternate(state, g_results[name], {{"ours", ours}, {"curl", curl}});
}

} // namespace

int main(int argc, char **argv) {
    g_rounds = std::max(5, bench_support::intFlag(argc, argv, "rounds", 5));
    QCoreApplication app(argc, argv);
    const auto imap = bench_support::server("IMAP");
    const auto smtp = bench_support::server("SMTP");
    if (!imap || !smtp) {
        std::printf("WF_TEST_IMAP_* / WF_TEST_SMTP_* not set: start the harness's dovecot and aiosmtpd (tests/servers)\n");
        return 1;
    }
    g_imapPort = imap->port;
    g_user = imap->user;
    g_password = imap->password;
    g_user2 = qEnvironmentVariable("WF_TEST_IMAP_USER2");
    g_extra = qEnvironmentVariable("WF_TEST_IMAP_EXTRA");
    g_ca = qEnvironmentVariable("WF_TEST_IMAP_CA");
    g_smtpPort = qEnvironmentVariable("WF_TEST_SMTP_PORT_TLS").toInt();
    EmailService::setCaCertificates(QSslCertificate::fromPath(g_ca) + QSslCertificate::fromPath(qEnvironmentVariable("WF_TEST_SMTP_CA")));

    // Written once: a later run finds the mailboxes as they are and keeps them.
    const QString big = maildirOf(g_user2);
    if (messageFiles(maildirOf(g_user)) != kMessages) {
        std::printf("writing %d messages into %s's INBOX\n", kMessages, qPrintable(g_user));
        if (!refill(maildirOf(g_user), kMessages, smallMessage)) return 1;
    }
    if (messageFiles(big) != 1 || !findBigMessage()) {
        const QByteArray message = bigMessage();
        std::printf("writing one message of %.1f MB into %s's INBOX\n", double(message.size()) / 1e6, qPrintable(g_user2));
        if (!refill(big, 1, [&message](int) { return message; }) || !findBigMessage()) return 1;
    }
    if (!writeSendFiles()) return 1;
    // dovecot indexes the large INBOX on its first SELECT: done here, before any round.
    {
        EmailService first;
        if (!report("indexing the INBOX", failureOf(first.connect(account(g_user)), 60000))) return 1;
        if (!report("indexing the INBOX", failureOf(first.fetchMessages(inbox()), 300000))) return 1;
        failureOf(first.disconnect(), 10000);
    }
    EmailService sender;
    if (!report("connecting the sending account", failureOf(sender.connect(account(g_user)), 60000))) return 1;
    g_sender = &sender;
    const QStringList recordsBefore = QDir(qEnvironmentVariable("WF_TEST_SMTP_EXTRA")).entryList(QDir::Files);

    const auto add = [](const char *name, double (*ours)(), double (*curl)()) {
        benchmark::RegisterBenchmark((std::string("alternated/") + name + "_vs_curl").c_str(), BM_Alternated, std::string(name), ours, curl)
            ->Iterations(g_rounds + 1)
            ->Unit(benchmark::kMillisecond);
    };
    add("newest_30_envelopes_of_100000", oursEnvelopes, curlEnvelopes);
    add("fetch_and_read_25MB_message", oursBigMessage, curlBigMessage);
    add("send_10MB_attachment", oursSend, curlSend);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    failureOf(sender.disconnect(), 10000);
    // The SMTP peer keeps every message it took; the ones sent here go again.
    const QDir records(qEnvironmentVariable("WF_TEST_SMTP_EXTRA"));
    for (const QString &name : records.entryList(QDir::Files))
        if (!recordsBefore.contains(name)) QFile::remove(records.filePath(name));

    std::printf("\nmedians over alternated rounds; ratio = ours / curl (below 1: ours is faster); large message %.1f MB (UID %lld)\n",
                double(g_bigSize) / 1e6, g_bigUid);
    for (const char *name : {"newest_30_envelopes_of_100000", "fetch_and_read_25MB_message", "send_10MB_attachment"})
        if (g_results.count(name)) bench_support::printAlternated(g_results[name], name, "ours", "curl");
    // curl only fetches; ours also reads the message into its parts.
    if (g_readMs.size() > 1)
        std::printf("  of ours on the large message, reading it into its parts: median %.2f ms\n",
                    bench_support::median(std::vector<double>(g_readMs.begin() + 1, g_readMs.end()))); // the warm-up round left out
    return 0;
}
