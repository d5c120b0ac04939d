#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <atomic>
#include <signal.h>

#include "domain/services/ssh/sftp_session.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "support/await.h"

namespace sftp_session_test {

namespace {

using namespace sshtest;
using testawait::await;

// The SftpError a future failed with.
template <typename T> std::optional<SftpError> sftpError(QFuture<T> f) {
    if (!async::waitFor(f, 30000)) {
        ADD_FAILURE() << "future did not finish";
        return std::nullopt;
    }
    try {
        f.waitForFinished();
        if constexpr (!std::is_void_v<T>) (void)f.result();
    } catch (const SftpError &e) {
        return e;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "not an SFTP refusal: " << e.what();
    }
    return std::nullopt;
}

QByteArray randomBytes(qsizetype size) {
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(b.data()), size / 4);
    return b;
}

// A connected client, its SFTP session and a scratch folder of the server's user.
class SftpSessionTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        client = connectedClient();
        ASSERT_NE(client, nullptr);
        sftp = await(client->openSftp());
        folder = QString::fromUtf8(await(client->exec("mktemp -d /tmp/wf-sftp.XXXXXX")).stdOut.trimmed());
        ASSERT_TRUE(folder.startsWith("/tmp/wf-sftp."));
    }
    void TearDown() override {
        if (client && client->isConnected()) await(client->execArgs({"rm", "-rf", folder}));
        SshServerTest::TearDown();
    }
    QString at(const QString &name) const { return folder + "/" + name; }

    std::shared_ptr<SshClient> client;
    std::shared_ptr<SftpSession> sftp;
    QString folder;
};

TEST_F(SftpSessionTest, ListsStatsAndResolvesPaths) {
    await(client->execArgs(
        {"sh", "-c", "cd \"$1\" && mkdir sub && printf 12345 > five.txt && touch -d @1700000000 five.txt", "-", folder}));
    auto entries = await(sftp->list(folder));
    QMap<QString, SftpEntry> byName;
    for (const SftpEntry &e : entries) byName.insert(e.name, e);
    EXPECT_EQ(QStringList(byName.keys()), QStringList({".", "..", "five.txt", "sub"}));
    EXPECT_TRUE(byName["sub"].isDirectory());
    EXPECT_FALSE(byName["five.txt"].isDirectory());
    EXPECT_EQ(byName["five.txt"].attrs.size, 5u);
    EXPECT_EQ(byName["five.txt"].attrs.mtime, 1700000000u);
    EXPECT_TRUE(byName["five.txt"].longName.contains("five.txt")) << byName["five.txt"].longName.toStdString();

    const SftpAttributes st = await(sftp->stat(at("five.txt")));
    EXPECT_EQ(st.size, 5u);
    ASSERT_TRUE(st.permissions.has_value());
    EXPECT_EQ(*st.permissions & 0xF000, 0x8000u);

    EXPECT_EQ(await(sftp->realpath(folder + "/sub/../sub/.")), at("sub"));
    const QString home = QString::fromUtf8(await(client->exec("pwd")).stdOut.trimmed());
    EXPECT_EQ(await(sftp->realpath(".")), home);
}

TEST_F(SftpSessionTest, RefusalsCarryTheServersCode) {
    await(sftp->writeFile(at("taken.txt"), "x"));
    await(sftp->mkdir(at("full")));
    await(sftp->writeFile(at("full/inside.txt"), "y"));
    struct Case {
        const char *what;
        std::function<QFuture<void>()> op;
        quint32 code;
    } cases[] = {
        {"exclusive create of an existing file",
         [&] {
             return sftp->open(at("taken.txt"), Sftp::OpenWrite | Sftp::OpenCreate | Sftp::OpenExclusive).then([](SftpHandle) {});
         },
         Sftp::Failure},
        {"rmdir of a folder that is not empty", [&] { return sftp->rmdir(at("full")); }, Sftp::Failure},
        {"remove of a missing file", [&] { return sftp->remove(at("missing")); }, Sftp::NoSuchFile},
        {"stat of a missing file", [&] { return sftp->stat(at("missing")).then([](SftpAttributes) {}); }, Sftp::NoSuchFile},
        {"list of a missing folder", [&] { return sftp->list(at("nope")).then([](QList<SftpEntry>) {}); }, Sftp::NoSuchFile},
        {"write into a root-owned folder", [&] { return sftp->writeFile("/root/wf-denied.txt", "z"); }, Sftp::PermissionDenied},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = sftpError(c.op());
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code(), c.code);
        EXPECT_FALSE(error->serverMessage().isEmpty());
        EXPECT_TRUE(error->message().contains(QStringLiteral("(kode %1)").arg(c.code))) << error->message().toStdString();
    }
    // Nothing of the refusals changed anything, and the session still serves.
    EXPECT_EQ(await(sftp->readFile(at("taken.txt"))), "x");
    EXPECT_EQ(await(sftp->readFile(at("full/inside.txt"))), "y");
}

TEST_F(SftpSessionTest, FileOperationsChangeTheServersFiles) {
    await(sftp->writeFile(at("a.txt"), "first"));
    await(sftp->writeFile(at("a.txt"), "2nd")); // replaced, not overwritten in place
    EXPECT_EQ(await(sftp->readFile(at("a.txt"))), "2nd");
    await(sftp->rename(at("a.txt"), at("b.txt")));
    await(sftp->mkdir(at("d")));
    await(sftp->rmdir(at("d")));
    const QString left = QString::fromUtf8(await(client->execArgs({"ls", "-A", folder})).stdOut);
    EXPECT_EQ(left, "b.txt\n");
    await(sftp->remove(at("b.txt")));
    EXPECT_TRUE(await(sftp->list(folder)).size() == 2); // "." and ".."

    // Pieces at offsets through an open handle; a read past the end is empty.
    const SftpHandle h = await(sftp->open(at("parts"), Sftp::OpenWrite | Sftp::OpenCreate | Sftp::OpenRead));
    await(sftp->write(h, 3, "def"));
    await(sftp->write(h, 0, "abc"));
    EXPECT_EQ(await(sftp->read(h, 2, 3)), "cde");
    EXPECT_EQ(await(sftp->read(h, 100, 10)), "");
    EXPECT_EQ(await(sftp->readAll(h, 1)), "bcdef");
    await(sftp->close(h));
    EXPECT_TRUE(sftpError(sftp->read(h, 0, 1)).has_value()); // a closed handle
}

TEST_F(SftpSessionTest, ALargeTransferLeavesRoomForOtherWork) {
    const QByteArray data = randomBytes(50 * 1024 * 1024);
    std::atomic<qint64> written{0};
    SftpTransferOptions progress;
    progress.onProgress = [&written](qint64 n) { written = n; };
    auto upload = sftp->writeFile(at("big.bin"), data, Sftp::OpenWrite | Sftp::OpenCreate | Sftp::OpenTruncate, progress);
    ASSERT_TRUE(spinUntil([&] { return written.load() > 0 || upload.isFinished(); }, 30000));

    // While the transfer runs, a command and a listing on the same connection still answer:
    // each answers before the last piece went out (the counts are taken as they answer).
    auto listing = sftp->list(folder);
    auto command = client->exec("echo alive");
    std::atomic<qint64> writtenAtListing{-1}, writtenAtCommand{-1};
    auto listed = listing.then(QtFuture::Launch::Sync, [&](const QList<SftpEntry> &) { writtenAtListing = written.load(); });
    auto commanded = command.then(QtFuture::Launch::Sync, [&](const SshExecResult &) { writtenAtCommand = written.load(); });
    ASSERT_TRUE(async::waitFor(listed, 30000) && async::waitFor(commanded, 30000));
    EXPECT_EQ(command.result().stdOut, "alive\n");
    await(upload, 120000);
    EXPECT_EQ(written.load(), data.size());
    EXPECT_GE(writtenAtListing.load(), 0);
    EXPECT_LT(writtenAtListing.load(), data.size());
    EXPECT_GE(writtenAtCommand.load(), 0);
    EXPECT_LT(writtenAtCommand.load(), data.size());

    const QByteArray sum = await(client->execArgs({"sha256sum", at("big.bin")})).stdOut.left(64);
    EXPECT_EQ(sum, QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());

    std::atomic<qint64> read{0};
    SftpTransferOptions readProgress;
    readProgress.onProgress = [&read](qint64 n) { read = n; };
    auto download = sftp->readFile(at("big.bin"), readProgress);
    ASSERT_TRUE(spinUntil([&] { return read.load() > 0 || download.isFinished(); }, 30000));
    auto during = client->exec("echo still");
    ASSERT_TRUE(async::waitFor(during, 30000));
    EXPECT_EQ(during.result().stdOut, "still\n");
    EXPECT_TRUE(await(download, 120000) == data);
}

TEST_F(SftpSessionTest, ACancelledTransferStopsSending) {
    const QByteArray data = randomBytes(20 * 1024 * 1024);
    // Cancelled from its first progress report, before the next pieces go out.
    auto upload = std::make_shared<QFuture<void>>();
    QMutex m;
    SftpTransferOptions progress;
    progress.onProgress = [upload, &m](qint64) {
        QMutexLocker lock(&m);
        upload->cancel();
    };
    {
        QMutexLocker lock(&m);
        *upload = sftp->writeFile(at("cut.bin"), data, Sftp::OpenWrite | Sftp::OpenCreate | Sftp::OpenTruncate, progress);
    }
    ASSERT_TRUE(async::waitFor(async::ended(*upload), 30000));
    EXPECT_TRUE(upload->isCanceled());
    const qint64 size = qint64(await(sftp->stat(at("cut.bin"))).size.value_or(0));
    EXPECT_LT(size, data.size() / 4);
    EXPECT_EQ(await(sftp->readFile(at("cut.bin"))).size(), size); // the session carries on
}

// A server that takes a request and goes quiet (its process stopped) fails the request
// within the request limit and closes the connection.
TEST_F(SftpSessionTest, AnUnansweredRequestTimesOutAndClosesTheClient) {
    SshConnectParams p = params();
    p.requestTimeoutMs = 1500;
    auto quick = connectedClient(p);
    ASSERT_NE(quick, nullptr);
    auto session = await(quick->openSftp());
    // The shell's parent is the server process of this connection.
    const pid_t serverPid = pid_t(await(quick->exec("echo $PPID")).stdOut.trimmed().toInt());
    ASSERT_GT(serverPid, 1);
    ASSERT_EQ(::kill(serverPid, SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    const QString failure = testawait::failureOf(session->stat(folder), 10000);
    const qint64 took = clock.elapsed();
    ::kill(serverPid, SIGCONT);
    EXPECT_EQ(failure, "Server SSH tidak menjawab permintaan SFTP dalam batas waktu (1500 ms)");
    EXPECT_GE(took, 1400);
    EXPECT_LT(took, 5000);
    EXPECT_FALSE(quick->isConnected());
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(testawait::failureOf(quick->exec("true")), failure);
}

TEST_F(SftpSessionTest, ClosingTheSessionLeavesTheConnection) {
    auto pending = sftp->list(folder);
    await(sftp->close());
    ASSERT_TRUE(async::waitFor(async::ended(pending), 10000));
    EXPECT_FALSE(sftp->isOpen());
    EXPECT_EQ(testawait::failureOf(sftp->stat(folder)), "SSH connection closed");
    EXPECT_TRUE(client->isConnected());
    auto again = await(client->openSftp());
    EXPECT_EQ(await(again->stat(folder)).isDirectory(), true);
}

} // namespace

} // namespace sftp_session_test
