// The Cloud DNS host picker against the DNS provider fakes: the empty and unreadable account
// lists, the three steps with the main-domain row and the record hosts, a failed record fetch
// that still offers the domain, back without a new request, and a late answer after going back.
#include <QSignalSpy>

#include "domain/services/cloud_dns/cloud_account_store.h"
#include "domain/services/cloud_dns/cloud_dns_answers.h"
#include "platform/preferences.h"
#include "presentation/screens/deploy_center/cloud_dns_picker_sheet.h"
#include "support/dns_provider_fakes.h"
#include "support/screenshot_folder.h"
#include "presentation/screens/deploy_center/deploy_center_rules.h"
#include "presentation/screens/deploy_center/deploy_center_fixture.h"

namespace cloud_dns_picker_sheet_test {

namespace {
using testawait::spinUntil;
using Step = _CloudDnsPickerSheet::_PickStep;

class CloudDnsPickerTest : public deploycentertest::DeployCenterFixture {
protected:
    void SetUp() override {
        DeployCenterFixture::SetUp();
        dnsfake::Domain shop = dnsfake::sampleDomain("z1", "shop.example");
        shop.records << dnsfake::Record{"r6", "CNAME", "www.shop.example", "shop.example", 300}
                     << dnsfake::Record{"r7", "AAAA", "api", "2001:db8::1", 300};
        dnsfake::Domain bare{"z2", "bare.example", "active", "", {{"r9", "TXT", "@", "hello", 1}}};
        fakes.cloudflare.domains = {shop, bare};
    }
    static void storeAccounts(const QStringList &elements) {
        Preferences::instance().setStringList(QString::fromLatin1(CloudAccountStore::kKey), elements);
    }
    static QString plain(const CloudProviderModel &m) { return CloudDnsRules::storedAccountText(m); }
    _CloudDnsPickerSheet *open() {
        auto *s = new _CloudDnsPickerSheet(window.get(), fakes.endpoints());
        s->open();
        EXPECT_TRUE(spinUntil([s] { return !s->isLoading(); }, 8000));
        return s;
    }
    int recordRequests() const {
        int n = 0;
        for (const HttpExchange &ex : fakes.cloudflare.requests()) n += ex.path.contains("dns_records");
        return n;
    }
    int domainRequests() const {
        int n = 0;
        for (const HttpExchange &ex : fakes.cloudflare.requests()) n += ex.path.endsWith("/zones");
        return n;
    }
    QStringList rowTitles(_CloudDnsPickerSheet *s) const { return texts(allShown<QLabel>(s, "cloudPickRowTitle")); }

    dnsfake::Fakes fakes;
};

} // namespace

TEST_F(CloudDnsPickerTest, NoAccountOrAnUnreadableOneShowsTheEmptyText) {
    {
        _CloudDnsPickerSheet *s = open();
        EXPECT_EQ(s->errorText(), "");
        ASSERT_EQ(allShown<QLabel>(s, "cloudPickEmpty").size(), 1);
        EXPECT_TRUE(allShown<QLabel>(s, "cloudPickEmpty").first()->text().startsWith("No Cloud & DNS accounts yet.\n"));
        s->close();
    }
    storeAccounts({plain(dnsfake::account(CloudDnsProvider::cloudflare)), "{not json"});
    _CloudDnsPickerSheet *s = open();
    EXPECT_TRUE(s->errorText().startsWith("Failed to read Cloud accounts: ")) << s->errorText().toStdString();
    EXPECT_GT(s->errorText().size(), QString("Failed to read Cloud accounts: ").size());
    EXPECT_TRUE(s->providers().isEmpty());
    EXPECT_EQ(allShown<QLabel>(s, "cloudPickEmpty").size(), 1);
    EXPECT_TRUE(s->findChild<QLabel *>("cloudPickError")->isVisibleTo(s));
}

TEST_F(CloudDnsPickerTest, WalksToAHostAndReturnsItsAddress) {
    storeAccounts({plain(dnsfake::account(CloudDnsProvider::cloudflare))});
    _CloudDnsPickerSheet *s = open();
    EXPECT_EQ(s->title(), "Pick Cloud Account");
    EXPECT_EQ(rowTitles(s), QStringList{"My cloudflare"});
    s->_pickProvider(s->providers().first());
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->title(), "Pick Domain · My cloudflare");
    EXPECT_EQ(rowTitles(s), (QStringList{"shop.example", "bare.example"}));

    s->_pickDomain(s->domains().first());
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->title(), "Pick Host · shop.example");
    // The main row, then the A, CNAME and AAAA records in the service's order.
    EXPECT_EQ(rowTitles(s), (QStringList{"shop.example", "shop.example", "www.shop.example", "api.shop.example"}));
    EXPECT_EQ(allShown<QWidget>(s, "cloudPickDivider").size(), 1);
    QSignalSpy picked(s, &_CloudDnsPickerSheet::picked);
    s->_returnUrl(DeployCenterRules::hostFor(s->records().at(2), "shop.example"));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.first().first().toString(), "https://api.shop.example");
}

TEST_F(CloudDnsPickerTest, DomainWithoutHostRecordsShowsOnlyTheMainRow) {
    storeAccounts({plain(dnsfake::account(CloudDnsProvider::cloudflare))});
    _CloudDnsPickerSheet *s = open();
    s->_pickProvider(s->providers().first());
    ASSERT_TRUE(settled(s));
    s->_pickDomain(s->domains().at(1));
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(rowTitles(s), QStringList{"bare.example"});
    EXPECT_TRUE(allShown<QWidget>(s, "cloudPickDivider").isEmpty());
}

TEST_F(CloudDnsPickerTest, FailedRecordFetchStillOffersTheDomain) {
    storeAccounts({plain(dnsfake::account(CloudDnsProvider::cloudflare))});
    fakes.cloudflare.answerFirst = [](const HttpExchange &ex) -> std::optional<HttpAnswer> {
        if (ex.path.contains("dns_records")) return HttpAnswer{.status = 500, .body = R"({"success":false,"errors":[{"message":"zone locked"}]})"};
        return std::nullopt;
    };
    _CloudDnsPickerSheet *s = open();
    s->_pickProvider(s->providers().first());
    ASSERT_TRUE(settled(s));
    s->_pickDomain(s->domains().first());
    ASSERT_TRUE(settled(s));
    EXPECT_TRUE(s->errorText().startsWith("DNS could not be read (")) << s->errorText().toStdString();
    EXPECT_TRUE(s->errorText().endsWith("). You can still use the main domain.")) << s->errorText().toStdString();
    QWidget *main = shown<QWidget>("cloudPickMainDomain");
    ASSERT_NE(main, nullptr);
    QSignalSpy picked(s, &_CloudDnsPickerSheet::picked);
    QTest::mouseClick(main, Qt::LeftButton);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.first().first().toString(), "https://shop.example");
}

TEST_F(CloudDnsPickerTest, BackKeepsTheListsAndDropsALateAnswer) {
    storeAccounts({plain(dnsfake::account(CloudDnsProvider::cloudflare))});
    fakes.cloudflare.answerFirst = [](const HttpExchange &ex) -> std::optional<HttpAnswer> {
        if (ex.path.contains("/z1/dns_records"))
            return HttpAnswer{.status = 200,
                              .body = R"({"success":true,"result":[{"id":"x","type":"A","name":"late.shop.example","content":"1.1.1.1"}]})",
                              .delayMs = 300};
        return std::nullopt;
    };
    _CloudDnsPickerSheet *s = open();
    s->_pickProvider(s->providers().first());
    ASSERT_TRUE(settled(s));
    s->_pickDomain(s->domains().first()); // its answer comes late
    ASSERT_TRUE(spinUntil([&] { return recordRequests() == 1; }, 5000));
    s->_back();
    EXPECT_EQ(s->step(), Step::domains);
    EXPECT_EQ(rowTitles(s), (QStringList{"shop.example", "bare.example"}));
    EXPECT_EQ(domainRequests(), 1);

    s->_pickDomain(s->domains().at(1));
    ASSERT_TRUE(settled(s));
    // The first domain's answer arrives meanwhile and must not replace this list.
    EXPECT_FALSE(spinUntil([&] { return !s->records().isEmpty() || s->title() != "Pick Host · bare.example"; }, 900));
    EXPECT_EQ(rowTitles(s), QStringList{"bare.example"});

    s->_back();
    s->_back();
    EXPECT_EQ(s->step(), Step::providers);
    EXPECT_EQ(s->title(), "Pick Cloud Account");
    EXPECT_EQ(domainRequests(), 1);
}

TEST_F(CloudDnsPickerTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "set WF_SCREENSHOT to save the pictures";
    storeAccounts({plain(dnsfake::account(CloudDnsProvider::cloudflare)), plain(dnsfake::account(CloudDnsProvider::godaddy, "acc-2"))});
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        _CloudDnsPickerSheet *s = open();
        QTest::qWait(300);
        shotfolder::save(*window, "cloudpick-accounts-" + suffix);
        s->_pickProvider(s->providers().first());
        ASSERT_TRUE(settled(s));
        QTest::qWait(300);
        shotfolder::save(*window, "cloudpick-domains-" + suffix);
        s->_pickDomain(s->domains().first());
        ASSERT_TRUE(settled(s));
        QTest::qWait(300);
        shotfolder::save(*window, "cloudpick-hosts-" + suffix);
        s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

} // namespace cloud_dns_picker_sheet_test
