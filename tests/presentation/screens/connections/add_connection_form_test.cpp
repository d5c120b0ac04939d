#include <gtest/gtest.h>

#include <functional>

#include "domain/models/ssh_profile.h"
#include "presentation/screens/connections/add_connection_form.h"
#include "support/qt_printers.h"

namespace add_connection_form_test {

namespace {
ConnectionFormState engine(const QString &name) {
    ConnectionFormState s;
    ConnForm::changeEngine(s, name);
    return s;
}
} // namespace

TEST(ConnFormTest, AnUntouchedNewFormBuildsTheDefaults) {
    const ConnectionFormState s;
    const ConnectionProfile p = ConnForm::buildProfile(s, std::nullopt);
    EXPECT_EQ(p.alias, "Untitled");
    EXPECT_EQ(p.engine, "MySQL");
    EXPECT_EQ(p.host, "");
    EXPECT_EQ(p.port, 3306);
    EXPECT_EQ(p.username, "");
    EXPECT_EQ(p.password, "");
    EXPECT_FALSE(p.dbName || p.groupId || p.environment || p.sshPassword || p.sshKeyPassphrase);
    EXPECT_FALSE(p.useSsh);
    EXPECT_EQ(p.sshPort, 22);
    EXPECT_TRUE(p.useSshKey);
    EXPECT_EQ(p.sshPrivateKey, QString(""));
    EXPECT_EQ(p.usageCount, 0);
    EXPECT_FALSE(p.restBaseUrl || p.restAuthType);
    EXPECT_NE(ConnForm::buildProfile(s, std::nullopt).id, p.id) << "a new form draws a fresh id every time";
}

TEST(ConnFormTest, EveryEngineBuildsItsProfile) {
    const struct {
        const char *engine;
        void (*fill)(ConnectionFormState &);
        QString host;
        int port;
        QString user;
        std::optional<QString> db;
        bool useSsh;
    } cases[] = {
        {"MySQL",
         [](ConnectionFormState &s) {
             s.host = "127.0.0.1";
             s.username = "root";
             s.password = "pw";
         },
         "127.0.0.1", 3306, "root", std::nullopt, false},
        {"PostgreSQL",
         [](ConnectionFormState &s) {
             s.host = "pg";
             s.database = "postgres";
         },
         "pg", 5432, "", QString("postgres"), false},
        {"MongoDB",
         [](ConnectionFormState &s) {
             s.host = "m";
             s.database = "mydb";
         },
         "m", 27017, "", QString("mydb"), false},
        {"Redis",
         [](ConnectionFormState &s) {
             s.host = "r";
             s.database = "2";
         },
         "r", 6379, "", QString("2"), false},
        {"SQLite", [](ConnectionFormState &s) { s.host = "/data/app.db"; }, "/data/app.db", 3306, "", std::nullopt, false},
        {"MSSQL",
         [](ConnectionFormState &s) {
             s.host = "sql";
             s.username = "sa";
         },
         "sql", 1433, "sa", std::nullopt, false},
        {"Firestore",
         [](ConnectionFormState &s) {
             s.host = "my-project";
             s.password = "AIzaKEY";
         },
         "my-project", 3306, "", QString("(default)"), false},
        {"CockroachDB", [](ConnectionFormState &s) { s.host = "c"; }, "c", 26257, "", std::nullopt, false},
        {"Supabase", [](ConnectionFormState &s) { s.host = "db.x.supabase.co"; }, "db.x.supabase.co", 5432, "postgres",
         std::nullopt, false},
        {"SSH Only",
         [](ConnectionFormState &s) {
             s.sshHost = "box";
             s.sshUser = "ops";
         },
         "box", 22, "ops", std::nullopt, true},
        {"REST API", [](ConnectionFormState &s) { s.port = "8080"; }, "rest-api", 443, "", std::nullopt, false},
        {"FTP",
         [](ConnectionFormState &s) {
             s.host = "ftp.lan";
             s.username = "anonymous";
         },
         "ftp.lan", 21, "anonymous", std::nullopt, false},
        {"SFTP",
         [](ConnectionFormState &s) {
             s.host = "files";
             s.username = "u";
         },
         "files", 22, "u", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.engine);
        ConnectionFormState s = engine(c.engine);
        c.fill(s);
        const ConnectionProfile p = ConnForm::buildProfile(s, std::nullopt);
        EXPECT_EQ(p.engine, c.engine);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.username, c.user);
        EXPECT_EQ(p.dbName, c.db);
        EXPECT_EQ(p.useSsh, c.useSsh);
        EXPECT_EQ(p.restAuthType.has_value(), QString(c.engine) == "REST API");
    }
}

TEST(ConnFormTest, EngineTapsRewriteThePortAndApplyTheirSideEffects) {
    ConnectionFormState s;
    s.host = "h";
    s.username = "u";
    s.password = "p";
    s.port = "9999";
    ConnForm::changeEngine(s, "SQLite");
    EXPECT_EQ(s.port, "");
    EXPECT_TRUE(s.host.isEmpty() && s.username.isEmpty() && s.password.isEmpty());
    s.host = "again";
    ConnForm::changeEngine(s, "SQLite");
    EXPECT_TRUE(s.host.isEmpty()) << "tapping the selected tile empties again";
    ConnForm::changeEngine(s, "SSH Only");
    ConnForm::changeEngine(s, "MySQL");
    EXPECT_TRUE(s.useSsh) << "no other engine switches the tunnel off";
    EXPECT_EQ(s.port, "3306");
    s.restAuthType = "Basic";
    ConnForm::changeEngine(s, "REST API");
    EXPECT_EQ(s.restAuthType, "Bearer");
    ConnForm::changeEngine(s, "MariaDB");
    EXPECT_EQ(s.engine, "MariaDB");
    EXPECT_EQ(s.port, "3306");
    EXPECT_FALSE(ConnForm::tileOf("MariaDB"));
    EXPECT_EQ(ConnForm::buildProfile(s, std::nullopt).engine, "MariaDB");
}

TEST(ConnFormTest, TextsAreStoredAsTypedWithTheirFallbacks) {
    ConnectionFormState s;
    s.alias = "  Prod DB  ";
    s.port = "33o6";
    s.sshPort = "";
    const ConnectionProfile p = ConnForm::buildProfile(s, std::nullopt);
    EXPECT_EQ(p.alias, "  Prod DB  ");
    EXPECT_EQ(p.port, 3306);
    EXPECT_EQ(p.sshPort, 22);

    ConnectionFormState only = engine("SSH Only");
    EXPECT_EQ(ConnForm::buildProfile(only, std::nullopt).host, "localhost");
}

TEST(ConnFormTest, SshSectionStoresKeyOrPasswordByTheSelectedTab) {
    ConnectionFormState s;
    s.useSsh = true;
    s.sshHost = "jump.lan";
    s.sshUser = "ubuntu";
    s.useSshKey = false;
    s.sshKeyOrPassword = "typed";
    s.sshPassphrase = "phrase";
    ConnectionProfile pw = ConnForm::buildProfile(s, std::nullopt);
    EXPECT_EQ(pw.sshPassword, QString("typed"));
    EXPECT_FALSE(pw.sshPrivateKey || pw.sshKeyPassphrase);
    EXPECT_FALSE(pw.useSshKey);

    s.useSshKey = true;
    ConnectionProfile key = ConnForm::buildProfile(s, std::nullopt);
    EXPECT_EQ(key.sshPrivateKey, QString("typed"));
    EXPECT_EQ(key.sshKeyPassphrase, QString("phrase"));
    EXPECT_FALSE(key.sshPassword);
    EXPECT_EQ(key.sshHost, QString("jump.lan"));
    EXPECT_EQ(key.sshUsername, QString("ubuntu"));

    // Hidden fields still reach the profile, with the tunnel off.
    s.useSsh = false;
    EXPECT_EQ(ConnForm::buildProfile(s, std::nullopt).sshHost, QString("jump.lan"));

    ConnectionFormState sshOnly = engine("SSH Only");
    sshOnly.sshHost = "box";
    sshOnly.sshPort = "2222";
    sshOnly.sshUser = "ops";
    sshOnly.useSshKey = false;
    sshOnly.sshKeyOrPassword = "secret";
    const ConnectionProfile box = ConnForm::buildProfile(sshOnly, std::nullopt);
    EXPECT_EQ(box.port, 2222);
    EXPECT_EQ(box.username, "ops");
    EXPECT_EQ(box.password, "secret");
    EXPECT_EQ(box.sshPassword, QString("secret"));
}

TEST(ConnFormTest, RestSectionTrimsTypedTextsAndStoresTheTokenWhateverTheType) {
    ConnectionFormState s = engine("REST API");
    s.restBaseUrl = "   ";
    s.restAuthType = "None";
    s.restToken = " tok ";
    s.restHeaders = " {\"X-Tenant-ID\": \"a\"} ";
    const ConnectionProfile p = ConnForm::buildProfile(s, std::nullopt);
    EXPECT_EQ(p.restBaseUrl, QString(""));
    EXPECT_EQ(p.host, "   ");
    EXPECT_EQ(p.restAuthType, QString("None"));
    EXPECT_EQ(p.restAuthToken, QString("tok"));
    EXPECT_EQ(p.restCustomHeaders, QString("{\"X-Tenant-ID\": \"a\"}"));
    s.restToken.clear();
    s.restBaseUrl = "https://api.example.com/v1";
    const ConnectionProfile q = ConnForm::buildProfile(s, std::nullopt);
    EXPECT_FALSE(q.restAuthToken);
    EXPECT_EQ(q.host, "https://api.example.com/v1");

    ConnectionFormState other = s;
    ConnForm::changeEngine(other, "MySQL");
    EXPECT_FALSE(ConnForm::buildProfile(other, std::nullopt).restBaseUrl) << "only REST API stores the REST fields";
}

TEST(ConnFormTest, EditingKeepsIdentityAndTheFieldsTheFormDoesNotShow) {
    ConnectionProfile stored("p-1", "Shop", "PostgreSQL", "db", 5432, "u", "pw");
    stored.usageCount = 12;
    stored.sortOrder = 4;
    stored.readOnly = true;
    stored.sshGroupId = "ssh-g";
    stored.orgId = "org";
    stored.orgName = "Acme";
    stored.orgGroupName = "Ops";
    stored.teamResourceId = "r1";
    stored.accessLevel = "read_only";
    stored.groupId = "";
    stored.useSshKey = false;
    stored.sshPassword = "tunnel-pw";
    stored.restAuthType = "Basic";
    const ConnectionFormState s = ConnForm::stateFrom(stored);
    EXPECT_EQ(s.sshKeyOrPassword, "tunnel-pw");
    EXPECT_EQ(s.port, "5432");
    const ConnectionProfile p = ConnForm::buildProfile(s, stored);
    EXPECT_EQ(p.id, "p-1");
    EXPECT_EQ(p.usageCount, 12);
    EXPECT_EQ(p.sortOrder, 4);
    EXPECT_TRUE(p.readOnly);
    EXPECT_EQ(p.sshGroupId, QString("ssh-g"));
    EXPECT_EQ(p.orgId, QString("org"));
    EXPECT_EQ(p.orgName, QString("Acme"));
    EXPECT_EQ(p.orgGroupName, QString("Ops"));
    EXPECT_EQ(p.teamResourceId, QString("r1"));
    EXPECT_EQ(p.accessLevel, QString("read_only"));
    EXPECT_EQ(p.groupId, QString("")) << "a stored empty group id stays as it is";
    EXPECT_EQ(p.sshPassword, QString("tunnel-pw"));
}

TEST(ConnFormTest, PickedFilesFoldersKeysAndSavedHostsFillTheState) {
    const struct {
        const char *path;
        QString alias, database, wantAlias, wantDb;
    } files[] = {
        {"/data/app.sqlite3", "", "", "app", "app.sqlite3"},
        {"/data/data.DB", "", "", "data.DB", "data.DB"},
        {"/data/x.db", "Mine", "", "Mine", "x.db"},
        {"/data/x.db", "Mine", "keep", "Mine", "keep"},
    };
    for (const auto &c : files) {
        SCOPED_TRACE(c.path);
        ConnectionFormState s;
        s.alias = c.alias;
        s.database = c.database;
        ConnForm::applySqliteFile(s, c.path);
        EXPECT_EQ(s.host, c.path);
        EXPECT_EQ(s.alias, c.wantAlias);
        EXPECT_EQ(s.database, c.wantDb);
    }
    ConnectionFormState folder;
    ConnForm::applySqliteFolder(folder, "/home/me/dbs");
    EXPECT_EQ(folder.host, "/home/me/dbs");
    EXPECT_EQ(folder.alias, "dbs");
    EXPECT_EQ(folder.database, "");

    ConnectionFormState key;
    key.useSshKey = false;
    key.sshPassphrase = "kept";
    ConnForm::applyKeyFile(key, "\n\n-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n-----END OPENSSH PRIVATE KEY-----\n\n");
    EXPECT_TRUE(key.useSshKey);
    EXPECT_TRUE(key.sshKeyOrPassword.startsWith("-----BEGIN"));
    EXPECT_TRUE(key.sshKeyOrPassword.endsWith("KEY-----"));
    EXPECT_EQ(key.sshPassphrase, "kept");

    SshProfile pwHost;
    pwHost.host = "10.1.1.1";
    pwHost.port = 2200;
    pwHost.username = "deploy";
    pwHost.password = "pw";
    pwHost.privateKey = "/unused";
    SshProfile keyHost = pwHost;
    keyHost.useKey = true;
    keyHost.privateKey = "~/.ssh/id_ed25519";
    keyHost.passphrase = "not-copied";
    ConnectionFormState s;
    s.alias = "mine";
    s.sshPassphrase = "stay";
    ConnForm::applySshProfile(s, pwHost);
    EXPECT_TRUE(s.useSsh);
    EXPECT_FALSE(s.useSshKey);
    EXPECT_EQ(s.sshKeyOrPassword, "pw");
    EXPECT_EQ(s.sshPort, "2200");
    ConnForm::applySshProfile(s, keyHost);
    EXPECT_TRUE(s.useSshKey);
    EXPECT_EQ(s.sshKeyOrPassword, "~/.ssh/id_ed25519");
    EXPECT_EQ(s.sshPassphrase, "stay");
    EXPECT_EQ(s.alias, "mine");
}

TEST(ConnFormTest, SectionsShownPerEngine) {
    EXPECT_FALSE(ConnForm::showsSshSection("REST API"));
    EXPECT_FALSE(ConnForm::showsSshSection("FTP"));
    for (const char *e : {"SFTP", "SQLite", "Firestore", "SSH Only", "MySQL"}) EXPECT_TRUE(ConnForm::showsSshSection(e)) << e;
    for (const char *e : {"SSH Only", "REST API", "FTP", "SFTP"}) EXPECT_FALSE(ConnForm::showsDatabaseSection(e)) << e;
    EXPECT_EQ(ConnForm::databaseSectionTitle("SQLite"), "DATABASE FILE");
    EXPECT_EQ(ConnForm::databaseSectionTitle("MariaDB"), "DATABASE CONFIG");
    EXPECT_EQ(ConnForm::engineTiles().size(), 13);
}

TEST(ConnFormTest, PortsOutsideTheTcpRangeAreRefusedWhereTheEngineShowsThem) {
    struct Case {
        const char *engine;
        const char *port;
        bool useSsh;
        const char *sshPort;
        bool refused;
    } cases[] = {
        {"MySQL", "3306", false, "22", false},     {"MySQL", "", false, "22", false},
        {"MySQL", "70000", false, "22", true},     {"MySQL", "0", false, "22", true},
        {"MySQL", "33o6", false, "22", true},      {"MySQL", " 5432 ", false, "22", false},
        {"MySQL", "3306", true, "65536", true},    {"MySQL", "3306", false, "65536", false},
        {"SQLite", "abc", false, "22", false},     {"REST API", "abc", false, "22", false},
        {"SSH Only", "abc", false, "99999", true}, {"FTP", "99999", true, "x", true},
        {"FTP", "21", true, "x", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + c.port + " ssh " + c.sshPort);
        ConnectionFormState s = engine(c.engine);
        s.port = c.port;
        s.useSsh = c.useSsh;
        s.sshPort = c.sshPort;
        EXPECT_EQ(ConnForm::portProblem(s).has_value(), c.refused);
    }
}

// Work is what was typed or chosen; revealing a secret is not, nor a tile tap on a blank form,
// but on a saved connection another engine is an edit.
TEST(ConnFormTest, OnlyTypedTextOrAChoiceMadeIsWork) {
    ConnectionProfile saved("c1", "Shop", "PostgreSQL", "db.lan", 5432, "app", "pw");
    const ConnectionFormState blank, edited = ConnForm::stateFrom(saved);
    struct Case {
        const char *name;
        const ConnectionFormState &opened;
        std::function<void(ConnectionFormState &)> change;
        bool work;
    };
    const Case cases[] = {
        {"untouched", blank, [](ConnectionFormState &) {}, false},
        {"a tile tapped", blank, [](ConnectionFormState &s) { ConnForm::changeEngine(s, "PostgreSQL"); }, false},
        {"tiles tapped back and forth", blank,
         [](ConnectionFormState &s) {
             ConnForm::changeEngine(s, "SQLite");
             ConnForm::changeEngine(s, "Redis");
         },
         false},
        {"the password revealed", blank, [](ConnectionFormState &s) { s.showPassword = true; }, false},
        {"an alias typed", blank, [](ConnectionFormState &s) { s.alias = "Shop"; }, true},
        {"a tile tapped, then a host typed", blank,
         [](ConnectionFormState &s) {
             ConnForm::changeEngine(s, "PostgreSQL");
             s.host = "db.lan";
         },
         true},
        {"another port typed", blank, [](ConnectionFormState &s) { s.port = "3307"; }, true},
        {"an environment chosen", blank, [](ConnectionFormState &s) { s.environment = "Production"; }, true},
        {"a saved one untouched", edited, [](ConnectionFormState &) {}, false},
        {"a saved one's key revealed", edited, [](ConnectionFormState &s) { s.showSshKey = true; }, false},
        {"a saved one's engine changed", edited, [](ConnectionFormState &s) { ConnForm::changeEngine(s, "MySQL"); }, true},
        {"a saved one's password changed", edited, [](ConnectionFormState &s) { s.password = "new"; }, true},
    };
    for (const Case &c : cases) {
        ConnectionFormState now = c.opened;
        c.change(now);
        EXPECT_EQ(ConnForm::holdsWork(now, c.opened), c.work) << c.name;
    }
}

} // namespace add_connection_form_test
