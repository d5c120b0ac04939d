// The code editor's remote steps: the rows a listing gives, and listing, reading and writing on
// the harness's sshd over a connection of their own that is closed when the step ends.
#include <gtest/gtest.h>

#include "domain/services/code_editor/remote_workspace.h"
#include "domain/services/code_editor/remote_workspace_fixture.h"
#include "domain/services/ssh/sftp_session.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "support/await.h"
#include "support/qt_printers.h"

namespace remote_workspace_test {

namespace {

using remotefixture::RemoteTree;
using remotefixture::sshProfile;

SftpEntry entry(const char *name, quint32 type) {
    SftpEntry e;
    e.name = QString::fromUtf8(name);
    e.attrs.permissions = (type << 12) | 0644;
    return e;
}

QStringList describe(const QList<RemoteEntry> &entries) {
    QStringList out;
    for (const RemoteEntry &e : entries) out << (e.isDir ? "dir:" : "file:") + e.path;
    return out;
}

TEST(RemoteWorkspaceRows, DotsAndUnjoinableNamesGoFoldersComeFirstAndSlashesCollapse) {
    const QList<SftpEntry> listing = {entry(".", 4),     entry("..", 4),  entry("etc", 4),  entry("Zed", 8),    entry("bin", 4),
                                      entry("link", 10), entry("a/b", 8), entry("Home", 4), entry(".hidden", 8)};
    EXPECT_EQ(describe(RemoteWorkspace::entriesOf("/", listing)),
              (QStringList{"dir:/Home", "dir:/bin", "dir:/etc", "file:/.hidden", "file:/Zed", "file:/link"}));
    EXPECT_EQ(describe(RemoteWorkspace::entriesOf("/srv//app/", {entry("x", 8)})), QStringList{"file:/srv/app/x"});
}

class RemoteWorkspaceTest : public sshtest::SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        tree = std::make_unique<RemoteTree>(server);
    }
    void TearDown() override {
        tree.reset();
        SshServerTest::TearDown();
    }
    // Each step leaves no connection of its own behind.
    void expectClosed() {
        EXPECT_TRUE(sshtest::spinUntil([&] { return sshtest::connectionsTo(server.port) == 0; }, 5000));
    }

    std::unique_ptr<RemoteTree> tree;
};

TEST_F(RemoteWorkspaceTest, ListsReadsAndWritesEachOverAConnectionItCloses) {
    const ConnectionProfile p = sshProfile(server);
    ASSERT_EQ(sshtest::connectionsTo(server.port), 0);

    QStringList expected = {"dir:" + tree->root() + "/A", "dir:" + tree->root() + "/a"};
    if (tree->canLock())
        expected << "dir:" + tree->root() + "/closed"
                 << "dir:" + tree->root() + "/readonly";
    for (const char *f : {"b.txt", "big.bin", "latin1.txt", "tolink"}) expected << "file:" + tree->root() + "/" + f;
    EXPECT_EQ(describe(testawait::await(RemoteWorkspace::listFolder({}, p, tree->root()))), expected)
        << "a link to a folder is a file row";
    expectClosed();

    const QList<RemoteEntry> top = testawait::await(RemoteWorkspace::listFolder({}, p, "/"));
    ASSERT_FALSE(top.isEmpty());
    for (const RemoteEntry &e : top) {
        EXPECT_TRUE(e.path.startsWith('/') && !e.path.startsWith("//")) << e.path.toStdString();
        EXPECT_NE(e.name, ".");
        EXPECT_NE(e.name, "..");
    }
    expectClosed();

    const QString text = testawait::await(RemoteWorkspace::readText({}, p, tree->root() + "/latin1.txt"));
    EXPECT_EQ(text.count(QChar::ReplacementCharacter), 3) << text.toStdString();
    testawait::await(RemoteWorkspace::writeText({}, p, tree->root() + "/latin1.txt", text));
    EXPECT_EQ(tree->read("latin1.txt"), text.toUtf8()) << "replacement characters are written as UTF-8";
    expectClosed();

    // Five megabytes go through the pieces whole, and a save cuts a longer file to the new text.
    const QString big = testawait::await(RemoteWorkspace::readText({}, p, tree->root() + "/big.bin"));
    EXPECT_EQ(big.toUtf8(), remotefixture::bigBytes());
    testawait::await(RemoteWorkspace::writeText({}, p, tree->root() + "/copy.bin", big));
    EXPECT_EQ(tree->read("copy.bin"), remotefixture::bigBytes());
    testawait::await(RemoteWorkspace::writeText({}, p, tree->root() + "/copy.bin", "short"));
    EXPECT_EQ(tree->read("copy.bin"), "short");
    expectClosed();
}

TEST_F(RemoteWorkspaceTest, FailuresReachTheCallerAndStillClose) {
    const ConnectionProfile p = sshProfile(server);
    const auto error = [](auto future) { return sshtest::sshError(future); };

    auto missing = error(RemoteWorkspace::listFolder({}, p, tree->root() + "/none"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->message().startsWith("SFTP")) << missing->message().toStdString();
    expectClosed();
    if (tree->canLock()) {
        ASSERT_TRUE(error(RemoteWorkspace::listFolder({}, p, tree->root() + "/closed")).has_value());
        ASSERT_TRUE(error(RemoteWorkspace::writeText({}, p, tree->root() + "/readonly/x.txt", "x")).has_value());
        expectClosed();
    }

    ConnectionProfile wrong = p;
    wrong.useSshKey = false;
    wrong.password = "not-the-password";
    auto refused = error(RemoteWorkspace::readText({}, wrong, tree->root() + "/b.txt"));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->stage(), SshException::Stage::Authentication);

    ConnectionProfile closed = p;
    closed.port = sshtest::closedPort();
    auto unreachable = error(RemoteWorkspace::readText({}, closed, tree->root() + "/b.txt"));
    ASSERT_TRUE(unreachable.has_value());
    EXPECT_EQ(unreachable->stage(), SshException::Stage::Connect);
    expectClosed();
}

} // namespace

} // namespace remote_workspace_test
