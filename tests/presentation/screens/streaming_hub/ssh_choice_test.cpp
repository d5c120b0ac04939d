#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "core/l10n/app_strings.h"
#include "presentation/screens/streaming_hub/hub_fakes.h"
#include "presentation/screens/streaming_hub/streaming_hub_screen.h"
#include "support/await.h"

namespace ssh_choice_test {

namespace {

using namespace StreamingHub;
using testawait::await;
using testawait::spinUntil;

ConnectionProfile profile(const QString &id, const QString &alias, const QString &engine, const QString &host, int port) {
    return ConnectionProfile(id, alias, engine, host, port, QStringLiteral("u"), QString());
}

ConnectionProfile jumpHost(const QString &id, const QString &alias, bool useSsh, std::optional<QString> sshHost, int sshPort = 22) {
    ConnectionProfile p = profile(id, alias, QStringLiteral("PostgreSQL"), QStringLiteral("db.internal"), 5432);
    p.useSsh = useSsh;
    p.sshHost = std::move(sshHost);
    p.sshPort = sshPort;
    return p;
}

const QList<ConnectionProfile> kSaved = {
    profile("box", "Build Box", EngineNames::sshOnly, "box.example", 2222),
    jumpHost("pg", "Orders DB", false, QStringLiteral("bastion.example"), 2200),
    profile("my", "Plain MySQL", "MySQL", "mysql.example", 3306),
    jumpHost("pg2", "Reports", true, QString()),
    jumpHost("pg3", "Empty jump", false, QString()),
    profile("web", "web-prod", EngineNames::sshOnly, "web.example", 22),
};

QStringList ids(const QList<ConnectionProfile> &profiles) {
    QStringList out;
    for (const ConnectionProfile &p : profiles) out << p.id;
    return out;
}

TEST(SshChoice, OffersProfilesThatCanCarryATunnelAndNamesTheirServer) {
    EXPECT_EQ(ids(eligibleProfiles(kSaved)), (QStringList{"box", "pg", "pg2", "web"}));
    EXPECT_EQ(profileEndpoint(kSaved[0]), QStringLiteral("box.example:2222"));
    EXPECT_EQ(profileEndpoint(kSaved[1]), QStringLiteral("bastion.example:2200"));
    // useSsh without a jump host: the tunnel reaches the profile's own host.
    EXPECT_EQ(profileEndpoint(kSaved[3]), QStringLiteral("db.internal:22"));
}

TEST(SshChoice, FiltersOnAliasEndpointAndEngineWithTheQueryAsTyped) {
    const QList<ConnectionProfile> eligible = eligibleProfiles(kSaved);
    const struct {
        QString query;
        QStringList listed;
    } cases[] = {
        {QString(), {"box", "pg", "pg2", "web"}},
        {QStringLiteral("WEB-PROD"), {"web"}},
        {QStringLiteral("ssh only"), {"box", "web"}},
        {QStringLiteral(" "), {"box", "pg", "pg2", "web"}}, // alias, endpoint and engine are joined by blanks
        {QStringLiteral(":2200"), {"pg"}},
        {QStringLiteral("web "), {}}, // not trimmed
        {QStringLiteral("nothing like it"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        QList<ConnectionProfile> listed;
        for (const ConnectionProfile &p : eligible)
            if (matchesQuery(p, c.query)) listed << p;
        EXPECT_EQ(ids(listed), c.listed);
    }
}

struct Picking {
    Picking() : hub(KafkaPanelOptions{[] { return kSaved; }, {}, {}, {}}) {
        hub.resize(1000, 760);
        hub.show();
    }
    TunnelMixin &choice() { return hub.kafkaPanel()->tunnelChoice(); }
    SshPickerDialog *open() {
        choice().pickSsh();
        return choice().picker();
    }
    StreamingHubScreen hub;
};

TEST(SshChoice, PickerListsDirectFirstAndAppliesOnlyAPick) {
    Picking t;
    EXPECT_EQ(t.choice().choiceText(), tr_("stream_direct_no_ssh"));
    SshPickerDialog *picker = t.open();
    ASSERT_NE(picker, nullptr);
    EXPECT_LE(picker->panel()->width(), 520);
    EXPECT_LE(picker->panel()->height(), 560);
    EXPECT_EQ(picker->rowTexts(), (QStringList{tr_("stream_direct_no_ssh"), "Build Box", "Orders DB", "Reports", "web-prod"}));
    EXPECT_TRUE(picker->list()->item(0)->data(Qt::UserRole + 1).toBool()); // the check mark: direct
    picker->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(picker->rowTexts(), (QStringList{tr_("stream_direct_no_ssh"), tr_("stream_no_results")}));
    picker->searchField()->setText(QStringLiteral("BUILD"));
    picker->choose(1);
    ASSERT_TRUE(spinUntil([&] { return t.choice().sshProfile().has_value(); }, 2000));
    EXPECT_EQ(t.choice().sshProfile()->id, QStringLiteral("box"));
    EXPECT_EQ(t.choice().choiceText(), QStringLiteral("Build Box — box.example:2222"));
    EXPECT_TRUE(t.choice().clearShown());
    EXPECT_EQ(t.choice().tunnel(), nullptr); // a pick opens nothing

    // The close button, Escape and a press outside the card all leave the choice as it was.
    const std::function<void(SshPickerDialog *)> dismissals[] = {
        [](SshPickerDialog *d) { d->findChild<QPushButton *>("sshPickerClose")->click(); },
        [](SshPickerDialog *d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](SshPickerDialog *d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3)); },
    };
    for (const auto &dismiss : dismissals) {
        QPointer<SshPickerDialog> d = t.open();
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->list()->item(1)->data(Qt::UserRole + 1).toBool()); // the chosen profile is checked
        dismiss(d);
        ASSERT_TRUE(spinUntil([&] { return !t.choice().picker(); }, 2000));
        EXPECT_EQ(t.choice().sshProfile()->id, QStringLiteral("box"));
    }

    // The direct entry clears the choice; so does the clear button, without a picker.
    t.open()->choose(0);
    ASSERT_TRUE(spinUntil([&] { return !t.choice().sshProfile(); }, 2000));
    t.open()->choose(4);
    ASSERT_TRUE(spinUntil([&] { return t.choice().sshProfile().has_value(); }, 2000));
    EXPECT_EQ(t.choice().sshProfile()->id, QStringLiteral("web"));
    t.choice().clearButton()->click();
    EXPECT_FALSE(t.choice().sshProfile());
    EXPECT_EQ(t.choice().picker(), nullptr);
}

TEST(SshChoice, LockedWhileConnectedAndKeptPerPanel) {
    Picking t;
    t.open()->choose(1);
    ASSERT_TRUE(spinUntil([&] { return t.choice().sshProfile().has_value(); }, 2000));
    t.choice().setEnabled(false); // what a connected panel does
    EXPECT_FALSE(t.choice().clearShown());
    EXPECT_EQ(t.open(), nullptr);
    t.choice().setEnabled(true);

    // Each panel has its own choice.
    TunnelMixin &mqtt = t.hub.panel(1)->tunnelChoice();
    EXPECT_FALSE(mqtt.sshProfile());
    mqtt.setSshProfile(kSaved[5]);
    EXPECT_EQ(t.choice().sshProfile()->id, QStringLiteral("box"));
    EXPECT_FALSE(t.hub.panel(2)->tunnelChoice().sshProfile());
}

TEST(SshChoice, WithoutAProfileTheEndpointIsAsTyped) {
    TunnelMixin choice(nullptr, [] { return kSaved; });
    const QPair<QString, int> endpoint = await(choice.resolveEndpoint(QStringLiteral("kafka.example"), 9093));
    EXPECT_EQ(endpoint, qMakePair(QStringLiteral("kafka.example"), 9093));
    EXPECT_EQ(choice.tunnel(), nullptr);
    QFuture<void> closed = choice.closeTunnel();
    EXPECT_TRUE(closed.isFinished());
    EXPECT_EQ(choice.sshSuffix(), QString());
}

} // namespace

} // namespace ssh_choice_test
