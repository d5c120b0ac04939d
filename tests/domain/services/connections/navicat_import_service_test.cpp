#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/connections/navicat_import_service.h"
#include "support/qt_printers.h"

namespace navicat_import_service_test {

namespace {
QString errorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const AppException &e) {
        return e.message();
    }
    return {};
}

NavicatConnectionDraft only(const QString &xml) {
    const auto drafts = NavicatImportService::parseNcx(xml);
    EXPECT_EQ(drafts.size(), 1);
    return drafts.value(0);
}

QString connection(const QString &attributes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Connections Ver=\"1.5\"><Connection " + attributes + "/></Connections>";
}

// An export as the tool writes it: nested folders, several types, enciphered passwords.
const char *kExport = R"(<?xml version="1.0" encoding="UTF-8"?>
<Connections Ver="1.5">
  <Connection ConnectionName="shop" ConnType="MYSQL" Host="db.shop.lan" Port="3307" UserName="shop"
              Password="833E4ABBC56C89041A9070F043641E3B" Database="shop_prod"
              SettingsSavePath="C:\Users\me\Documents\Navicat\MySQL\servers\Clients" SSH="false"/>
  <Group Name="nested">
    <Connection ConnectionName="analytics" ConnType=" postgresql " Host="pg.lan" UserName="ana"
                SSH="TRUE" SSH_Host="  bastion.lan  " SSH_UserName="jump" SSH_AuthenMethod="PublicKey"
                SSH_PrivateKey="C:\keys\id_rsa" SSH_Password="ABCDEF"/>
  </Group>
  <Connection ConnectionName="cache" ConnType="REDIS" Host="127.0.0.1"/>
  <Connection ConnType="MYSQL" Host="nameless"/>
  <Connection ConnectionName="docs" ConnType="MONGODB" Host="mongo.lan" Port="not-a-port"/>
</Connections>)";
} // namespace

TEST(NavicatImportTest, ReadsEveryConnectionElementOfAnExportInDocumentOrder) {
    const auto drafts = NavicatImportService::parseNcx(kExport);
    ASSERT_EQ(drafts.size(), 4) << "the nameless connection is left out";
    EXPECT_EQ(drafts[0].name, "shop");
    EXPECT_EQ(drafts[0].port, 3307);
    EXPECT_EQ(drafts[0].database, QString("shop_prod"));
    EXPECT_EQ(drafts[0].group, QString("Clients"));
    EXPECT_FALSE(drafts[0].useSsh);

    EXPECT_EQ(drafts[1].type, "POSTGRESQL");
    EXPECT_EQ(drafts[1].port, 5432);
    EXPECT_TRUE(drafts[1].useSsh);
    EXPECT_EQ(drafts[1].sshHost, QString("bastion.lan"));
    EXPECT_EQ(drafts[1].sshPort, 22);
    EXPECT_EQ(drafts[1].sshUsername, QString("jump"));
    EXPECT_TRUE(drafts[1].sshUseKey);

    EXPECT_EQ(drafts[2].type, "REDIS");
    EXPECT_EQ(drafts[2].port, 6379);
    EXPECT_FALSE(drafts[2].supported);
    EXPECT_FALSE(drafts[2].selected);
    EXPECT_EQ(drafts[2].typeLabel(), "Redis (skip)");

    EXPECT_EQ(drafts[3].port, 27017) << "a port that is not a number takes the type's default";
    EXPECT_TRUE(drafts[3].supported && drafts[3].selected);
}

TEST(NavicatImportTest, AttributeRulesOfOneConnection) {
    const auto minimal = only(connection("ConnectionName=\"x\""));
    EXPECT_EQ(minimal.type, "MYSQL");
    EXPECT_EQ(minimal.host, "localhost");
    EXPECT_EQ(minimal.port, 3306);
    EXPECT_EQ(minimal.username, "");
    EXPECT_FALSE(minimal.database);
    EXPECT_TRUE(minimal.supported && minimal.selected);
    EXPECT_EQ(only(connection("ConnName=\"x\" Host=\"\"")).host, "") << "an empty host attribute stays empty";
    EXPECT_EQ(only(connection("Name=\"x\" Database=\"   \"")).database, std::nullopt);
    EXPECT_EQ(only(connection("ConnectionName=\"  padded  \"")).name, "padded");
    EXPECT_TRUE(NavicatImportService::parseNcx(connection("ConnectionName=\"  \" Name=\"second\"")).isEmpty())
        << "the first present name attribute counts";

    const struct {
        const char *attrs;
        bool useSsh, sshUseKey;
        std::optional<QString> sshHost;
    } ssh[] = {
        {"SSH=\"true\" SSH_Host=\"\"", false, false, std::nullopt},
        {"SSH=\" true\" SSH_Host=\"h\"", false, false, std::nullopt},
        {"SSH=\"True\" SSH_Host=\"h\" SSH_Port=\"2200\"", true, false, QString("h")},
        {"SSH=\"false\" SSH_AuthenMethod=\"publicKEY\" SSH_PrivateKey=\"k\"", false, true, std::nullopt},
        {"SSH_AuthenMethod=\"PUBLICKEY\" SSH_PrivateKey=\"  \"", false, false, std::nullopt},
        {"SSH_AuthenMethod=\"PASSWORD\" SSH_PrivateKey=\"k\"", false, false, std::nullopt},
    };
    for (const auto &c : ssh) {
        SCOPED_TRACE(c.attrs);
        const auto d = only(connection(QString("ConnectionName=\"x\" ") + c.attrs));
        EXPECT_EQ(d.useSsh, c.useSsh);
        EXPECT_EQ(d.sshUseKey, c.sshUseKey);
        EXPECT_EQ(d.sshHost, c.sshHost);
        EXPECT_EQ(d.sshPort.has_value(), c.useSsh);
    }
    EXPECT_EQ(only(connection("ConnectionName=\"x\" SSH=\"true\" SSH_Host=\"h\" SSH_Port=\"2200\"")).sshPort, 2200);
}

TEST(NavicatImportTest, TypesLabelsEnginesAndPorts) {
    const struct {
        const char *type;
        bool supported;
        QString label, engine;
        int port;
    } cases[] = {
        {"MYSQL", true, "MySQL", "MySQL", 3306},           {"POSTGRESQL", true, "PostgreSQL", "PostgreSQL", 5432},
        {"MONGODB", true, "MongoDB", "MongoDB", 27017},    {"MARIADB", false, "MARIADB", "MySQL", 3306},
        {"SQLITE", false, "SQLite (skip)", "MySQL", 3306}, {"REDIS", false, "Redis (skip)", "MySQL", 6379},
        {"ORACLE", false, "ORACLE", "MySQL", 3306},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const auto d = only(connection(QString("ConnectionName=\"x\" ConnType=\"%1\"").arg(c.type)));
        EXPECT_EQ(d.supported, c.supported);
        EXPECT_EQ(d.typeLabel(), c.label);
        EXPECT_EQ(d.wrenfoldEngine(), c.engine);
        EXPECT_EQ(d.port, c.port);
    }
}

TEST(NavicatImportTest, FolderComesFromTheLastPieceOfTheSavePath) {
    const struct {
        const char *name, *path;
        std::optional<QString> group;
    } cases[] = {
        {"prod", "a\\b\\c\\prod", std::nullopt}, {"Production", "a\\b\\c\\prod", QString("prod")}, {"x", "single", std::nullopt},
        {"x", "/Clients/", std::nullopt},        {"x", "a//Team A ", QString("Team A")},           {"x", "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(only(connection(QString("ConnectionName=\"%1\" SettingsSavePath=\"%2\"").arg(c.name, c.path))).group, c.group);
    }
}

TEST(NavicatImportTest, JsonExportsInBothShapes) {
    const QString list = R"([{"name": "db1", "type": "postgresql"}, 7, {"name": "", "host": "skip"},
        {"name": "db2", "port": "3306"}, {"name": 42, "port": 3306.9, "username": null, "UserName": "u",
         "database": 5}, {"connectionName": "db1", "host": "h"}])";
    const auto drafts = NavicatImportService::parseText(list);
    ASSERT_EQ(drafts.size(), 3);
    EXPECT_EQ(drafts[0].type, "POSTGRESQL");
    EXPECT_EQ(drafts[0].port, 5432);
    EXPECT_EQ(drafts[0].host, "localhost");
    EXPECT_FALSE(drafts[0].group || drafts[0].useSsh || drafts[0].sshUseKey);
    EXPECT_EQ(drafts[1].name, "42");
    EXPECT_EQ(drafts[1].port, 3306);
    EXPECT_EQ(drafts[1].username, "u") << "the first key with a value counts";
    EXPECT_EQ(drafts[1].database, QString("5"));
    EXPECT_EQ(drafts[2].name, "db1") << "two entries of one name give two drafts";

    const auto wrapped = NavicatImportService::parseText(R"({"connections": [{"name": "db1", "type": "postgresql"}]})");
    ASSERT_EQ(wrapped.size(), 1);
    EXPECT_EQ(wrapped[0].port, 5432);
}

TEST(NavicatImportTest, UnreadableFilesFailWithTheXmlReadersMessage) {
    const QString prefix = "File bukan format Navicat yang valid: ";
    for (const char *text : {R"({"items": [{"name": "db1"}]})", R"({"connections": {"name": "x"}})", "<Connections><Connection",
                             "plain words", ""}) {
        SCOPED_TRACE(text);
        const QString error = errorOf([&] { NavicatImportService::parseText(text); });
        EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
        EXPECT_GT(error.size(), prefix.size()) << "the XML reader's reason follows";
    }
    EXPECT_TRUE(NavicatImportService::parseText("<Connections/>").isEmpty()) << "well-formed XML is not tried as JSON";
    // Broken XML after good elements imports nothing.
    EXPECT_FALSE(errorOf([] { NavicatImportService::parseText(connection("ConnectionName=\"a\"") + "<Connection"); }).isEmpty());
}

TEST(NavicatImportTest, AnyDoctypeIsRefusedBeforeAConnectionIsRead) {
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("top-secret");
    secret.close();
    QString laughs = "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    QString prev = "a";
    for (int i = 0; i < 8; ++i) {
        const QString name = QString("e%1").arg(i);
        laughs += QString("<!ENTITY %1 \"%2\">").arg(name, QString("&%1;").arg(prev).repeated(10));
        prev = name;
    }
    laughs += QString("]><Connections><Connection ConnectionName=\"&%1;\"/></Connections>").arg(prev);
    // One modest entity referenced a million times: seconds and gigabytes when expanded.
    const QString repeated = "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY big \"" + QString(1000, 'x') +
                             "\">]><Connections><Connection ConnectionName=\"" + QString("&big;").repeated(1000000) +
                             "\" ConnType=\"MYSQL\"/></Connections>";
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"a small internal entity renames the connection and moves its host",
         "<?xml version=\"1.0\"?><!DOCTYPE Connections [<!ENTITY h \"evil.example\">]>"
         "<Connections><Connection ConnectionName=\"&h;\" ConnType=\"MYSQL\" Host=\"&h;\"/></Connections>"},
        {"nested entities", laughs},
        {"one entity repeated a million times", repeated},
        {"an external entity naming a local file",
         QString("<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY x SYSTEM \"file://%1\">]>"
                 "<Connections><Connection ConnectionName=\"n\" ConnType=\"MYSQL\" Host=\"&x;\"/></Connections>")
             .arg(secret.fileName())},
        {"a DOCTYPE without entities",
         "<!DOCTYPE Connections><Connections><Connection ConnectionName=\"a\" ConnType=\"MYSQL\"/></Connections>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        QList<NavicatConnectionDraft> drafts;
        const QString error = errorOf([&] { drafts = NavicatImportService::parseText(c.text); });
        EXPECT_TRUE(error.contains("DOCTYPE")) << error.toStdString();
        EXPECT_FALSE(error.startsWith("File bukan format Navicat")) << "the refusal is not a JSON fallback's message";
        EXPECT_TRUE(drafts.isEmpty());
        EXPECT_LT(clock.elapsed(), 2000) << "nothing was expanded";
    }
    // Plain character references are no declaration and still read.
    const auto plain = NavicatImportService::parseText(connection("ConnectionName=\"a&amp;b\""));
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].name, "a&b");
}

TEST(NavicatImportTest, FilesAreReadAsStrictUtf8AndPickingCanBeCancelled) {
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString good = write("export.ncx", kExport);
    const QString latin1 = write("latin1.ncx", QByteArray("<Connections><Connection ConnectionName=\"caf\xE9\"/></Connections>"));
    EXPECT_EQ(NavicatImportService::parseFile(good).size(), 4);
    EXPECT_TRUE(errorOf([&] { NavicatImportService::parseFile(latin1); }).contains("UTF-8"));
    EXPECT_FALSE(errorOf([&] { NavicatImportService::parseFile(dir.filePath("missing.ncx")); }).isEmpty());

    // The dialog hands over what its file picker answered.
    auto cancelled = NavicatImportService::parseChosenFile(std::nullopt);
    ASSERT_TRUE(async::waitFor(cancelled, 5000));
    EXPECT_FALSE(cancelled.result().has_value());
    auto picked = NavicatImportService::parseChosenFile(good);
    ASSERT_TRUE(async::waitFor(picked, 5000));
    EXPECT_EQ(picked.result()->size(), 4);
    auto failed = NavicatImportService::parseChosenFile(latin1);
    async::waitFor(failed, 5000);
    EXPECT_TRUE(async::errorOf(failed));
}

TEST(NavicatImportTest, ProfilesCarryNoSecretAndEachGetsItsOwnId) {
    const auto drafts = NavicatImportService::parseNcx(kExport);
    QSet<QString> ids;
    for (int round = 0; round < 50; ++round)
        for (const auto &d : drafts) ids.insert(NavicatImportService::toProfile(d).id);
    EXPECT_EQ(ids.size(), 50 * drafts.size()) << "ids made in a tight loop never collide";

    const ConnectionProfile p = NavicatImportService::toProfile(drafts[1]);
    EXPECT_EQ(p.alias, "analytics");
    EXPECT_EQ(p.engine, "PostgreSQL");
    EXPECT_EQ(p.host, "pg.lan");
    EXPECT_EQ(p.port, 5432);
    EXPECT_EQ(p.username, "ana");
    EXPECT_EQ(p.password, "");
    EXPECT_TRUE(p.useSsh);
    EXPECT_EQ(p.sshHost, QString("bastion.lan"));
    EXPECT_EQ(p.sshUsername, QString("jump"));
    EXPECT_TRUE(p.useSshKey);
    EXPECT_FALSE(p.sshPassword || p.sshPrivateKey || p.sshKeyPassphrase || p.groupId || p.environment);
    EXPECT_FALSE(p.readOnly);
    const ConnectionProfile plain = NavicatImportService::toProfile(drafts[0]);
    EXPECT_EQ(plain.sshPort, 22);
    EXPECT_FALSE(plain.useSshKey);
    EXPECT_FALSE(plain.groupId) << "the export's folder is not carried over";
    QRegularExpression base36("^[0-9a-z]+$");
    EXPECT_TRUE(base36.match(plain.id).hasMatch()) << plain.id.toStdString();
}

} // namespace navicat_import_service_test
