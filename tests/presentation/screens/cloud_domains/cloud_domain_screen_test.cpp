#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/cloud_dns/cloud_account_store.h"
#include "domain/services/security/secure_store.h"
#include "platform/preferences.h"
#include "presentation/screens/cloud_domains/cloud_domain_parts.h"
#include "presentation/screens/cloud_domains/cloud_domain_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "support/dns_provider_fakes.h"
#include "support/test_env.h"

namespace cloud_domain_screen_test {

namespace {

constexpr int kWaitMs = 8000;
constexpr auto GD = CloudDnsProvider::godaddy;
constexpr auto HO = CloudDnsProvider::hostinger;
constexpr auto CF = CloudDnsProvider::cloudflare;

template <typename T> T awaited(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, kWaitMs)) << "timed out";
    return async::take(f);
}

class CloudDomainScreenTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        fakes.godaddy.domains = {dnsfake::sampleDomain("1001", "shop.example"), dnsfake::sampleDomain("1002", "blog.example")};
        fakes.hostinger.domains = {dnsfake::sampleDomain("2001", "toko.example")};
        fakes.cloudflare.domains = {dnsfake::sampleDomain("z1", "edge.example")};
    }
    void TearDown() override {
        screen.reset();
        KeyFilesTest::TearDown();
    }

    // The accounts as stored elements (apiKey as given: plain ones are read unchanged).
    static void storeElements(const QStringList &elements) {
        Preferences::instance().setStringList(QString::fromLatin1(CloudAccountStore::kKey), elements);
    }
    static QStringList stored() {
        return Preferences::instance().getStringList(QString::fromLatin1(CloudAccountStore::kKey)).value_or(QStringList());
    }
    static QString plain(const CloudProviderModel &m) { return QString::fromStdString(m.toJson().dump()); }

    void open(int width = 1280, int height = 860) {
        screen = std::make_unique<CloudDomainScreen>(std::function<void()>(), CloudApiService(fakes.endpoints()));
        screen->resize(width, height);
        screen->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, kWaitMs));
    }
    template <typename W = QWidget> W *find(const char *name) const { return screen->findChild<W *>(QString::fromLatin1(name)); }
    template <typename W = QWidget> QList<W *> all(const char *name) const {
        QCoreApplication::processEvents(); // children added to a shown panel appear on the next turn
        QList<W *> out;
        for (W *w : screen->findChildren<W *>(QString::fromLatin1(name)))
            if (w->isVisibleTo(screen.get())) out << w;
        return out;
    }
    CardDialog *dialog(const char *name) const { return screen->window()->findChild<CardDialog *>(QString::fromLatin1(name)); }
    template <typename W> W *inDialog(const char *dialogName, const char *child) const {
        CardDialog *d = dialog(dialogName);
        return d ? d->findChild<W *>(QString::fromLatin1(child)) : nullptr;
    }
    bool waitUntil(const std::function<bool()> &p) const { return QTest::qWaitFor(p, kWaitMs); }
    void chooseAccount(int index) {
        screen->chooseProvider(screen->providers().at(index));
        ASSERT_TRUE(waitUntil([&] { return !screen->isLoadingDomains(); }));
    }
    void chooseDomain(const QString &name) {
        for (const DomainItem &d : screen->domains())
            if (d.name == name) screen->chooseDomain(d);
        ASSERT_TRUE(waitUntil([&] { return !screen->isLoadingDns() && screen->selectedDomain(); }));
    }
    QString hintText() const {
        for (QLabel *l : all<QLabel>("cloudHintText")) return l->text();
        return {};
    }

    dnsfake::Fakes fakes;
    std::unique_ptr<CloudDomainScreen> screen;
};

} // namespace

TEST_F(CloudDomainScreenTest, NarrowBelow700ShowsOnePanelAtATimeWithBackArrowsThatDoNotReload) {
    storeElements({plain(dnsfake::account(GD))});
    open(699);
    EXPECT_FALSE(screen->isWide());
    EXPECT_EQ(all("cloudSidebar").size(), 1);
    EXPECT_TRUE(all("cloudDomainPanel").isEmpty());

    chooseAccount(0);
    EXPECT_TRUE(all("cloudSidebar").isEmpty());
    EXPECT_EQ(all("cloudDomainRow").size(), 2);
    chooseDomain("shop.example");
    EXPECT_EQ(all("cloudDnsPanel").size(), 1);
    EXPECT_EQ(all("cloudRecordRow").size(), 5);

    const qsizetype sent = fakes.godaddy.requests().size();
    auto *back = all<QPushButton>("cloudDnsBack").value(0);
    ASSERT_TRUE(back);
    back->click();
    EXPECT_EQ(all("cloudDomainRow").size(), 2);
    EXPECT_EQ(fakes.godaddy.requests().size(), sent) << "going back reloaded the domains";
    all<QPushButton>("cloudDomainBack").value(0)->click();
    EXPECT_EQ(all("cloudSidebar").size(), 1);

    // At 700 the three panels stand side by side.
    screen->resize(700, 860);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->isWide());
    EXPECT_EQ(all("cloudSidebar").size(), 1);
    EXPECT_EQ(all("cloudDomainPanel").size(), 1);
    EXPECT_EQ(all("cloudDnsPanel").size(), 1);
    EXPECT_EQ(find("cloudSidebarSlot")->width(), 240);
    EXPECT_EQ(find("cloudDomainSlot")->width(), 300);
}

TEST_F(CloudDomainScreenTest, TheRecordQueryMatchesTypeNameOrContentInAnyCase) {
    fakes.godaddy.domains[0].records << dnsfake::Record{"", "A", "MXbackup", "198.51.100.4", 300}
                                     << dnsfake::Record{"", "CNAME", "mail", "relay.Mx.example", 300}
                                     << dnsfake::Record{"", "A", "www", "198.51.100.5", 300};
    storeElements({plain(dnsfake::account(GD))});
    open();
    chooseAccount(0);
    chooseDomain("shop.example");
    ASSERT_EQ(screen->dnsEntries().size(), 8);
    auto *search = find<QLineEdit>("cloudDnsSearch");
    ASSERT_TRUE(search);
    QTest::keyClicks(search, "mx");
    QStringList names;
    for (const DnsEntry &e : screen->shownDnsEntries()) names << e.type + ":" + e.name;
    EXPECT_EQ(names, (QStringList{"MX:@", "MX:@", "MX:@", "A:MXbackup", "CNAME:mail"}));
    EXPECT_EQ(all("cloudRecordRow").size(), 5);
    // The query stays while the list reloads.
    find<QPushButton>("cloudDnsRefresh")->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoadingDns(); }));
    EXPECT_EQ(find<QLineEdit>("cloudDnsSearch")->text(), "mx");
    EXPECT_EQ(all("cloudRecordRow").size(), 5);
    QTest::keyClicks(find<QLineEdit>("cloudDnsSearch"), "zzz");
    EXPECT_EQ(hintText(), tr_("clouddom_no_record_match"));
}

TEST_F(CloudDomainScreenTest, FailuresShowTheirTextWithOrWithoutThePrefixWhereEachPlaceSays) {
    storeElements({plain(dnsfake::account(GD))});
    bool deny = true;
    fakes.godaddy.answerFirst = [&deny](const HttpExchange &ex) -> std::optional<HttpAnswer> {
        if (deny && (ex.path == "/v1/domains" || ex.method != "GET")) return HttpAnswer{401, R"({"code":"UNABLE_TO_AUTHENTICATE"})"};
        return std::nullopt;
    };
    open();
    chooseAccount(0);
    const QString denied = R"(GoDaddy 401: {"code":"UNABLE_TO_AUTHENTICATE"})";
    auto *errorText = find<QLabel>("cloudErrorText");
    ASSERT_TRUE(errorText);
    EXPECT_EQ(errorText->text(), "Exception: " + denied);
    EXPECT_TRUE(screen->domains().isEmpty());

    deny = false;
    find<QPushButton>("cloudRetry")->click();
    ASSERT_TRUE(waitUntil([&] { return screen->domains().size() == 2; }));
    chooseDomain("shop.example");
    deny = true;

    // The add dialog shows the text without the prefix and stays open.
    screen->_showAddRecordDialog();
    inDialog<QLineEdit>("cloudAddRecordDialog", "cloudRecordContent")->setText("203.0.113.9");
    inDialog<QPushButton>("cloudAddRecordDialog", "cloudDialogConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return inDialog<QLabel>("cloudAddRecordDialog", "cloudDialogError")->isVisibleTo(dialog("cloudAddRecordDialog")); }));
    EXPECT_EQ(inDialog<QLabel>("cloudAddRecordDialog", "cloudDialogError")->text(), denied);
    EXPECT_TRUE(inDialog<QPushButton>("cloudAddRecordDialog", "cloudDialogConfirm")->isEnabled());
    dialog("cloudAddRecordDialog")->close();
    ASSERT_TRUE(waitUntil([&] { return !dialog("cloudAddRecordDialog"); }));

    // The delete confirmation shows it whole.
    screen->_confirmDeleteRecord(screen->dnsEntries().last());
    inDialog<QPushButton>("cloudDeleteRecordDialog", "cloudDialogConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return inDialog<QLabel>("cloudDeleteRecordDialog", "cloudDialogError")->isVisibleTo(dialog("cloudDeleteRecordDialog")); }));
    EXPECT_EQ(inDialog<QLabel>("cloudDeleteRecordDialog", "cloudDialogError")->text(), "Exception: " + denied);
    EXPECT_EQ(fakes.godaddy.set("shop.example", "TXT", "shop").size(), 1);
}

TEST_F(CloudDomainScreenTest, TheAddDialogReadsABadTtlAs14400AndRefusesBlankContent) {
    storeElements({plain(dnsfake::account(HO))});
    open();
    chooseAccount(0);
    chooseDomain("toko.example");
    screen->_showAddRecordDialog();
    auto *content = inDialog<QLineEdit>("cloudAddRecordDialog", "cloudRecordContent");
    ASSERT_TRUE(content);
    content->setText("   ");
    const qsizetype before = fakes.hostinger.requests().size();
    inDialog<QPushButton>("cloudAddRecordDialog", "cloudDialogConfirm")->click();
    EXPECT_EQ(inDialog<QLabel>("cloudAddRecordDialog", "cloudDialogError")->text(), tr_("clouddom_content_required"));
    EXPECT_EQ(fakes.hostinger.requests().size(), before);

    auto *type = inDialog<QComboBox>("cloudAddRecordDialog", "cloudRecordType");
    type->setCurrentText("TXT");
    EXPECT_EQ(inDialog<QLabel>("cloudAddRecordDialog", "cloudRecordContentLabel")->text(), "Content / Value");
    inDialog<QLineEdit>("cloudAddRecordDialog", "cloudRecordName")->setText(" promo ");
    content->setText(" hello world ");
    inDialog<QLineEdit>("cloudAddRecordDialog", "cloudRecordTtl")->setText("abc");
    inDialog<QPushButton>("cloudAddRecordDialog", "cloudDialogConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog("cloudAddRecordDialog") && !screen->isLoadingDns(); }));
    const HttpExchange put = fakes.hostinger.requests().at(before);
    EXPECT_EQ(put.body, R"({"overwrite":false,"zone":[{"name":"promo","type":"TXT","ttl":14400,"records":[{"content":"hello world"}]}]})");
    // The list was read again and holds the new record.
    EXPECT_TRUE(std::any_of(screen->dnsEntries().begin(), screen->dnsEntries().end(), [](const DnsEntry &e) { return e.name == "promo"; }));
}

TEST_F(CloudDomainScreenTest, TheEditDialogShowsAndSendsTheListedTtl) {
    storeElements({plain(dnsfake::account(CF))});
    open();
    chooseAccount(0);
    chooseDomain("edge.example");
    const DnsEntry txt = screen->dnsEntries().last();
    ASSERT_EQ(txt.ttl, 1); // Cloudflare's automatic TTL
    screen->_showEditRecordDialog(txt);
    EXPECT_EQ(inDialog<QLineEdit>("cloudEditRecordDialog", "cloudRecordTtl")->text(), "1");
    inDialog<QLineEdit>("cloudEditRecordDialog", "cloudRecordContent")->setText("v=spf1 ~all");
    inDialog<QPushButton>("cloudEditRecordDialog", "cloudDialogConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog("cloudEditRecordDialog") && !screen->isLoadingDns(); }));
    EXPECT_EQ(fakes.cloudflare.requests().at(fakes.cloudflare.requests().size() - 2).body,
              R"({"type":"TXT","name":"shop","content":"v=spf1 ~all","ttl":1})");
}

TEST_F(CloudDomainScreenTest, RefreshClearsTheChosenDomainAndALateAnswerForAnotherAccountIsDropped) {
    storeElements({plain(dnsfake::account(GD, "a")), plain(dnsfake::account(HO, "b"))});
    open();
    chooseAccount(0);
    chooseDomain("shop.example");
    find<QPushButton>("cloudDomainRefresh")->click();
    EXPECT_FALSE(screen->selectedDomain());
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoadingDomains(); }));
    EXPECT_EQ(hintText(), tr_("clouddom_select_domain_hint"));

    // GoDaddy answers late; by then Hostinger is the chosen account.
    fakes.godaddy.answerFirst = [](const HttpExchange &) -> std::optional<HttpAnswer> {
        return HttpAnswer{200, R"([{"domain":"late.example","status":"ACTIVE"}])", "application/json", false, {}, 600};
    };
    screen->chooseProvider(screen->providers().at(0));
    screen->chooseProvider(screen->providers().at(1));
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoadingDomains(); }));
    QTest::qWait(900);
    ASSERT_EQ(screen->domains().size(), 1);
    EXPECT_EQ(screen->domains().first().name, "toko.example");
}

TEST_F(CloudDomainScreenTest, AccountsAreAddedWithTheirPrefillTrimmedAndStoredProtectedInOrder) {
    open();
    EXPECT_EQ(hintText(), tr_("clouddom_no_cloud_accounts"));
    auto addAccount = [&](const char *kind, const QString &credential) {
        screen->_showAddProvider();
        for (auto *tile : dialog("cloudAddAccountDialog")->findChildren<CloudVendorTile *>())
            if (tile->property("kind").toString() == kind) tile->click();
        ASSERT_TRUE(waitUntil([&] { return dialog("cloudApiKeyForm") && !dialog("cloudAddAccountDialog"); }));
        inDialog<QPlainTextEdit>("cloudApiKeyForm", "cloudCredential")->setPlainText(credential);
        inDialog<QPushButton>("cloudApiKeyForm", "cloudDialogConfirm")->click();
    };
    addAccount("hostinger", "   ");
    // Three spaces: the form stays open and nothing is added.
    EXPECT_TRUE(dialog("cloudApiKeyForm"));
    EXPECT_EQ(inDialog<QLineEdit>("cloudApiKeyForm", "cloudAccountLabel")->text(), "My Hostinger / Niagahoster Account");
    inDialog<QPlainTextEdit>("cloudApiKeyForm", "cloudCredential")->setPlainText("hst-token\n");
    inDialog<QPushButton>("cloudApiKeyForm", "cloudDialogConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog("cloudApiKeyForm"); }));
    addAccount("godaddy", "key_1:secret_2");
    ASSERT_TRUE(waitUntil([&] { return !dialog("cloudApiKeyForm"); }));

    ASSERT_EQ(screen->providers().size(), 2);
    EXPECT_FALSE(screen->selectedProvider());
    EXPECT_EQ(screen->providers()[0].apiKey, "hst-token");
    EXPECT_NE(screen->providers()[0].id, screen->providers()[1].id);
    EXPECT_EQ(QUuid::fromString(screen->providers()[0].id).version(), QUuid::Random);
    EXPECT_EQ(all<QLabel>("cloudAccountSubtitle").value(0)->text(), "HOSTINGER / NIAGAHOSTER");

    ASSERT_TRUE(waitUntil([&] { return stored().size() == 2; }));
    QStringList types;
    for (const QString &text : stored()) {
        const auto m = CloudDnsRules::readStoredAccount(text);
        ASSERT_TRUE(m);
        EXPECT_TRUE(SecureStore::isProtected(m->apiKey)) << text.toStdString();
        types << m->type;
    }
    EXPECT_EQ(types, (QStringList{"hostinger", "godaddy"}));
    EXPECT_EQ(awaited(SecureStore::reveal(CloudDnsRules::readStoredAccount(stored()[0])->apiKey)), "hst-token");
}

TEST_F(CloudDomainScreenTest, APlainKeyIsReadAndWrittenProtectedAndAnUnreadableElementKeepsItsPlace) {
    const QString broken = R"({"id":"x","name":"half"})";
    storeElements({plain(dnsfake::account(GD, "a")), broken, "not json", plain(dnsfake::account(HO, "b"))});
    open();
    ASSERT_EQ(screen->providers().size(), 2);
    EXPECT_EQ(screen->providers()[0].apiKey, "key_abc:secret_xyz");
    // A save (here: deleting the first account) writes the rest protected, the unreadable ones
    // unchanged and in their places.
    screen->_deleteProvider(screen->providers()[0]);
    inDialog<QPushButton>("cloudDeleteAccountDialog", "cloudDialogConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 3; }));
    const QStringList after = stored();
    EXPECT_EQ(after[0], broken);
    EXPECT_EQ(after[1], "not json");
    EXPECT_TRUE(SecureStore::isProtected(CloudDnsRules::readStoredAccount(after[2])->apiKey));

    // A key that cannot be opened is kept as stored too.
    CloudProviderModel sealedElsewhere = dnsfake::account(CF, "c");
    sealedElsewhere.apiKey = "encv1:AAAAAAAAAAAAAAAA.BBBBBBBBBBBBBBBBBBBBBBBB";
    storeElements({plain(sealedElsewhere), after[2]});
    screen.reset();
    open();
    ASSERT_EQ(screen->providers().size(), 1);
    EXPECT_EQ(screen->providers()[0].id, "b");
    (void)awaited(screen->_save());
    EXPECT_EQ(stored().value(0), plain(sealedElsewhere));
}

TEST_F(CloudDomainScreenTest, DeletingAccountsAndTheLongPressThatAsksFirst) {
    storeElements({plain(dnsfake::account(GD, "a")), plain(dnsfake::account(HO, "b")), plain(dnsfake::account(CF, "c"))});
    open();
    chooseAccount(0);
    ASSERT_EQ(screen->domains().size(), 2);

    // A long press on a tile that is not chosen asks, without choosing it.
    auto tiles = all<CloudAccountTile>("cloudAccountTile");
    ASSERT_EQ(tiles.size(), 3);
    QTest::mousePress(tiles[1], Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return dialog("cloudDeleteAccountDialog") != nullptr; }));
    QTest::mouseRelease(tiles[1], Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(screen->selectedProvider()->id, "a");
    EXPECT_EQ(inDialog<QLabel>("cloudDeleteAccountDialog", "cloudDeleteAccountText")->text(),
              tr_("clouddom_delete_account_confirm") + " \"My hostinger\"?");
    // Deleting another account keeps the choice and its domains.
    inDialog<QPushButton>("cloudDeleteAccountDialog", "cloudDialogConfirm")->click();
    EXPECT_EQ(screen->providers().size(), 2);
    EXPECT_EQ(screen->selectedProvider()->id, "a");
    EXPECT_EQ(screen->domains().size(), 2);
    ASSERT_TRUE(waitUntil([&] { return !dialog("cloudDeleteAccountDialog"); }));

    // Deleting the chosen one clears the choice: the domain panel asks for an account again.
    screen->_deleteProvider(screen->providers()[0]);
    inDialog<QPushButton>("cloudDeleteAccountDialog", "cloudDialogConfirm")->click();
    EXPECT_FALSE(screen->selectedProvider());
    EXPECT_TRUE(screen->domains().isEmpty());
    EXPECT_EQ(all<QLabel>("cloudHintText").value(0)->text(), tr_("clouddom_select_account_hint"));
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }));
    EXPECT_EQ(CloudDnsRules::readStoredAccount(stored()[0])->id, "c");
}

TEST_F(CloudDomainScreenTest, ClosingWithATypedRecordPendingSavesOrDiscardsIt) {
    storeElements({plain(dnsfake::account(GD))});
    open();
    chooseAccount(0);
    chooseDomain("shop.example");
    EXPECT_FALSE(screen->hasUnsavedChanges());
    screen->_showAddRecordDialog();
    inDialog<QLineEdit>("cloudAddRecordDialog", "cloudRecordContent")->setText("203.0.113.44");
    inDialog<QLineEdit>("cloudAddRecordDialog", "cloudRecordName")->setText("api");
    ASSERT_TRUE(screen->hasUnsavedChanges());
    EXPECT_TRUE(screen->unsavedSummary().contains("shop.example"));
    EXPECT_TRUE(awaited(screen->saveUnsavedChanges()));
    EXPECT_EQ(fakes.godaddy.set("shop.example", "A", "api").size(), 1);
    EXPECT_FALSE(screen->hasUnsavedChanges());
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoadingDns() && !screen->dnsEntries().isEmpty(); }));

    screen->_showEditRecordDialog(screen->dnsEntries().first());
    inDialog<QLineEdit>("cloudEditRecordDialog", "cloudRecordContent")->setText("203.0.113.45");
    ASSERT_TRUE(screen->hasUnsavedChanges());
    const qsizetype sent = fakes.godaddy.requests().size();
    screen->discardUnsavedChanges();
    ASSERT_TRUE(waitUntil([&] { return !dialog("cloudEditRecordDialog"); }));
    EXPECT_EQ(fakes.godaddy.requests().size(), sent);
    screen.reset(); // closed with nothing pending
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives both widths, light and dark, with records and each dialog.
TEST_F(CloudDomainScreenTest, Screenshots) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    const QString out = qEnvironmentVariable("WF_SCREENSHOT");
    storeElements({plain(dnsfake::account(CF, "a")), plain(dnsfake::account(GD, "b")), plain(dnsfake::account(HO, "c"))});
    auto shot = [&](const QString &suffix) {
        QTest::qWait(300);
        screen->grab().save(QString(out).replace(".png", "-" + suffix + ".png"));
    };
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString look = dark ? "dark" : "light";
        for (int width : {1280, 640}) {
            open(width, 860);
            const QString w = QString::number(width);
            if (width == 640) shot("accounts-" + w + "-" + look);
            chooseAccount(0);
            if (width == 640) shot("domains-" + w + "-" + look);
            chooseDomain("edge.example");
            shot("records-" + w + "-" + look);
            if (width == 1280) {
                screen->_showAddRecordDialog();
                shot("add-" + look);
                dialog("cloudAddRecordDialog")->close();
                QTest::qWait(50);
                screen->_showEditRecordDialog(screen->dnsEntries().first());
                shot("edit-" + look);
                dialog("cloudEditRecordDialog")->close();
                QTest::qWait(50);
                screen->_confirmDeleteRecord(screen->dnsEntries().first());
                shot("delete-" + look);
                dialog("cloudDeleteRecordDialog")->close();
                QTest::qWait(50);
                screen->_showAddProvider();
                shot("vendors-" + look);
                dialog("cloudAddAccountDialog")->close();
                QTest::qWait(50);
                screen->_showApiKeyForm("godaddy");
                shot("credential-" + look);
                dialog("cloudApiKeyForm")->close();
                QTest::qWait(50);
            }
            screen.reset();
        }
    }
    AppTheme::apply(false);
}

} // namespace cloud_domain_screen_test
