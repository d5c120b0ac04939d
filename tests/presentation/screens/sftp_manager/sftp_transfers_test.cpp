// The manager's transfers against the harness's sshd and vsftpd: uploads, server-to-server
// copies, downloads, the queue's commands and the clipboard's paste rules.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/utf8.h"
#include "domain/models/engine_names.h"
#include "domain/services/sftp/sftp_panel_data.h"
#include "domain/services/sftp/sftp_transfer.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "platform/app_paths.h"
#include "presentation/screens/sftp_manager/sftp_transfers.h"
#include "support/test_env.h"

namespace sftp_transfers_test {
namespace {

using sshtest::SshServerTest;

void own(const QString &path) {
    if (geteuid() != 0) return;
    if (const passwd *pw = getpwnam("wftest")) (void)::lchown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid);
}

void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Files whose names are bytes that need not be UTF-8: reached by their bytes, never through
// QFile (which would decode the name).
void rawFile(const QByteArray &path, const QByteArray &data) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toHex().toStdString();
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
    if (geteuid() == 0)
        if (const passwd *pw = getpwnam("wftest")) (void)::lchown(path.constData(), pw->pw_uid, pw->pw_gid);
}

QByteArray rawRead(const QByteArray &path) {
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0) return "<missing>";
    QByteArray out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, n);
    ::close(fd);
    return out;
}

// Removes what QDir::removeRecursively cannot name: entries whose names are not UTF-8.
void rawRemoveTree(const QByteArray &path) {
    if (DIR *d = ::opendir(path.constData())) {
        while (const dirent *e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name == "." || name == "..") continue;
            const QByteArray child = path + '/' + name;
            struct stat st;
            if (::lstat(child.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                rawRemoveTree(child);
            else
                ::unlink(child.constData());
        }
        ::closedir(d);
    }
    ::rmdir(path.constData());
}

// Parts an earlier attempt may have left for a transfer of `whole` (over 3 MiB), and what the
// retry makes of each: a part whose ends are right is gone on from (a mark in its middle shows
// the kept bytes were not sent again); any other is started again.
struct ResumeCase {
    const char *label;
    QByteArray part;
    QByteArray result;
};
QList<ResumeCase> resumeCases(const QByteArray &whole) {
    const qint64 have = 3 * 1024 * 1024;
    QByteArray marked = whole.left(have);
    marked.replace(have / 2, 6, "KEPT!!");
    return {
        {"both ends match: it goes on", marked, marked + whole.mid(have)},
        {"the first piece differs: anew", QByteArray("X") + marked.mid(1), whole},
        {"the last piece differs: anew", marked.left(have - 1) + "X", whole},
        {"longer than the source: anew", whole + "more", whole},
        {"under 1 MiB: anew", marked.left(512 * 1024), whole},
    };
}

QString failure(QFuture<void> f) {
    if (!async::waitFor(f, 60000)) return "<pending>";
    try {
        f.waitForFinished();
        return "<ok>";
    } catch (...) {
        return SftpTransfers::errorText(std::current_exception());
    }
}

ConnectionProfile sftpProfile(const testenv::Server &s, const QString &alias) {
    ConnectionProfile p("sftp-" + alias, alias, EngineNames::sftp, s.host, s.port, s.user, s.password);
    p.useSshKey = s.password.isEmpty();
    if (p.useSshKey) p.sshPrivateKey = s.extra;
    return p;
}

// "name status" of every record, newest first.
QStringList records(const SftpTransfers &t) {
    QStringList out;
    for (const auto &i : t.items())
        out << i->name + " " + (i->status == TransferStatus::done ? "done" : i->status == TransferStatus::error ? "error" : "running");
    return out;
}

class TransfersTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        const passwd *pw = getpwnam(server.user.toUtf8().constData());
        ASSERT_TRUE(pw);
        // Two folders in the login's home: the two "servers" of a copy between panels.
        base = QFile::decodeName(pw->pw_dir) + "/wf-xfer-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        for (const QString &d : {base, base + "/left", base + "/right"}) {
            QDir().mkpath(d);
            own(d);
        }
        left = connect("Left");
        right = connect("Right");
        ASSERT_TRUE(left && right);
        left->currentPath = base + "/left";
        right->currentPath = base + "/right";
    }
    void TearDown() override {
        if (left) left->dispose();
        if (right) right->dispose();
        if (!base.isEmpty()) rawRemoveTree(QFile::encodeName(base));
        SshServerTest::TearDown();
    }
    std::shared_ptr<SftpPanelData> connect(const QString &alias) {
        auto f = SftpPanelData::connect(sftpProfile(server, alias));
        if (!async::waitFor(f, 30000)) return nullptr;
        try {
            return f.result();
        } catch (...) {
            return nullptr;
        }
    }
    void serverFile(const QString &path, const QByteArray &data) {
        writeFile(path, data);
        own(path);
    }

    // The replace question over a, b, c, d (there at the target) and new (not there), all sent by
    // sendAll: Skip, Replace, then Replace all in one run; Cancel in the next, which keeps the
    // rest, new included, with a line for each file.
    struct ReplaceSides {
        std::function<void(const QString &name, const QByteArray &data)> putTarget;
        std::function<QString(const QString &name)> targetPath;
        std::function<QFuture<void>()> sendAll;
        QByteArray sourceWord, targetWord; // what the contents of each side start with
    };
    void checkReplaceAnswers(const ReplaceSides &sides) {
        QStringList asked;
        QList<ReplaceAnswer> answers;
        transfers.setAskReplace([&](const QString &name) {
            asked << name;
            return async::ready(answers.isEmpty() ? ReplaceAnswer::skip : answers.takeFirst());
        });
        const QByteArray src = sides.sourceWord + ' ', dst = sides.targetWord + ' ';
        const struct {
            const char *label;
            QList<ReplaceAnswer> answers;
            QStringList asked;
            QList<QByteArray> after; // a, b, c, d at the target afterwards
        } runs[] = {
            {"skip, replace, then replace all", {ReplaceAnswer::skip, ReplaceAnswer::replace, ReplaceAnswer::replaceAll}, {"a", "b", "c"},
             {dst + "a", src + "b", src + "c", src + "d"}},
            {"cancel keeps the rest", {ReplaceAnswer::cancel}, {"a"}, {dst + "a", dst + "b", dst + "c", dst + "d"}},
        };
        const char *names[] = {"a", "b", "c", "d"};
        for (const auto &r : runs) {
            SCOPED_TRACE(r.label);
            for (const char *n : names) sides.putTarget(n, dst + n);
            QFile::remove(sides.targetPath("new"));
            asked.clear();
            answers = r.answers;
            (void)failure(sides.sendAll());
            EXPECT_EQ(asked, r.asked);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(readFile(sides.targetPath(names[i])), r.after[i]) << names[i];
            QTest::qWait(700); // "Replace all" and "Cancel" hold for their run only
        }
        // Cancelled: a new file is not sent either; each file left a line.
        EXPECT_EQ(readFile(sides.targetPath("new")), "<missing>");
        int lines = 0;
        for (const auto &i : transfers.items()) lines += i->error == tr_("sftp_replace_cancelled");
        EXPECT_GE(lines, 4);
        transfers.setAskReplace({});
    }

    // The harness's vsftpd as a panel, and this test's folder there: on disk, and as the server
    // names it (from its root when the test does not run as root).
    struct FtpSide {
        std::shared_ptr<SftpPanelData> data;
        QString onDisk, remote;
    };
    FtpSide connectFtp(const testenv::Server &ftp) {
        ConnectionProfile p("ftp-x", "Ftp", EngineNames::ftp, ftp.host, ftp.port, ftp.user, ftp.password);
        auto f = SftpPanelData::connect(p);
        if (!async::waitFor(f, 30000)) return {};
        const QString onDisk = ftp.extra + "/" + QFileInfo(base).fileName();
        return {f.result(), onDisk, geteuid() == 0 ? onDisk : "/" + QFileInfo(base).fileName()};
    }

    QTemporaryDir local;
    QString base;
    std::shared_ptr<SftpPanelData> left, right;
    int changes = 0;
    SftpTransfers transfers{[this] { ++changes; }};
};

TEST_F(TransfersTest, UploadsFoldersFilesAndReplacesWithARecordEach) {
    const QString photos = local.path() + "/photos";
    writeFile(photos + "/a.jpg", "jpeg");
    QDir().mkpath(photos + "/raw");
    QDir().mkpath(local.path() + "/empty");
    const QString remote = base + "/right";

    ASSERT_EQ(failure(transfers.uploadLocalPaths(right, {photos}, remote)), "<ok>");
    QStringList got = records(transfers);
    got.sort();
    EXPECT_EQ(got, (QStringList{"a.jpg done", "photos/ done", "raw/ done"}));
    EXPECT_EQ(transfers.items().last()->name, "photos/"); // the folder's record is the oldest
    EXPECT_EQ(readFile(remote + "/photos/a.jpg"), "jpeg");
    EXPECT_TRUE(QFileInfo(remote + "/photos/raw").isDir());
    EXPECT_GE(changes, 6);

    // An empty folder; then a second upload replaces the remote file.
    ASSERT_EQ(failure(transfers.uploadLocalPaths(right, {local.path() + "/empty"}, remote)), "<ok>");
    EXPECT_TRUE(QFileInfo(remote + "/empty").isDir());
    writeFile(photos + "/a.jpg", "v2");
    ASSERT_EQ(failure(transfers.uploadLocalFile(right, photos + "/a.jpg", remote + "/photos")), "<ok>");
    EXPECT_EQ(readFile(remote + "/photos/a.jpg"), "v2");
    EXPECT_EQ(transfers.items().first()->from, "Lokal");
    EXPECT_EQ(transfers.items().first()->to, "Right");
}

TEST_F(TransfersTest, ALinkCycleEndsAndAMissingLocalFileLeavesTheServerCopy) {
    const QString loop = local.path() + "/loop";
    writeFile(loop + "/f.txt", "x");
    ASSERT_TRUE(QFile::link(loop, loop + "/again"));
    ASSERT_EQ(failure(transfers.uploadLocalPaths(right, {loop}, base + "/right")), "<ok>");
    EXPECT_EQ(readFile(base + "/right/loop/f.txt"), "x");
    EXPECT_FALSE(QFileInfo::exists(base + "/right/loop/again/again"));

    serverFile(base + "/right/keep.txt", "precious");
    const QString failed = failure(SftpTransfer::upload(right->sftp, local.path() + "/keep.txt", base + "/right/keep.txt"));
    EXPECT_NE(failed, "<ok>");
    EXPECT_EQ(readFile(base + "/right/keep.txt"), "precious");
}

TEST_F(TransfersTest, ADownloadedTreeFollowsLinksAndSkipsBrokenOnesAndLoopsWithAQueueLine) {
    const QString tree = base + "/left/tree";
    serverFile(tree + "/a.txt", "a");
    serverFile(tree + "/real/inner.txt", "inner");
    serverFile(base + "/left/outside/far.txt", "far");
    struct Link {
        const char *name, *to;
    };
    const Link links[] = {
        {"dirlink", "real"},                      // a folder
        {"filelink", "a.txt"},                    // a file
        {"outlink", "../outside"},                // a folder outside the tree
        {"broken", "missing-target"},             // nothing there
        {"self", "self"},                         // points at itself
        {"real/up", ".."},                        // back into the tree: a loop
    };
    for (const Link &l : links) {
        ASSERT_EQ(::symlink(l.to, QFile::encodeName(tree + "/" + l.name).constData()), 0) << l.name;
        own(tree + "/" + l.name);
    }
    const QString into = local.path() + "/got";
    QDir().mkpath(into);
    ASSERT_EQ(failure(transfers.downloadTree(left, ClipEntry{tree, "tree", true}, into)), "<ok>");
    const struct {
        const char *path;
        QByteArray content;
    } expected[] = {
        {"tree/a.txt", "a"},
        {"tree/real/inner.txt", "inner"},
        {"tree/dirlink/inner.txt", "inner"},
        {"tree/filelink", "a"},
        {"tree/outlink/far.txt", "far"},
    };
    for (const auto &e : expected) EXPECT_EQ(readFile(into + "/" + e.path), e.content) << e.path;
    for (const char *gone : {"tree/broken", "tree/self", "tree/real/up"}) EXPECT_FALSE(QFileInfo::exists(into + "/" + gone)) << gone;
    QStringList lines;
    for (const auto &i : transfers.items()) lines << i->name + ": " + i->error;
    lines.sort();
    // The loop is met twice: under real/ and under the link to it.
    EXPECT_EQ(lines, QStringList({"broken: " + tr_("sftp_skipped_broken_link"), "self: " + tr_("sftp_skipped_broken_link"),
                                  "up: " + tr_("sftp_skipped_loop"), "up: " + tr_("sftp_skipped_loop")}));
}

TEST_F(TransfersTest, AnUploadedTreeSendsEachRealFolderUnderItsOwnName) {
    const QString tree = local.path() + "/up";
    writeFile(tree + "/real/inner.txt", "inner");
    writeFile(local.path() + "/elsewhere/far.txt", "far");
    // Links to a folder of the tree, named to be read before it and after it, and one to a
    // folder outside the tree.
    for (const char *name : {"a-link", "z-link"}) ASSERT_TRUE(QFile::link(tree + "/real", tree + "/" + name));
    ASSERT_TRUE(QFile::link(local.path() + "/elsewhere", tree + "/outside"));
    ASSERT_EQ(failure(transfers.uploadLocalPaths(right, {tree}, base + "/right")), "<ok>");
    EXPECT_EQ(readFile(base + "/right/up/real/inner.txt"), "inner");
    EXPECT_EQ(readFile(base + "/right/up/outside/far.txt"), "far");
    EXPECT_FALSE(QFileInfo::exists(base + "/right/up/a-link"));
    EXPECT_FALSE(QFileInfo::exists(base + "/right/up/z-link"));
    QStringList skipped;
    for (const auto &i : transfers.items())
        if (i->status == TransferStatus::error) skipped << i->name + ": " + i->error;
    skipped.sort();
    EXPECT_EQ(skipped, QStringList({"a-link: " + tr_("sftp_skipped_linked_folder"), "z-link: " + tr_("sftp_skipped_linked_folder")}));
}

TEST_F(TransfersTest, AnUploadAsksBeforeReplacingAServersFile) {
    QStringList files;
    for (const char *n : {"a", "b", "c", "d", "new"}) {
        writeFile(local.path() + "/batch/" + n, QByteArray("local ") + n);
        files << local.path() + "/batch/" + n;
    }
    checkReplaceAnswers({[this](const QString &n, const QByteArray &data) { serverFile(base + "/right/" + n, data); },
                         [this](const QString &n) { return base + "/right/" + n; },
                         [this, files] { return transfers.uploadLocalPaths(right, files, base + "/right"); }, "local", "server"});
}

TEST_F(TransfersTest, CopiesBetweenPanelsAndRetriesTheOriginalFile) {
    serverFile(base + "/left/a.txt", "first");
    serverFile(base + "/left/sub/a.txt", "other");
    // Fails at first: the target folder is missing.
    const QString missing = base + "/right/later";
    EXPECT_NE(failure(transfers.copyFromPanel(left, base + "/left/a.txt", right, missing)), "<ok>");
    ASSERT_EQ(transfers.items().size(), 1);
    auto failed = transfers.items().first();
    EXPECT_EQ(failed->from, "Left");
    EXPECT_EQ(failed->to, "Right");
    ASSERT_TRUE(failed->retryable());

    // The source panel moves on; the retry still copies /left/a.txt.
    left->currentPath = base + "/left/sub";
    QDir().mkpath(missing);
    own(missing);
    ASSERT_EQ(failure(transfers.retry(failed)), "<ok>");
    ASSERT_EQ(transfers.items().size(), 1);
    EXPECT_EQ(transfers.items().first()->status, TransferStatus::done);
    EXPECT_EQ(readFile(missing + "/a.txt"), "first");

    // A bigger file crosses several windows of reads.
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = char(i * 31);
    serverFile(base + "/left/big.bin", big);
    ASSERT_EQ(failure(transfers.copyFromPanel(left, base + "/left/big.bin", right, base + "/right")), "<ok>");
    EXPECT_EQ(readFile(base + "/right/big.bin"), big);

    // A listing on the same connection is answered between the pieces of a long upload.
    const QString large = local.path() + "/large.bin";
    writeFile(large, QByteArray(64 * 1024 * 1024, 'q'));
    auto upload = SftpTransfer::upload(right->sftp, large, base + "/right/large.bin");
    auto listing = SftpPanelDataOps::listdir(*right, base + "/right");
    ASSERT_TRUE(async::waitFor(listing, 30000));
    EXPECT_FALSE(upload.isFinished());
    ASSERT_EQ(failure(upload), "<ok>");
    EXPECT_EQ(QFileInfo(base + "/right/large.bin").size(), 64 * 1024 * 1024);

    // A missing source never empties the target.
    serverFile(base + "/right/keep.txt", "precious");
    EXPECT_NE(failure(SftpTransfer::copy(left->sftp, base + "/left/none.txt", right->sftp, base + "/right/keep.txt")), "<ok>");
    EXPECT_EQ(readFile(base + "/right/keep.txt"), "precious");
}

TEST_F(TransfersTest, DownloadsIntoDocumentsAndFoldersWithoutTruncatedLeftovers) {
    QStandardPaths::setTestModeEnabled(true);
    serverFile(base + "/left/report.pdf", "pdf-1");
    auto saved = transfers.downloadToDocuments(left, base + "/left/report.pdf");
    ASSERT_TRUE(async::waitFor(saved, 30000));
    const QString path = saved.result();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(AppPaths::documents()).absolutePath());
    EXPECT_EQ(readFile(path), "pdf-1");
    EXPECT_EQ(transfers.items().first()->to, "Lokal");
    EXPECT_FALSE(transfers.items().first()->retry);
    QFile::remove(path);

    // Into a folder: a failed download keeps the copy that was there.
    const QString into = local.path() + "/down";
    writeFile(into + "/report.pdf", "old");
    EXPECT_NE(failure(transfers.downloadToFolder(left, base + "/left/missing.pdf", into)), "<ok>");
    EXPECT_EQ(readFile(into + "/missing.pdf"), "<missing>");
    ASSERT_EQ(failure(transfers.downloadToFolder(left, base + "/left/report.pdf", into)), "<ok>");
    EXPECT_EQ(readFile(into + "/report.pdf"), "pdf-1");
    EXPECT_EQ(QDir(into).entryList(QDir::Files), QStringList{"report.pdf"});

    // Past the inline part, the writes go through the writer thread in order.
    QByteArray big(5 * 1024 * 1024 + 3, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = char(i % 251);
    serverFile(base + "/left/big.bin", big);
    ASSERT_EQ(failure(transfers.downloadToFolder(left, base + "/left/big.bin", into)), "<ok>");
    EXPECT_EQ(readFile(into + "/big.bin"), big);
}

// A small file system on the server side that fills up: only where the test may mount (root).
class SmallDisk {
public:
    SmallDisk(const QString &path, const char *size) : m_path(path) {
        QDir().mkpath(path);
        QProcess mount;
        mount.start("mount", {"-t", "tmpfs", "-o", QString("size=%1,mode=0777").arg(size), "tmpfs", path});
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    ~SmallDisk() {
        if (!m_mounted) return;
        QProcess umount;
        umount.start("umount", {"-l", m_path});
        umount.waitForFinished(10000);
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_path;
    bool m_mounted = false;
};

TEST_F(TransfersTest, FailuresInTheDataPhaseReachTheQueueWithTheirOwnText) {
    QByteArray big(24 * 1024 * 1024, 'x');
    serverFile(base + "/left/big.bin", big);
    writeFile(local.path() + "/big.bin", big);
    SmallDisk disk(base + "/left/full", "256k");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs here (needs root)";
    own(base + "/left/full");

    // The remote disk fills during the upload: the good copy there stays, no part is left.
    serverFile(base + "/left/full/big.bin", "the good copy");
    const QString upload = failure(transfers.uploadLocalFile(left, local.path() + "/big.bin", base + "/left/full"));
    EXPECT_EQ(readFile(base + "/left/full/big.bin"), "the good copy");
    EXPECT_EQ(QDir(base + "/left/full").entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
    EXPECT_NE(upload, "<ok>");
    EXPECT_FALSE(upload.contains("std::exception")) << upload.toStdString();
    EXPECT_TRUE(upload.contains("(kode 4)") || upload.contains("No space left")) << upload.toStdString();
    ASSERT_FALSE(transfers.items().isEmpty());
    EXPECT_EQ(transfers.items().first()->status, TransferStatus::error);
    EXPECT_EQ(transfers.items().first()->error, upload);

    // The connection is lost during a download: the server side of this very connection goes.
    QDir().mkpath(local.path() + "/down");
    auto download = transfers.downloadToFolder(left, base + "/left/big.bin", local.path() + "/down");
    ASSERT_TRUE(sshtest::spinUntil([&] { return !QDir(local.path() + "/down").entryList(QDir::Files | QDir::Hidden).isEmpty(); }, 10000));
    (void)left->ssh->exec("kill -9 $PPID");
    const QString lost = failure(download);
    EXPECT_NE(lost, "<ok>");
    EXPECT_FALSE(lost.contains("std::exception")) << lost.toStdString();
    EXPECT_FALSE(lost.isEmpty());
    EXPECT_EQ(transfers.items().first()->error, lost);

    // Retry connects again first: the same record, now on a new connection, and the panel's too.
    ASSERT_TRUE(sshtest::spinUntil([&] { return left->isLost(); }, 10000));
    transfers.watchConnection(left);
    const auto item = transfers.items().first();
    ASSERT_TRUE(item->retryable());
    EXPECT_EQ(failure(transfers.retry(item)), "<ok>");
    EXPECT_FALSE(left->isLost());
    EXPECT_EQ(readFile(local.path() + "/down/big.bin"), big);
    EXPECT_EQ(transfers.items().first()->status, TransferStatus::done);
}

TEST_F(TransfersTest, AFullLocalDiskStopsTheDownloadAtTheFirstFailedWrite) {
    // 8 GiB on the server (sparse): reading all of it would take far longer than the limit below.
    {
        QFile big(base + "/left/huge.bin");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(8) << 30));
    }
    own(base + "/left/huge.bin");
    SmallDisk disk(local.path() + "/full", "256k");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs here (needs root)";
    QElapsedTimer clock;
    clock.start();
    const QString error = failure(transfers.downloadToFolder(left, base + "/left/huge.bin", local.path() + "/full"));
    EXPECT_LT(clock.elapsed(), 5000) << "the read went on after the disk was full";
    EXPECT_TRUE(error.contains("No space left on device")) << error.toStdString();
    EXPECT_TRUE(QDir(local.path() + "/full").entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no part left";
    // The connection is still good for the next transfer.
    serverFile(base + "/left/small.txt", "small");
    EXPECT_EQ(failure(transfers.downloadToFolder(left, base + "/left/small.txt", local.path())), "<ok>");
}

TEST_F(TransfersTest, ADownloadGoesOnFromThePartAnEarlierAttemptLeft) {
    QByteArray big(6 * 1024 * 1024 + 5, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = char((i * 7) % 253);
    serverFile(base + "/left/resume.bin", big);
    const QString into = local.path() + "/resume";
    QDir().mkpath(into);
    const QString part = SftpTransfer::downloadPartPath(base + "/left/resume.bin", into + "/resume.bin");
    for (const ResumeCase &c : resumeCases(big)) {
        SCOPED_TRACE(c.label);
        QFile::remove(into + "/resume.bin");
        writeFile(part, c.part);
        ASSERT_EQ(failure(SftpTransfer::download(left->sftp, base + "/left/resume.bin", into + "/resume.bin")), "<ok>");
        EXPECT_TRUE(readFile(into + "/resume.bin") == c.result);
        EXPECT_FALSE(QFileInfo::exists(part));
    }
}

// Names on the server that are not UTF-8 (here Latin-1 bytes, made on the server's disk): the
// listing keeps their bytes and shows U+FFFD, and every operation reaches the same file.
TEST_F(TransfersTest, NamesThatAreNotUtf8KeepTheirBytesForEveryOperation) {
    const QByteArray onDisk = QFile::encodeName(base + "/left");
    const QByteArray file = "caf\xE9.txt", folder = "dir-\xFF", inner = "in\xFE.txt";
    rawFile(onDisk + '/' + file, "latin-1 name");
    ASSERT_EQ(::mkdir((onDisk + '/' + folder).constData(), 0755), 0);
    if (geteuid() == 0)
        if (const passwd *pw = getpwnam("wftest")) (void)::lchown((onDisk + '/' + folder).constData(), pw->pw_uid, pw->pw_gid);
    rawFile(onDisk + '/' + folder + '/' + inner, "inner");

    auto listing = SftpPanelDataOps::listdir(*left, base + "/left");
    ASSERT_TRUE(async::waitFor(listing, 30000));
    QHash<QByteArray, SftpEntry> byBytes;
    for (const SftpEntry &e : listing.result()) byBytes.insert(e.rawName(), e);
    ASSERT_TRUE(byBytes.contains(file) && byBytes.contains(folder));
    const SftpEntry f = byBytes.value(file), d = byBytes.value(folder);
    EXPECT_EQ(f.shownName(), QString::fromUtf8("caf\xEF\xBF\xBD.txt"));
    const QString filePath = SftpTransfer::remoteChild(base + "/left", f.name);

    // Download: one file, and a folder with everything in it; locally under the shown names.
    const QString into = local.path() + "/got";
    QDir().mkpath(into);
    ASSERT_EQ(failure(transfers.downloadToFolder(left, filePath, into)), "<ok>");
    EXPECT_EQ(readFile(into + "/" + f.shownName()), "latin-1 name");
    const ClipEntry tree{SftpTransfer::remoteChild(base + "/left", d.name), d.name, true};
    ASSERT_EQ(failure(transfers.downloadTree(left, tree, into)), "<ok>");
    EXPECT_EQ(readFile(into + "/" + d.shownName() + "/" + utf8::shownName(utf8::nameOfBytes(inner))), "inner");

    // A server-to-server copy writes the same bytes on the other side.
    ASSERT_EQ(failure(transfers.copyRemoteTree(left, tree, right, base + "/right")), "<ok>");
    EXPECT_EQ(rawRead(QFile::encodeName(base + "/right") + '/' + folder + '/' + inner), "inner");

    // Rename (to another name that is not UTF-8), then delete, by the kept bytes.
    const QByteArray renamed = "re\xE9";
    const QString renamedPath = SftpTransfer::remoteChild(base + "/left", utf8::nameOfBytes(renamed));
    ASSERT_EQ(failure(SftpPanelDataOps::rename(*left, filePath, renamedPath)), "<ok>");
    EXPECT_EQ(rawRead(onDisk + '/' + file), "<missing>");
    EXPECT_EQ(rawRead(onDisk + '/' + renamed), "latin-1 name");
    ASSERT_EQ(failure(SftpPanelDataOps::remove(*left, renamedPath)), "<ok>");
    EXPECT_EQ(rawRead(onDisk + '/' + renamed), "<missing>");
    const QString innerPath = SftpTransfer::remoteChild(tree.path, utf8::nameOfBytes(inner));
    ASSERT_EQ(failure(SftpPanelDataOps::remove(*left, innerPath)), "<ok>");
    ASSERT_EQ(failure(SftpPanelDataOps::rmdir(*left, tree.path)), "<ok>");
    struct stat st;
    EXPECT_NE(::lstat((onDisk + '/' + folder).constData(), &st), 0);
}

// A retried upload goes on from the part an earlier attempt left on the server when both of its
// ends are the local file's bytes there; else it starts again.
TEST_F(TransfersTest, AnUploadGoesOnFromThePartAnEarlierAttemptLeft) {
    QByteArray big(6 * 1024 * 1024 + 5, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = char((i * 13) % 251);
    const QString source = local.path() + "/up.bin", target = base + "/left/up.bin";
    writeFile(source, big);
    const QString part = SftpTransfer::uploadPartPath(source, target);
    for (const ResumeCase &c : resumeCases(big)) {
        SCOPED_TRACE(c.label);
        serverFile(part, c.part);
        ASSERT_EQ(failure(SftpTransfer::upload(left->sftp, source, target)), "<ok>");
        EXPECT_TRUE(readFile(target) == c.result);
        EXPECT_FALSE(QFileInfo::exists(part));
    }

    // Two uploads of the same file to the same place at once: each writes a part of its own.
    auto first = SftpTransfer::upload(left->sftp, source, target), second = SftpTransfer::upload(right->sftp, source, target);
    EXPECT_EQ(failure(first), "<ok>");
    EXPECT_EQ(failure(second), "<ok>");
    EXPECT_TRUE(readFile(target) == big);
    EXPECT_EQ(QDir(base + "/left").entryList(QDir::Files | QDir::Hidden), QStringList{"up.bin"});

    // The connection dies mid-upload: the part stays, and the retry (after a reconnect) goes on
    // from it; a mark put into the part's middle shows the kept bytes were not sent again.
    QByteArray large(64 * 1024 * 1024, '\0');
    for (int i = 0; i < large.size(); i += 4096) large[i] = char(i / 4096);
    const QString largeSource = local.path() + "/large.bin";
    writeFile(largeSource, large);
    const QString largePart = SftpTransfer::uploadPartPath(largeSource, base + "/left/large.bin");
    transfers.watchConnection(left);
    auto running = transfers.uploadLocalFile(left, largeSource, base + "/left");
    ASSERT_TRUE(sshtest::spinUntil([&] { return QFileInfo(largePart).size() >= 4 * 1024 * 1024; }, 20000));
    (void)left->ssh->exec("kill -9 $PPID");
    EXPECT_NE(failure(running), "<ok>");
    ASSERT_TRUE(sshtest::spinUntil([&] { return left->isLost(); }, 10000));
    const qint64 kept = QFileInfo(largePart).size();
    ASSERT_GE(kept, 1024 * 1024) << "the part of a lost connection stays";
    ASSERT_LT(kept, large.size());
    {
        QFile f(largePart);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(kept / 2);
        f.write("MARK");
    }
    QByteArray expected = large;
    expected.replace(kept / 2, 4, "MARK");
    ASSERT_EQ(failure(transfers.retry(transfers.items().first())), "<ok>");
    EXPECT_TRUE(readFile(base + "/left/large.bin") == expected);
    EXPECT_FALSE(QFileInfo::exists(largePart));
    EXPECT_EQ(transfers.items().first()->status, TransferStatus::done);
}

// A download onto a local file that exists asks first, with the same question and answers as
// an upload onto a server's file; inside a downloaded folder a kept file leaves a line.
TEST_F(TransfersTest, ADownloadAsksBeforeReplacingALocalFile) {
    const QStringList names{"a", "b", "c", "d", "new"};
    for (const QString &n : names) serverFile(base + "/left/batch/" + n, "server " + n.toUtf8());
    const QString into = local.path() + "/in";
    checkReplaceAnswers({[into](const QString &n, const QByteArray &data) { writeFile(into + "/" + n, data); },
                         [into](const QString &n) { return into + "/" + n; },
                         [this, names, into] {
                             return runInOrder(
                                 &transfers, int(names.size()),
                                 [this, names, into](int i) { return transfers.downloadToFolder(left, base + "/left/batch/" + names[i], into); },
                                 false);
                         },
                         "server", "local"});

    // A folder: the existing file is kept with a line, the rest of the folder comes.
    const QString tree = local.path() + "/tree";
    writeFile(tree + "/batch/b", "local b");
    QStringList asked;
    transfers.setAskReplace([&](const QString &name) {
        asked << name;
        return async::ready(ReplaceAnswer::skip);
    });
    ASSERT_EQ(failure(transfers.downloadTree(left, ClipEntry{base + "/left/batch", "batch", true}, tree)), "<ok>");
    EXPECT_EQ(asked, QStringList{"b"});
    EXPECT_EQ(readFile(tree + "/batch/b"), "local b");
    EXPECT_EQ(readFile(tree + "/batch/a"), "server a");
    EXPECT_EQ(transfers.items().first()->name + ": " + transfers.items().first()->error, "b: " + tr_("sftp_replace_skipped"));
}

TEST(TransferPartNames, StayWithinTheNameLimitAndApart) {
    const QString ae = QString::fromUtf8("\xC3\xA4"); // two bytes in UTF-8
    const struct {
        const char *label;
        QString name;
    } cases[] = {
        {"short", "report.pdf"},
        {"exactly too long for the suffix", QString(240, 'a')},
        {"the longest name", QString(255, 'b')},
        {"two-byte characters", QString(200, 'x') + QString(40, ae[0])},
        {"a character outside the basic plane", QString(230, 'y') + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString part = SftpTransfer::partPath("/srv/in/" + c.name, 0xAB);
        ASSERT_TRUE(part.startsWith("/srv/in/"));
        const QString name = part.mid(8);
        EXPECT_LE(name.toUtf8().size(), SftpTransfer::kMaxNameBytes);
        EXPECT_TRUE(name.endsWith(".wfpart-000000ab")) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "cut on a character boundary";
        if (c.name.toUtf8().size() + 16 <= SftpTransfer::kMaxNameBytes) {
            EXPECT_EQ(name, c.name + ".wfpart-000000ab");
        }
    }
    // Long names with the same start get parts of their own.
    EXPECT_NE(SftpTransfer::partPath(QString(250, 'c') + "1", 1), SftpTransfer::partPath(QString(250, 'c') + "2", 1));
}

TEST_F(TransfersTest, UploadsAndDownloadsOfTheLongestNamesWork) {
    const QString name = QString(250, 'n') + ".txt"; // 254 bytes: the part name must be shortened
    writeFile(local.path() + "/" + name, "long name");
    ASSERT_EQ(failure(transfers.uploadLocalFile(left, local.path() + "/" + name, base + "/left")), "<ok>");
    EXPECT_EQ(readFile(base + "/left/" + name), "long name");
    QDir().mkpath(local.path() + "/back");
    ASSERT_EQ(failure(transfers.downloadToFolder(left, base + "/left/" + name, local.path() + "/back")), "<ok>");
    EXPECT_EQ(readFile(local.path() + "/back/" + name), "long name");
    EXPECT_EQ(QDir(base + "/left").entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

TEST_F(TransfersTest, NamesFromTheServerAreCheckedBeforeAnyJoin) {
    struct Case {
        QString name;
        bool ok;
    } cases[] = {{"a.txt", true}, {"..", false}, {".", false}, {"a/b", false}, {"a\\b", false}, {QString("a") + QChar(0), false},
                 {"", false},     {"..a", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(!SftpTransfer::unsafeName(c.name).has_value(), c.ok);
        bool threw = false;
        try {
            EXPECT_TRUE(SftpTransfer::localChild(local.path(), c.name).startsWith(local.path() + "/"));
        } catch (const AppException &) {
            threw = true;
        }
        EXPECT_EQ(threw, !c.ok);
    }

    // Real names on the server: a backslash fails its own record, a newline is a plain name.
    const QString tree = base + "/left/tree";
    serverFile(tree + "/bad\\name", "b");
    serverFile(tree + "/line\nbreak", "n");
    const QString into = local.path() + "/paste";
    QDir().mkpath(into);
    const ClipEntry folder{tree, "tree", true};
    EXPECT_NE(failure(transfers.downloadTree(left, folder, into)), "<ok>");
    EXPECT_FALSE(QFileInfo::exists(into + "/tree/bad\\name"));

    ASSERT_EQ(failure(transfers.copyRemoteTree(left, folder, right, base + "/right")), "<ok>");
    EXPECT_EQ(readFile(base + "/right/tree/line\nbreak"), "n");
    bool badRecord = false;
    for (const auto &i : transfers.items())
        if (i->name == "bad\\name") badRecord = i->status == TransferStatus::error && i->error.contains("tidak aman");
    EXPECT_TRUE(badRecord);
}

TEST_F(TransfersTest, PastesRecursivelyTwiceAndRefusesAFolderIntoItself) {
    serverFile(base + "/left/dir/one.txt", "1");
    serverFile(base + "/left/dir/two.txt", "2");
    QDir().mkpath(base + "/left/dir/inner");
    own(base + "/left/dir/inner");
    const ClipEntry dir{base + "/left/dir", "dir", true};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(failure(transfers.copyRemoteTree(left, dir, right, base + "/right")), "<ok>");
        EXPECT_EQ(readFile(base + "/right/dir/two.txt"), "2");
        EXPECT_TRUE(QFileInfo(base + "/right/dir/inner").isDir());
    }
    EXPECT_EQ(transfers.items().size(), 4); // one record per file and round

    // The same server, into the folder itself or below it: refused before anything is made.
    for (const QString &target : {base + "/left/dir", base + "/left/dir/inner"}) {
        EXPECT_TRUE(failure(transfers.copyRemoteTree(left, dir, right, target)).contains("dirinya sendiri"));
        EXPECT_FALSE(QFileInfo::exists(target + "/dir"));
    }
    EXPECT_FALSE(SftpTransfers::pasteIntoItself(left.get(), dir, right.get(), base + "/left/dirx"));

    // Local: a folder into itself refused, a file onto itself skipped with its content kept.
    writeFile(local.path() + "/l/f.txt", "keep");
    EXPECT_TRUE(failure(SftpTransfers::copyLocal(local.path() + "/l", local.path() + "/l/l")).contains("dirinya sendiri"));
    ASSERT_EQ(failure(SftpTransfers::copyLocal(local.path() + "/l/f.txt", local.path() + "/l/f.txt")), "<ok>");
    EXPECT_EQ(readFile(local.path() + "/l/f.txt"), "keep");
    ASSERT_EQ(failure(SftpTransfers::copyLocal(local.path() + "/l", local.path() + "/m")), "<ok>");
    EXPECT_EQ(readFile(local.path() + "/m/f.txt"), "keep");
}

TEST_F(TransfersTest, QueueRetriesInOrderAndClearKeepsTheRunningEntry) {
    // Two failures; the first one's rerun fails at once, the second is still retried.
    serverFile(base + "/left/b.txt", "b");
    const QString later = base + "/right/later";
    // Newest first: gone.txt is retried first and fails at once.
    EXPECT_NE(failure(transfers.copyFromPanel(left, base + "/left/b.txt", right, later)), "<ok>");
    EXPECT_NE(failure(transfers.copyFromPanel(left, base + "/left/gone.txt", right, base + "/right")), "<ok>");
    QDir().mkpath(later);
    own(later);
    ASSERT_EQ(failure(transfers.retryAll()), "<ok>");
    EXPECT_EQ(records(transfers), (QStringList{"b.txt done", "gone.txt error"}));
    EXPECT_EQ(readFile(later + "/b.txt"), "b");

    // An error without a retry is no retryable entry.
    auto plain = std::make_shared<TransferItem>();
    plain->status = TransferStatus::error;
    EXPECT_FALSE(plain->retryable());

    // Clear while one runs: only it stays, and it shows its outcome later.
    QByteArray big(8 * 1024 * 1024, 'z');
    serverFile(base + "/left/big.bin", big);
    auto running = transfers.copyFromPanel(left, base + "/left/big.bin", right, base + "/right");
    transfers.clearEnded();
    ASSERT_EQ(transfers.items().size(), 1);
    EXPECT_EQ(transfers.items().first()->status, TransferStatus::inProgress);
    ASSERT_EQ(failure(running), "<ok>");
    EXPECT_EQ(records(transfers), QStringList{"big.bin done"});
}

// The same over FTP: a name that is not UTF-8 is listed with its bytes, renamed and deleted.
TEST_F(TransfersTest, FtpNamesThatAreNotUtf8KeepTheirBytes) {
    WF_REQUIRE_SERVER(ftp, "ftp");
    const FtpSide side = connectFtp(ftp);
    ASSERT_TRUE(side.data);
    const QString &remote = side.remote;
    QDir().mkpath(side.onDisk);
    const QByteArray onDisk = QFile::encodeName(side.onDisk), name = "caf\xE9.txt", renamed = "re\xE9.txt";
    rawFile(onDisk + '/' + name, "ftp bytes");
    auto listing = SftpPanelDataOps::listdir(*side.data, remote);
    ASSERT_TRUE(async::waitFor(listing, 30000));
    QString listed;
    for (const SftpEntry &e : listing.result())
        if (e.rawName() == name) listed = e.name;
    ASSERT_FALSE(listed.isEmpty());
    const QString to = SftpTransfer::remoteChild(remote, utf8::nameOfBytes(renamed));
    ASSERT_EQ(failure(SftpPanelDataOps::rename(*side.data, SftpTransfer::remoteChild(remote, listed), to)), "<ok>");
    EXPECT_EQ(rawRead(onDisk + '/' + renamed), "ftp bytes");
    ASSERT_EQ(failure(SftpPanelDataOps::remove(*side.data, to)), "<ok>");
    EXPECT_EQ(rawRead(onDisk + '/' + renamed), "<missing>");
    side.data->dispose();
    rawRemoveTree(onDisk);
}

TEST_F(TransfersTest, FtpCreatesFoldersButEveryFileEndsInError) {
    WF_REQUIRE_SERVER(ftp, "ftp");
    const FtpSide side = connectFtp(ftp);
    ASSERT_TRUE(side.data);
    const auto &data = side.data;
    const QString &ftpBase = side.onDisk, &remote = side.remote;
    writeFile(local.path() + "/site/index.html", "<html>");
    ASSERT_EQ(failure(transfers.uploadLocalPaths(data, {local.path() + "/site"}, remote)), "<ok>");
    EXPECT_EQ(records(transfers), (QStringList{"index.html error", "site/ done"}));
    EXPECT_EQ(transfers.items().first()->error, SftpTransfer::ftpNotSupported());
    EXPECT_TRUE(QFileInfo(ftpBase + "/site").isDir());
    data->dispose();
}

} // namespace
} // namespace sftp_transfers_test
