// The simple SFTP browser against the harness's sshd: its own login and an adopted client,
// listing and paths, download, delete and upload, and the clients it closes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/models/engine_names.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "platform/app_paths.h"
#include "presentation/screens/sftp_browser/sftp_browser_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/remote_entry_list.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"

namespace sftp_browser_screen_test {

namespace {

using sshtest::ServerFolder;
using sshtest::SshServerTest;
using sshtest::spinUntil;

QStringList namesOf(const QList<SftpEntry> &entries) {
    QStringList out;
    for (const auto &e : entries) out << e.name;
    return out;
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class BrowserTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        tree = std::make_unique<ServerFolder>(server.user);
        host.resize(1000, 760);
        host.show();
    }
    void TearDown() override {
        FilePicker::setRequestAnswerForTesting({});
        tree.reset();
        SshServerTest::TearDown();
    }
    ConnectionProfile profile() const {
        ConnectionProfile p("browser", "Harness", EngineNames::sshOnly, server.host, server.port, server.user, server.password);
        p.useSshKey = server.password.isEmpty();
        if (p.useSshKey) p.sshPrivateKey = QString::fromUtf8(readFile(server.extra));
        return p;
    }
    std::unique_ptr<SftpBrowserScreen> open(std::unique_ptr<SftpBrowserScreen> s) {
        s->setParent(&host);
        s->resize(host.size());
        s->show();
        EXPECT_TRUE(settled(*s));
        return s;
    }
    static bool settled(const SftpBrowserScreen &s) {
        return spinUntil([&] { return !s.isConnecting() && !s.isLoading(); }, 30000);
    }
    // The browser shown in the test's folder.
    std::unique_ptr<SftpBrowserScreen> openInTree() {
        auto s = open(std::make_unique<SftpBrowserScreen>(profile()));
        EXPECT_EQ(s->error(), "");
        s->loadDirectory(tree->path());
        EXPECT_TRUE(settled(*s));
        return s;
    }
    static bool shown(const SftpBrowserScreen &s, const char *name) {
        auto *w = s.findChild<QWidget *>(QLatin1String(name));
        return w && w->isVisibleTo(&s);
    }

    QWidget host;
    std::unique_ptr<ServerFolder> tree;
};

TEST_F(BrowserTest, ConnectsByItselfWithAPasswordOrPastedKeyText) {
    if (server.password.isEmpty()) GTEST_SKIP() << "the harness sshd without root takes keys only";
    const QString keyText = QString::fromUtf8(readFile(clientKey("ed25519")));
    const struct {
        const char *label;
        QString password;
        std::optional<QString> key;
    } cases[] = {
        {"password", server.password, std::nullopt},
        {"pasted key, empty password", "", keyText},
        {"pasted key with CR LF line ends", "", QString(keyText).replace("\n", "\r\n")},
    };
    const int before = serverSessions();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ConnectionProfile p = profile();
        p.password = c.password;
        p.useSshKey = c.key.has_value();
        p.sshPrivateKey = c.key;
        auto s = open(std::make_unique<SftpBrowserScreen>(p));
        EXPECT_EQ(s->error(), "");
        EXPECT_TRUE(s->ownsClient());
        EXPECT_EQ(s->currentPath(), "/");
        EXPECT_FALSE(s->entries().isEmpty());
        EXPECT_TRUE(shown(*s, "sftpBrowserUpload"));
        s.reset();
        EXPECT_TRUE(serverSessionsBecome(before)) << "the browser closes the client it opened";
    }
}

// A changed host key refused: the failure page offers "Forget this host key", which asks with
// both keys, forgets them and connects again, asking about the offered key as on first contact.
TEST_F(BrowserTest, AChangedHostKeyCanBeForgottenFromTheFailurePage) {
    const auto store = KnownHostsStore::instance();
    const KnownHostEntry real = sshtest::storeStaleHostKey(server, store, prompt);
    ASSERT_FALSE(real.fingerprint.isEmpty());
    const int asked = int(prompt->questions().size());
    auto s = open(std::make_unique<SftpBrowserScreen>(profile()));
    EXPECT_TRUE(s->error().contains(sshtest::kStaleFingerprint)) << s->error().toStdString();
    ASSERT_TRUE(shown(*s, "hostKeyForgetButton"));
    s->findChild<QPushButton *>("hostKeyForgetButton")->click();
    testdialogs::forgetHostKey(sshtest::kStaleFingerprint, real.fingerprint);
    ASSERT_TRUE(spinUntil([&] { return !s->isConnecting() && !s->isLoading() && !s->entries().isEmpty(); }, 30000))
        << s->error().toStdString();
    EXPECT_EQ(s->error(), "");
    EXPECT_EQ(int(prompt->questions().size()), asked + 1);
    EXPECT_EQ(store->lookup(server.host, server.port).first().fingerprint, real.fingerprint);
    EXPECT_FALSE(shown(*s, "hostKeyForgetButton"));
}

TEST_F(BrowserTest, AKeyPathOrAnEncryptedKeyLogsInAndAWrongPassphraseFails) {
    const QString encrypted = sshtest::deriveKey(clientKey("ed25519"), dir.filePath("enc"), "RFC4716", "secret");
    const struct {
        const char *label;
        QString key;
        QString passphrase;
        bool logsIn;
    } cases[] = {
        {"a key file path", clientKey("ed25519"), "", true},
        {"an encrypted key, its passphrase set", QString::fromUtf8(readFile(encrypted)), "secret", true},
        {"an encrypted key, a wrong passphrase", QString::fromUtf8(readFile(encrypted)), "wrong", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ConnectionProfile p = profile();
        p.useSshKey = true;
        p.sshPrivateKey = c.key;
        p.sshKeyPassphrase = c.passphrase;
        auto s = open(std::make_unique<SftpBrowserScreen>(p));
        if (c.logsIn) {
            EXPECT_EQ(s->error(), "");
            EXPECT_TRUE(shown(*s, "sftpBrowserUpload"));
            continue;
        }
        EXPECT_TRUE(s->error().startsWith(AppStrings::of("sftpbr_connect_failed") + ": ")) << s->error().toStdString();
        EXPECT_TRUE(shown(*s, "sftpBrowserRetry"));
        EXPECT_FALSE(shown(*s, "sftpBrowserUpload"));
        if (qEnvironmentVariableIsSet("WF_SCREENSHOT")) {
            QTest::qWait(300);
            shotfolder::save(*s, "browser-failure");
        }
    }
}

TEST_F(BrowserTest, AnAdoptedClientIsUsedAndStaysOpen) {
    // A key the browser's own login could not read: only the handed-over client gets in.
    ConnectionProfile p = profile();
    p.useSshKey = true;
    p.sshPrivateKey = clientKey("ed25519");
    auto terminal = connectedClient();
    ASSERT_TRUE(terminal);
    const int withTerminal = serverSessions();
    auto s = open(std::make_unique<SftpBrowserScreen>(p, terminal));
    EXPECT_EQ(s->error(), "");
    EXPECT_FALSE(s->ownsClient());
    EXPECT_EQ(s->client(), terminal);
    EXPECT_FALSE(s->entries().isEmpty());
    s->connectToServer(); // a second attempt adopts the same client again
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->error(), "");
    s.reset();
    EXPECT_TRUE(terminal->isConnected());
    auto run = terminal->exec("echo still");
    ASSERT_TRUE(async::waitFor(run, 20000));
    EXPECT_EQ(run.result().stdOut.trimmed(), "still");
    EXPECT_EQ(serverSessions(), withTerminal);
    (void)terminal->close();
}

TEST_F(BrowserTest, ListsInCodeUnitOrderAndWalksChildPaths) {
    tree->folder("a");
    tree->file("a/inner", "i");
    for (const char *name : {"b", "B", ".hidden"}) tree->file(name, "x");
    auto s = openInTree();
    EXPECT_EQ(namesOf(s->entries()), (QStringList{"a", ".hidden", "B", "b"}));
    EXPECT_FALSE(shown(*s, "sftpBrowserUp"));

    RemoteEntryList *list = s->list();
    list->doItemsLayout();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->currentPath(), *tree / "a");
    EXPECT_EQ(namesOf(s->entries()), QStringList{"inner"});
    EXPECT_TRUE(shown(*s, "sftpBrowserUp"));
    s->navigateUp();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->currentPath(), "/") << "back to the first folder of the history";
    s->navigateUp();
    EXPECT_EQ(s->history(), QStringList{"/"});

    // A listing that fails while entries are shown keeps them, without the failure view.
    s->loadDirectory(*tree / "missing");
    ASSERT_TRUE(settled(*s));
    EXPECT_TRUE(s->error().startsWith(AppStrings::of("sftpbr_read_dir_failed") + ": ")) << s->error().toStdString();
    EXPECT_EQ(s->currentPath(), "/");
    EXPECT_FALSE(shown(*s, "sftpBrowserRetry"));
    EXPECT_TRUE(s->list()->isVisibleTo(s.get()));

    s->loadDirectory(tree->path() + "/");
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->childPath("a"), *tree / "a") << "a path ending in / takes the name directly";

    if (qEnvironmentVariableIsSet("WF_SCREENSHOT")) {
        // Both themes at the usual widths, in a folder of fixed content (WF_SCREENSHOT=/tmp/x.png).
        const QString folder = QFileInfo(tree->path()).absolutePath() + "/wf-shot";
        shotfolder::fill(folder, server.user);
        shotfolder::eachLook({1280, 860}, [&](int width, const QString &look) {
            SftpBrowserScreen shot(profile());
            shot.resize(width, 760);
            shot.show();
            if (!settled(shot)) return;
            shot.loadDirectory(folder);
            settled(shot);
            QTest::qWait(200);
            shotfolder::save(shot, "browser-" + look);
        });
        QDir(folder).removeRecursively();
    }
}

TEST_F(BrowserTest, DownloadReplacesTheDocumentsCopyAndSaysSo) {
    tree->file("report.txt", "v1");
    const QString local = AppPaths::documents() + "/report.txt";
    QDir().mkpath(AppPaths::documents());
    QFile::remove(local);
    auto s = openInTree();
    // Through the file's options sheet.
    s->navigateTo("report.txt", false);
    auto *sheet = s->window()->findChild<OverlayPanel *>("sftpBrowserOptions");
    ASSERT_TRUE(sheet);
    sheet->findChild<QPushButton *>("sftpBrowserDownload")->click();
    const QString shareNotice = "report.txt · " + AppStrings::of("sftpbr_downloaded_share_text");
    ASSERT_TRUE(spinUntil([&] { return s->notices().contains(shareNotice); }, 30000)) << s->notices().join(" | ").toStdString();
    EXPECT_EQ(readFile(local), "v1");

    tree->file("report.txt", "version two");
    ASSERT_TRUE(async::waitFor(s->downloadFile("report.txt", *tree / "report.txt"), 30000));
    EXPECT_EQ(readFile(local), "version two");
    EXPECT_EQ(s->notices().first(), AppStrings::of("sftpbr_downloading") + " report.txt...");

    ASSERT_TRUE(async::waitFor(s->downloadFile("gone.txt", *tree / "gone.txt"), 30000));
    EXPECT_TRUE(s->notices().last().startsWith(AppStrings::of("sftpbr_failed") + ": ")) << s->notices().last().toStdString();
    EXPECT_FALSE(QFile::exists(AppPaths::documents() + "/gone.txt"));
    QFile::remove(local);
}

TEST_F(BrowserTest, DeletesAFileOnlyAfterYes) {
    tree->file("old.log", "x");
    tree->file("keep.log", "y");
    auto s = openInTree();
    const struct {
        const char *label;
        const char *name;
        bool yes;
        bool remains;
    } cases[] = {{"cancel", "keep.log", false, true}, {"delete", "old.log", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        s->confirmDelete(c.name, *tree / c.name);
        OverlayPanel *confirm = activeConfirm();
        ASSERT_TRUE(confirm);
        EXPECT_TRUE(confirm->findChild<QLabel *>("confirmText")->text().contains(QString("\"%1\"?\n").arg(c.name)));
        confirm->findChild<QPushButton *>(c.yes ? "confirmOk" : "confirmCancel")->click();
        if (c.yes) {
            EXPECT_TRUE(spinUntil([&] { return !namesOf(s->entries()).contains(c.name); }, 30000));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(QFile::exists(*tree / c.name), c.remains);
    }
    s->confirmDelete("ghost", *tree / "ghost");
    activeConfirm()->findChild<QPushButton *>("confirmOk")->click();
    EXPECT_TRUE(spinUntil([&] { return !s->notices().isEmpty(); }, 30000));
    EXPECT_TRUE(s->notices().last().startsWith(AppStrings::of("sftpbr_delete_failed") + ": ")) << s->notices().last().toStdString();
}

TEST_F(BrowserTest, UploadsOneFileAfterAnotherPastAFailure) {
    QTemporaryDir local;
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(local.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    };
    tree->file("one.txt", "old");
    const QStringList picked = {write("one.txt", "first"), local.filePath("missing.txt"), write("three.txt", "third")};
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) -> std::optional<QStringList> {
        EXPECT_EQ(r.kind, FilePicker::Kind::openFiles);
        return picked;
    });
    auto s = openInTree();
    auto run = s->uploadFile();
    auto *button = s->findChild<QPushButton *>("sftpBrowserUpload");
    // Files can be sent before uploadFile returns, when the SFTP answers beat the UI thread.
    if (s->isUploading()) {
        EXPECT_TRUE(button->text() == "Uploading one.txt..." || button->text() == "Uploading three.txt...")
            << button->text().toStdString();
        EXPECT_FALSE(button->isEnabled());
    } else {
        EXPECT_TRUE(run.isFinished());
    }
    ASSERT_TRUE(async::waitFor(run, 60000));
    EXPECT_FALSE(s->isUploading());
    EXPECT_EQ(button->text(), "Upload File");
    const QString ok = AppStrings::of("sftpbr_upload_success");
    ASSERT_EQ(s->notices().size(), 3) << s->notices().join(" | ").toStdString();
    EXPECT_EQ(s->notices().at(0), "✓ one.txt " + ok);
    EXPECT_TRUE(s->notices().at(1).startsWith(AppStrings::of("sftpbr_upload_failed") + " missing.txt: ")) << s->notices().at(1).toStdString();
    EXPECT_EQ(s->notices().at(2), "✓ three.txt " + ok);
    EXPECT_EQ(readFile(*tree / "one.txt"), "first") << "an existing file is replaced";
    EXPECT_EQ(readFile(*tree / "three.txt"), "third");
    EXPECT_FALSE(QFile::exists(*tree / "missing.txt"));
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(namesOf(s->entries()), (QStringList{"one.txt", "three.txt"})) << "the folder is listed again";

    // A cancelled dialog uploads nothing.
    FilePicker::setRequestAnswerForTesting([](const FilePicker::Request &) { return std::optional<QStringList>(); });
    ASSERT_TRUE(async::waitFor(s->uploadFile(), 10000));
    EXPECT_EQ(s->notices().size(), 3);
}

TEST_F(BrowserTest, ARetryAndAScreenGoneCloseTheBrowsersOwnClients) {
    const int before = serverSessions();
    ASSERT_GE(before, 0);
    auto s = open(std::make_unique<SftpBrowserScreen>(profile()));
    ASSERT_EQ(s->error(), "");
    EXPECT_TRUE(serverSessionsBecome(before + 1));
    s->connectToServer();
    ASSERT_TRUE(settled(*s));
    EXPECT_TRUE(serverSessionsBecome(before + 1)) << "the earlier client is closed";
    s.reset();
    EXPECT_TRUE(serverSessionsBecome(before));

    // Gone while connecting: the login that ends afterwards is closed.
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    knownHosts->forget(server.host, server.port);
    prompt->setHandler([answer](const HostKeyQuestion &) { return answer->future(); });
    auto late = std::make_unique<SftpBrowserScreen>(profile());
    ASSERT_TRUE(spinUntil([&] { return !prompt->questions().isEmpty(); }, 30000));
    EXPECT_TRUE(late->isConnecting());
    late.reset();
    answer->addResult(true);
    answer->finish();
    EXPECT_TRUE(spinUntil([&] { return !knownHosts->lookup(server.host, server.port).isEmpty(); }, 30000));
    EXPECT_TRUE(serverSessionsBecome(before));
}

TEST(SftpBrowserRules, FileIconsByLowerCasedExtension) {
    const struct {
        const char *name, *icon;
    } cases[] = {
        {"go", "code"},           {"main.CPP", "code"},     {"x.c", "code"},           {"style.css", "css"},
        {"notes.txt", "text_snippet"}, {"app.log", "list_alt"}, {"run.bash", "terminal"}, {"a.gif", "image"},
        {"doc.pdf", "picture_as_pdf"}, {"x.rar", "folder_zip"}, {"Makefile", "insert_drive_file"},
        {"app.yaml", "insert_drive_file"}, {"page.HTML", "html"},
    };
    for (const auto &c : cases) EXPECT_EQ(SftpBrowserScreen::fileIcon(c.name), c.icon) << c.name;
}

} // namespace

} // namespace sftp_browser_screen_test
