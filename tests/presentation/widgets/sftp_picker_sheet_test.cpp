// The remote path picker sheet against the harness's sshd: where it starts, browsing, what it
// returns in each mode, its failure views and the connection it never leaves open.
#include <QFileInfo>
#include <QKeyEvent>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/models/engine_names.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "presentation/widgets/remote_entry_list.h"
#include "presentation/widgets/sftp_picker_sheet.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"

namespace sftp_picker_sheet_test {

namespace {

using sshtest::ServerFolder;
using sshtest::SshServerTest;
using sshtest::spinUntil;

// Runs the deletions closed sheets asked for.
void flushDeletes() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList namesOf(const QList<SftpEntry> &entries) {
    QStringList out;
    for (const auto &e : entries) out << e.name;
    return out;
}

class PickerTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        tree = std::make_unique<ServerFolder>(server.user);
        tree->folder("sub");
        tree->file("sub/inner.txt", "x");
        tree->file("B.txt", QByteArray(2048, 'b'));
        tree->file("a.md", "a");
        tree->file(".hidden", "");
        tree->folder("only-files");
        tree->file("only-files/one.log", "1");
        tree->file("only-files/two.log", "2");
        host.resize(1000, 800);
        host.show();
    }
    void TearDown() override {
        if (SftpPickerSheet *s = sheet()) s->close();
        flushDeletes();
        tree.reset();
        SshServerTest::TearDown();
    }

    ConnectionProfile profile() const {
        ConnectionProfile p("picker", "Harness", EngineNames::sshOnly, server.host, server.port, server.user, server.password);
        p.useSshKey = server.password.isEmpty();
        if (p.useSshKey) p.sshPrivateKey = server.extra;
        return p;
    }
    QFuture<std::optional<QString>> open(const QString &start, SftpPickerMode mode) {
        auto f = SftpPickerSheet::show(&host, start, mode, profile());
        EXPECT_TRUE(sheet());
        return f;
    }
    SftpPickerSheet *sheet() const { return host.findChild<SftpPickerSheet *>(); }
    // Waits until the connection and the listing under way have ended.
    bool settled() const {
        return spinUntil([this] { return sheet() && !sheet()->isConnecting() && !sheet()->isLoading(); }, 30000);
    }
    bool shown(const char *name) const {
        auto *w = sheet()->findChild<QWidget *>(QLatin1String(name));
        return w && w->isVisibleTo(sheet());
    }
    std::optional<QString> resultOf(QFuture<std::optional<QString>> f) const {
        EXPECT_TRUE(async::waitFor(f, 10000));
        return f.isFinished() && f.resultCount() > 0 ? f.result() : std::optional<QString>("<none>");
    }
    void clickRow(const QString &name) const {
        RemoteEntryList *list = sheet()->list();
        const int i = int(namesOf(list->entries()).indexOf(name));
        ASSERT_GE(i, 0) << name.toStdString();
        list->doItemsLayout();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(i).center());
    }

    QWidget host;
    std::unique_ptr<ServerFolder> tree;
};

TEST_F(PickerTest, StartsWhereAskedListsFoldersFirstAndWalksTheHistory) {
    {
        SCOPED_TRACE("an empty start path");
        auto f = open(QString(), SftpPickerMode::directory);
        ASSERT_TRUE(settled());
        EXPECT_EQ(sheet()->currentPath(), "/");
        EXPECT_EQ(sheet()->history(), QStringList{"/"});
        EXPECT_FALSE(sheet()->entries().isEmpty());
        EXPECT_FALSE(shown("pickerBack"));
        sheet()->close();
        EXPECT_EQ(resultOf(f), std::nullopt);
        flushDeletes();
    }
    auto f = open(tree->path(), SftpPickerMode::directory);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sheet()->error(), "");
    EXPECT_EQ(namesOf(sheet()->entries()), (QStringList{"only-files", "sub", ".hidden", "B.txt", "a.md"}));
    EXPECT_FALSE(shown("pickerBack")) << "no way back from the start folder";
    EXPECT_TRUE(shown("pickerChoose"));

    clickRow("sub");
    ASSERT_TRUE(settled());
    EXPECT_EQ(sheet()->currentPath(), *tree / "sub");
    EXPECT_EQ(sheet()->history(), (QStringList{tree->path(), *tree / "sub"}));
    EXPECT_TRUE(shown("pickerBack"));
    EXPECT_EQ(namesOf(sheet()->entries()), QStringList{"inner.txt"});
    sheet()->enter("inner.txt", false); // a file does nothing in folder mode
    EXPECT_TRUE(sheet());

    sheet()->goUp();
    ASSERT_TRUE(settled());
    EXPECT_EQ(sheet()->currentPath(), tree->path());
    EXPECT_FALSE(shown("pickerBack"));
    sheet()->goUp(); // nothing left to go back to
    EXPECT_EQ(sheet()->history(), QStringList{tree->path()});

    sheet()->findChild<QPushButton *>("pickerChoose")->click();
    EXPECT_EQ(resultOf(f), tree->path());

    if (qEnvironmentVariableIsSet("WF_SCREENSHOT")) {
        // Both themes and both modes, in a folder of fixed content (WF_SCREENSHOT=/tmp/x.png).
        flushDeletes();
        const QString folder = QFileInfo(tree->path()).absolutePath() + "/wf-shot";
        shotfolder::fill(folder, server.user);
        for (auto mode : {SftpPickerMode::file, SftpPickerMode::directory})
            for (bool dark : {false, true}) {
                AppTheme::apply(dark);
                QWidget shotHost;
                shotHost.resize(1000, 800);
                shotHost.show();
                (void)SftpPickerSheet::show(&shotHost, folder, mode, profile());
                auto *s = shotHost.findChild<SftpPickerSheet *>();
                spinUntil([s] { return !s->isConnecting() && !s->isLoading(); }, 30000);
                QTest::qWait(400);
                shotfolder::save(
                    shotHost,
                    QString("picker-%1-%2").arg(mode == SftpPickerMode::file ? "file" : "folder").arg(dark ? "dark" : "light"));
                s->close();
                flushDeletes();
            }
        AppTheme::apply(false);
        QDir(folder).removeRecursively();
    }
}

TEST_F(PickerTest, FolderModeShowsAFolderOfFilesAsEmptyRowsAndChoosesIt) {
    auto f = open(*tree / "only-files", SftpPickerMode::directory);
    ASSERT_TRUE(settled());
    EXPECT_EQ(namesOf(sheet()->entries()), (QStringList{"one.log", "two.log"}));
    EXPECT_TRUE(sheet()->list()->isVisibleTo(sheet())) << "files count as entries";
    EXPECT_FALSE(shown("pickerEmpty"));
    RemoteEntryList *list = sheet()->list();
    list->doItemsLayout();
    EXPECT_LE(list->rowRect(0).height(), 1) << "a file row takes no room in folder mode";
    sheet()->findChild<QPushButton *>("pickerChoose")->click();
    EXPECT_EQ(resultOf(f), *tree / "only-files");
}

TEST_F(PickerTest, FileModeReturnsThePathBuiltFromTheFolderAndTheName) {
    const struct {
        const char *label;
        QString start, file, expected;
    } cases[] = {
        {"a folder", tree->path(), "B.txt", *tree / "B.txt"},
        {"a trailing slash is kept", tree->path() + "/", "a.md", tree->path() + "//a.md"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto f = open(c.start, SftpPickerMode::file);
        ASSERT_TRUE(settled());
        EXPECT_FALSE(shown("pickerChoose")) << "a folder can never be returned in file mode";
        clickRow(c.file);
        EXPECT_EQ(resultOf(f), c.expected);
        flushDeletes();
        EXPECT_FALSE(sheet()) << "a choice closes the sheet";
    }
    // In the root the name follows the one "/".
    auto f = open("/", SftpPickerMode::file);
    ASSERT_TRUE(settled());
    sheet()->enter("hostname", false);
    EXPECT_EQ(resultOf(f), "/hostname");
}

TEST_F(PickerTest, AMissingFolderShowsTheServersErrorAndRetryReconnectsOnAFreshClient) {
    const int before = serverSessions();
    ASSERT_GE(before, 0);
    auto f = open(*tree / "later", SftpPickerMode::directory);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sheet()->error().startsWith("Gagal membaca: ")) << sheet()->error().toStdString();
    EXPECT_TRUE(sheet()->error().contains("later")) << sheet()->error().toStdString();
    EXPECT_TRUE(shown("pickerRetry"));
    EXPECT_FALSE(shown("pickerChoose"));
    EXPECT_FALSE(shown("pickerPathBar"));
    EXPECT_TRUE(serverSessionsBecome(before + 1));

    tree->folder("later");
    tree->file("later/x.txt", "x");
    sheet()->findChild<QPushButton *>("pickerRetry")->click();
    ASSERT_TRUE(spinUntil([&] { return sheet()->error().isEmpty() && !sheet()->isLoading(); }, 30000)) << sheet()->error().toStdString();
    EXPECT_EQ(namesOf(sheet()->entries()), QStringList{"x.txt"});
    EXPECT_TRUE(serverSessionsBecome(before + 1)) << "the client of the first attempt is closed";

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet(), &escape);
    EXPECT_EQ(resultOf(f), std::nullopt);
    EXPECT_TRUE(serverSessionsBecome(before)) << "closing the sheet closes its connection";
}

TEST_F(PickerTest, AConnectionFailureOffersRetry) {
    ConnectionProfile p = profile();
    p.port = sshtest::closedPort();
    auto f = SftpPickerSheet::show(&host, "/", SftpPickerMode::file, p);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sheet()->error().startsWith("Gagal konek: ")) << sheet()->error().toStdString();
    EXPECT_TRUE(shown("pickerRetry"));
    EXPECT_FALSE(shown("pickerPathBar"));
    if (qEnvironmentVariableIsSet("WF_SCREENSHOT")) {
        QTest::qWait(300);
        shotfolder::save(host, "picker-failure");
    }
    sheet()->close();
    EXPECT_EQ(resultOf(f), std::nullopt);
}

// A changed host key refused: the failure offers "Forget this host key", which asks with both
// keys, forgets them and connects again, asking about the offered key as on first contact.
TEST_F(PickerTest, AChangedHostKeyCanBeForgottenAndTheSheetConnects) {
    const auto store = KnownHostsStore::instance();
    const KnownHostEntry real = sshtest::storeStaleHostKey(server, store, prompt);
    ASSERT_FALSE(real.fingerprint.isEmpty());
    const int asked = int(prompt->questions().size());
    auto f = open(tree->path(), SftpPickerMode::file);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sheet()->error().contains(sshtest::kStaleFingerprint)) << sheet()->error().toStdString();
    EXPECT_TRUE(shown("hostKeyForgetButton"));
    if (qEnvironmentVariableIsSet("WF_SCREENSHOT")) {
        QTest::qWait(300);
        shotfolder::save(host, "picker-host-key-changed");
    }
    sheet()->findChild<QPushButton *>("hostKeyForgetButton")->click();
    testdialogs::forgetHostKey(sshtest::kStaleFingerprint, real.fingerprint);
    ASSERT_TRUE(spinUntil([&] { return !sheet()->isConnecting() && !sheet()->isLoading() && !sheet()->entries().isEmpty(); }, 30000))
        << sheet()->error().toStdString();
    EXPECT_EQ(int(prompt->questions().size()), asked + 1);
    EXPECT_EQ(store->lookup(server.host, server.port).first().fingerprint, real.fingerprint);
    EXPECT_FALSE(shown("hostKeyForgetButton"));
    sheet()->close();
    EXPECT_EQ(resultOf(f), std::nullopt);
}

TEST_F(PickerTest, DismissingWhileConnectingReturnsNoneAndClosesTheLateConnection) {
    const int before = serverSessions();
    ASSERT_GE(before, 0);
    // The first contact waits on the host-key question until the test answers it.
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    prompt->setHandler([answer](const HostKeyQuestion &) { return answer->future(); });
    auto f = open("/", SftpPickerMode::directory);
    ASSERT_TRUE(spinUntil([&] { return !prompt->questions().isEmpty(); }, 30000));
    EXPECT_TRUE(sheet()->isConnecting());
    EXPECT_TRUE(serverSessionsBecome(before + 1));

    sheet()->close();
    EXPECT_EQ(resultOf(f), std::nullopt);
    flushDeletes();
    EXPECT_FALSE(sheet());

    answer->addResult(true);
    answer->finish();
    // The login goes on to the end, and the connection is then closed.
    EXPECT_TRUE(spinUntil([&] { return knownHosts->lookup(server.host, server.port).size() > 0; }, 30000));
    EXPECT_TRUE(serverSessionsBecome(before));
}

TEST(PickerRules, FileIconsByLowerCasedExtension) {
    const struct {
        const char *name, *icon;
    } cases[] = {
        {"main.go", "code"},          {"go", "code"},         {"lib.rs", "code"},     {"a.cpp", "insert_drive_file"},
        {"BACKUP.TAR", "folder_zip"}, {"x.tar.gz", "folder_zip"}, {"app.log", "list"}, {"run.sh", "terminal"},
        {"run.bash", "insert_drive_file"}, {"a.css", "insert_drive_file"}, {"Makefile", "insert_drive_file"},
        {"pic.WEBP", "image"},        {"pic.gif", "insert_drive_file"}, {"page.htm", "html"}, {"x.json", "data_object"},
        {"README.md", "article"},     {"notes.", "insert_drive_file"},
    };
    for (const auto &c : cases) EXPECT_EQ(SftpPickerSheet::fileIcon(c.name), c.icon) << c.name;
}

} // namespace

} // namespace sftp_picker_sheet_test
