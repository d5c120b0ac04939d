// The FileZilla import dialog, offscreen, with the application's stores: its stages, the filter
// chips and selection, and the import into the SSH host store (groups by name, duplicates on a
// second run, a failing save that stops it, a hostile file that imports nothing). With
// WF_SCREENSHOT_DIR set, its stages are saved there, light and dark, at two window sizes.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/sftp_manager/filezilla_import_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "support/app_stores_test.h"
#include "support/locked_keychain.h"
#include "support/qt_printers.h"

namespace filezilla_import_dialog_test {

namespace {

// Runs the deletions closed dialogs asked for.
void flushDeletes() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString s(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QString server(const QString &name, int protocol, const QString &pass = QString()) {
    return QString("<Server><Host>%1.example</Host><Port>22</Port><Protocol>%2</Protocol><Name>%1</Name><Pass>%3</Pass></Server>")
        .arg(name)
        .arg(protocol)
        .arg(pass);
}

// Prod: a (SFTP), f (FTP); Web: w (SFTP, a password); Prod again deeper: b (SFTP); top: t (FTP_TLS), u (SFTP).
const QString kMixed = "<FileZilla3><Servers><Folder>Prod" + server("a", 1) + server("f", 0) +
                       "<Folder>Prod" + server("b", 1) + "</Folder></Folder><Folder>Web" + server("w", 1, "czNjcmV0") +
                       "</Folder>" + server("t", 4) + server("u", 1) + "</Servers></FileZilla3>";

QStringList hostsOf(const SshProfileProvider &store) {
    QStringList out;
    for (const SshProfile &p : store.profiles()) {
        QString group = "-";
        for (const SshGroup &g : store.sshGroups())
            if (p.groupId == g.id) group = g.name;
        out << p.alias + "@" + group;
    }
    out.sort();
    return out;
}

QList<FileZillaServerDraft> sites(const QString &xml) { return FileZillaImportService::parseXml(xml); }

FileZillaImportDialog::Outcome run(SshProfileProvider &store, const QList<FileZillaServerDraft> &drafts) {
    auto f = FileZillaImportDialog::importSites(store, drafts);
    EXPECT_TRUE(async::waitFor(f, 10000));
    return f.result();
}

class FileZillaImportTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        host.resize(900, 800);
        host.show();
        FilePicker::setAnswerForTesting([this](FilePicker::Kind, const QString &) -> std::optional<QString> {
            ++picks;
            return answer;
        });
    }
    void TearDown() override {
        FilePicker::setAnswerForTesting({});
        if (auto *d = dialog()) d->close();
        flushDeletes();
        AppStoresTest::TearDown();
    }
    QString file(const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    SshProfileProvider &store() {
        auto &p = stores<SshProfileProvider>();
        EXPECT_TRUE(async::waitFor(p.load(), 5000));
        return p;
    }
    FileZillaImportDialog *dialog() const { return host.findChild<FileZillaImportDialog *>(); }
    FileZillaImportDialog *openWith(const QString &xml) {
        answer = file("sites.xml", xml.toUtf8());
        auto *d = new FileZillaImportDialog(&host);
        d->pickFile();
        EXPECT_TRUE(spinUntilSettled(d));
        return d;
    }
    static bool spinUntilSettled(FileZillaImportDialog *d) {
        QDeadlineTimer deadline(10000);
        while (d->isBusy()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::processEvents();
        return true;
    }
    // Helpers that look at what is shown let the new views of a rebuild show first.
    static QStringList chips(const FileZillaImportDialog *d) {
        QCoreApplication::processEvents();
        QStringList out;
        for (auto *b : d->findChildren<QPushButton *>("fzChip"))
            if (b->isVisibleTo(d)) out << b->text();
        return out;
    }
    static bool shown(const FileZillaImportDialog *d, const char *name) {
        QCoreApplication::processEvents();
        for (auto *w : d->findChildren<QWidget *>(QLatin1String(name)))
            if (w->isVisibleTo(d)) return true;
        return false;
    }
    static QString textOf(const FileZillaImportDialog *d, const char *name) {
        QCoreApplication::processEvents();
        for (auto *l : d->findChildren<QLabel *>(QLatin1String(name)))
            if (l->isVisibleTo(d)) return l->text();
        return "<none>";
    }

    QWidget host;
    QTemporaryDir dir;
    std::optional<QString> answer;
    int picks = 0;
};

TEST_F(FileZillaImportTest, ImportsByFolderReusingGroupsAndAddsDuplicatesOnASecondRun) {
    SshProfileProvider &hosts = store();
    SshGroup web = SshGroup::create("Web", 0xFF10B981);
    ASSERT_TRUE(async::waitFor(hosts.addGroup(web), 5000));
    QList<FileZillaServerDraft> drafts = sites(kMixed);
    drafts[5].selected = false; // u

    FileZillaImportDialog::Outcome first = run(hosts, drafts);
    EXPECT_EQ(first.saved, 3);
    EXPECT_EQ(first.failure, "");
    EXPECT_EQ(hostsOf(hosts), (QStringList{"a@Prod", "b@Prod", "w@Web"})) << "both Prod folders fill one group; FTP sites stay out";
    ASSERT_EQ(hosts.sshGroups().size(), 2);
    const SshGroup prod = hosts.sshGroups().last();
    EXPECT_EQ(prod.name, "Prod");
    EXPECT_EQ(prod.colorValue, SshGroup::kDefaultColor);
    EXPECT_EQ(prod.parentId, std::nullopt);
    for (const SshProfile &p : hosts.profiles()) {
        if (p.alias == "w") {
            EXPECT_EQ(p.password, "s3cret") << "the decoded password reaches the protected store";
        }
    }

    EXPECT_EQ(run(hosts, drafts).saved, 3);
    EXPECT_EQ(hostsOf(hosts), (QStringList{"a@Prod", "a@Prod", "b@Prod", "b@Prod", "w@Web", "w@Web"}));
    EXPECT_EQ(hosts.sshGroups().size(), 2) << "the second run finds the groups by name";
}

TEST_F(FileZillaImportTest, AFailingSaveStopsTheImportAndSaysHowFar) {
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    SecureStore::resetForTesting();
    {
        SshProfileProvider locked;
        ASSERT_TRUE(async::waitFor(locked.load(), 5000));
        const FileZillaImportDialog::Outcome o = run(locked, sites(kMixed));
        EXPECT_EQ(o.saved, 0);
        EXPECT_TRUE(o.failure.startsWith("Import berhenti setelah 0 server: \"a\" tidak tersimpan")) << o.failure.toStdString();
        EXPECT_EQ(locked.profiles().size(), 1) << "nothing after the failing host is tried";
    }
    Keychain::setInstance(nullptr);
    Keychain::setKeyFile(nullptr);
    SecureStore::resetForTesting();
}

TEST_F(FileZillaImportTest, StagesButtonsChipsAndSelection) {
    auto *d = new FileZillaImportDialog(&host);
    EXPECT_EQ(d->mainButton()->text(), s("sftp_pick_xml"));
    EXPECT_FALSE(shown(d, "fzSelectAll"));
    EXPECT_FALSE(shown(d, "fzCount"));
    EXPECT_TRUE(shown(d, "fzGuideBox"));
    answer.reset();
    d->pickFile(); // cancelled: the guide stays
    ASSERT_TRUE(spinUntilSettled(d));
    EXPECT_FALSE(d->rows());
    EXPECT_TRUE(shown(d, "fzGuideBox"));
    d->close();
    flushDeletes();

    d = openWith(kMixed);
    ASSERT_TRUE(d->rows());
    EXPECT_EQ(chips(d), (QStringList{s("sftp_all") + " (6)", "SFTP (4)", "FTP (1)", "FTP+TLS (1)"}));
    EXPECT_TRUE(shown(d, "fzSelectAll"));
    EXPECT_EQ(textOf(d, "fzCount"), "4 " + s("sftp_selected_of") + " 6 " + s("sftp_server_word"));
    EXPECT_EQ(d->mainButton()->text(), s("sftp_import_word") + " 4 " + s("sftp_server_word"));
    QStringList buckets;
    for (auto *l : d->findChildren<QLabel *>("fzGroupName")) buckets << l->text();
    EXPECT_EQ(buckets, (QStringList{"Prod", "Web", "(Tanpa Folder)"}));
    for (auto *l : d->findChildren<QLabel *>()) EXPECT_FALSE(l->text().contains("s3cret")) << "a password is never shown";

    // The filter changes what is listed, never what is counted or imported.
    d->setTypeFilter("FTP");
    EXPECT_EQ(d->filtered().size(), 1);
    d->deselectAll();
    EXPECT_EQ(d->selectedCount(), 0);
    EXPECT_FALSE(d->mainButton()->isEnabled());
    d->selectAll();
    EXPECT_EQ(d->selectedCount(), 4) << "Select All never selects a site that cannot be imported";
    for (const auto &site : *d->rows()) EXPECT_EQ(site.selected, site.importable) << site.label.toStdString();
    d->deselectAll();
    d->setTypeFilter("SFTP");
    d->toggleRow(0); // a, under the SFTP filter
    d->toggleRow(1); // f cannot be imported
    d->setTypeFilter("FTP");
    EXPECT_EQ(d->selectedCount(), 1) << "a selection survives a change of filter";
    EXPECT_EQ(d->mainButton()->text(), s("sftp_import_word") + " 1 " + s("sftp_server_word"));
    EXPECT_TRUE(shown(d, "fzSkip"));
    EXPECT_FALSE(shown(d, "fzCheck"));

    d->mainButton()->click();
    ASSERT_TRUE(spinUntilSettled(d));
    EXPECT_TRUE(d->isDone());
    EXPECT_EQ(d->importedCount(), 1);
    EXPECT_EQ(textOf(d, "fzResult"), "1 " + s("sftp_servers_imported_ok_one"));
    EXPECT_EQ(hostsOf(store()), QStringList{"a@Prod"});
    EXPECT_TRUE(chips(d).isEmpty());
    for (const char *gone : {"fzSelectAll", "fzDeselectAll", "fzCount", "fzCancel"}) EXPECT_FALSE(shown(d, gone)) << gone;
    EXPECT_EQ(d->mainButton()->text(), s("sftp_done_btn"));
    d->mainButton()->click();
    flushDeletes();
    EXPECT_FALSE(dialog());
}

TEST_F(FileZillaImportTest, OneProtocolShowsNoChips) {
    auto *d = openWith("<FileZilla3><Servers>" + server("a", 1) + server("b", 1) + "</Servers></FileZilla3>");
    ASSERT_TRUE(d->rows());
    EXPECT_TRUE(chips(d).isEmpty());
    EXPECT_FALSE(d->findChild<QScrollArea *>("fzChipScroll")->isVisibleTo(d));
}

TEST_F(FileZillaImportTest, BadFilesEndInTheErrorViewAndImportNothing) {
    const QString bomb = "<?xml version=\"1.0\"?><!DOCTYPE z [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                         "<FileZilla3><Servers>" + server("&b;", 1) + "</Servers></FileZilla3>";
    const struct {
        const char *label;
        QByteArray bytes;
        QString expected; // the start of the error text
    } cases[] = {
        {"no Servers", "<FileZilla3/>", "FormatException: Bukan format FileZilla yang valid (tidak ada <Servers>)"},
        {"only broken sites", "<Servers><Server><Name>x</Name></Server></Servers>", s("sftp_fz_no_servers")},
        {"not XML", "{\"servers\": []}", ""},
        {"an entity bomb", bomb.toUtf8(), "File berisi deklarasi DOCTYPE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto *d = openWith(QString::fromUtf8(c.bytes));
        EXPECT_FALSE(d->rows());
        EXPECT_FALSE(d->error().isEmpty());
        EXPECT_TRUE(d->error().startsWith(c.expected)) << d->error().toStdString();
        EXPECT_FALSE(d->error().startsWith("Exception: "));
        EXPECT_TRUE(shown(d, "fzRetry"));
        EXPECT_EQ(d->mainButton()->text(), s("sftp_pick_xml"));
        d->close();
        flushDeletes();
    }
    EXPECT_TRUE(store().profiles().isEmpty());

    // "Coba Lagi" picks again; a good file then lists its sites.
    auto *d = openWith("<FileZilla3/>");
    answer = file("good.xml", ("<Servers>" + server("a", 1) + "</Servers>").toUtf8());
    const int before = picks;
    d->findChild<QPushButton *>("fzRetry")->click();
    ASSERT_TRUE(spinUntilSettled(d));
    EXPECT_EQ(picks, before + 1);
    EXPECT_EQ(d->error(), "");
    ASSERT_TRUE(d->rows());
    EXPECT_EQ(d->rows()->size(), 1);
}

TEST_F(FileZillaImportTest, StagesAsAPersonSeesThem) {
    const QString out = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    store(); // loaded before the imports below
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        for (const QSize size : {QSize(1280, 800), QSize(860, 640)}) {
            host.resize(size);
            const QString tag = QString("-%1-%2.png").arg(size.width()).arg(dark ? "dark" : "light");
            const auto shoot = [&](const char *stage) {
                QTest::qWait(30);
                EXPECT_TRUE(host.grab().save(out + "/filezilla-" + stage + tag));
            };
            const auto closeAll = [&] {
                for (auto *d : host.findChildren<FileZillaImportDialog *>()) d->close();
                flushDeletes();
            };
            new FileZillaImportDialog(&host);
            shoot("guide");
            closeAll();
            auto *d = openWith(kMixed);
            d->toggleRow(5);
            shoot("list");
            d->setTypeFilter("FTP");
            shoot("filtered");
            d->setTypeFilter("ALL");
            d->mainButton()->click();
            ASSERT_TRUE(spinUntilSettled(d));
            shoot("done");
            closeAll();
            openWith("<FileZilla3/>");
            shoot("error");
            closeAll();
            // A save that fails: the done view says how far the import came.
            Keychain::setInstance(std::make_unique<LockedKeychain>());
            Keychain::setKeyFile(std::make_unique<LockedKeychain>());
            SecureStore::resetForTesting();
            d = openWith(kMixed);
            d->mainButton()->click();
            ASSERT_TRUE(spinUntilSettled(d));
            shoot("failed");
            closeAll();
            Keychain::setInstance(nullptr);
            Keychain::setKeyFile(nullptr);
            SecureStore::resetForTesting();
        }
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace filezilla_import_dialog_test
