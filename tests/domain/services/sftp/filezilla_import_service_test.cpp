// The FileZilla site-manager reader: folders, site fields, protocols, passwords, prefixes,
// hostile and broken files, and the SSH host a site becomes.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/models/ssh_profile.h"
#include "domain/services/sftp/filezilla_import_service.h"
#include "support/qt_printers.h"

namespace filezilla_import_service_test {

namespace {

// One site: the fields given as element name → text, in that order.
QString site(const QList<QPair<QString, QString>> &fields, const QString &prefix = QString()) {
    QString out = "<" + prefix + "Server>";
    for (const auto &[name, value] : fields) out += "<" + prefix + name + ">" + value + "</" + prefix + name + ">";
    return out + "</" + prefix + "Server>";
}
QString sftp(const QString &name, const QString &host = "h.example") {
    return site({{"Host", host}, {"Port", "22"}, {"Protocol", "1"}, {"Name", name}});
}
QString doc(const QString &servers) { return "<?xml version=\"1.0\"?>\n<FileZilla3><Servers>" + servers + "</Servers></FileZilla3>"; }

// name [folder] PROTOCOL host:port user/password key=file
QString summary(const FileZillaServerDraft &d) {
    QString s = d.name;
    if (d.folder) s += " [" + *d.folder + "]";
    s += " " + d.protocol + " " + d.host + ":" + QString::number(d.port);
    if (!d.user.isEmpty() || !d.password.isEmpty()) s += " " + d.user + "/" + d.password;
    if (d.useKey) s += " key=" + d.keyFile.value_or("-");
    if (d.importable != (d.protocol == "SFTP") || d.selected != d.importable) s += " <bad flags>";
    return s;
}

QStringList parsed(const QString &text) {
    QStringList out;
    for (const auto &d : FileZillaImportService::parseXml(text)) out << summary(d);
    return out;
}

// The text form of the failure, or "<ok>".
QString failureOf(const QString &text) {
    try {
        (void)FileZillaImportService::parseXml(text);
        return "<ok>";
    } catch (const AppException &e) {
        return e.toString();
    }
}

TEST(FileZillaReader, ReadsSitesFoldersAndFields) {
    const struct {
        const char *label;
        QString text;
        QStringList expected;
    } cases[] = {
        {"folders of one name at two depths keep their own names, paths are not joined",
         doc("<Folder expanded=\"1\">Prod\n" + sftp("A") + "<Folder>Prod" + sftp("B") + "</Folder><Folder> Web \n" + sftp("C") +
             "</Folder></Folder>"),
         {"A [Prod] SFTP h.example:22", "B [Prod] SFTP h.example:22", "C [Web] SFTP h.example:22"}},
        {"a blank folder takes the outer name, or (Grup) at the top",
         doc("<Folder>  \n\t" + sftp("D") + "<Folder>\n" + sftp("E") + "</Folder></Folder><Folder>Outer<Folder> </Folder><Folder>" +
             sftp("F") + "</Folder></Folder>"),
         {"D [(Grup)] SFTP h.example:22", "E [(Grup)] SFTP h.example:22", "F [Outer] SFTP h.example:22"}},
        {"the folder name is the first non-blank line of its own text",
         doc("<Folder>\n  \n  Team A  \n  second line" + sftp("G") + "</Folder>"), {"G [Team A] SFTP h.example:22"}},
        {"sites directly in Servers, every protocol code",
         doc(site({{"Name", "p0"}, {"Host", "h"}, {"Protocol", "0"}}) + site({{"Name", "p1"}, {"Host", "h"}, {"Protocol", "1"}}) +
             site({{"Name", "p2"}, {"Host", "h"}, {"Protocol", "2"}}) + site({{"Name", "p3"}, {"Host", "h"}, {"Protocol", "3"}}) +
             site({{"Name", "p4"}, {"Host", "h"}, {"Protocol", "4"}}) + site({{"Name", "p5"}, {"Host", "h"}, {"Protocol", "5"}}) +
             site({{"Name", "none"}, {"Host", "h"}}) + site({{"Name", "word"}, {"Host", "h"}, {"Protocol", "sftp"}})),
         {"p0 FTP h:22", "p1 SFTP h:22", "p2 FTP h:22", "p3 FTPS h:22", "p4 FTP_TLS h:22", "p5 FTP h:22", "none FTP h:22",
          "word FTP h:22"}},
        {"ports: missing, not a number, padded",
         doc(site({{"Name", "a"}, {"Host", "h"}}) + site({{"Name", "b"}, {"Host", "h"}, {"Port", "ssh"}}) +
             site({{"Name", "c"}, {"Host", "h"}, {"Port", " 2222 "}})),
         {"a FTP h:22", "b FTP h:22", "c FTP h:2222"}},
        {"log-on type 5 with and without a key file; the password is still read",
         doc(site({{"Name", "k"}, {"Host", "h"}, {"Protocol", "1"}, {"User", "me"}, {"Pass", "c2VjcmV0"}, {"Logontype", "5"},
                   {"Keyfile", "/home/me/.ssh/id"}}) +
             site({{"Name", "k2"}, {"Host", "h"}, {"Protocol", "1"}, {"Logontype", "5"}, {"Keyfile", "  "}}) +
             site({{"Name", "k3"}, {"Host", "h"}, {"Protocol", "1"}, {"Logontype", "x"}, {"Keyfile", "/ignored"}})),
         {"k SFTP h:22 me/secret key=/home/me/.ssh/id", "k2 SFTP h:22 key=-", "k3 SFTP h:22"}},
        {"passwords: base64 of UTF-8, else taken unchanged",
         doc("<Server><Name>b64</Name><Host>h</Host><Pass encoding=\"base64\">cGFzcw==</Pass></Server>" +
             site({{"Name", "utf8"}, {"Host", "h"}, {"Pass", "w6nDqA=="}}) + site({{"Name", "bad"}, {"Host", "h"}, {"Pass", "not*base64"}}) +
             site({{"Name", "bytes"}, {"Host", "h"}, {"Pass", "//4="}}) + site({{"Name", "plain"}, {"Host", "h"}, {"Pass", "pässwort"}})),
         {"b64 FTP h:22 /pass", "utf8 FTP h:22 /éè", "bad FTP h:22 /not*base64", "bytes FTP h:22 ///4=", "plain FTP h:22 /pässwort"}},
        {"a site without name or host is skipped",
         doc(site({{"Name", ""}, {"Host", "h"}}) + site({{"Name", "  "}, {"Host", "h"}}) + site({{"Name", "n"}}) + sftp("ok")),
         {"ok SFTP h.example:22"}},
        {"the first child of each name; other elements and what they hold are ignored",
         doc("<Server><Host>first</Host><Host>second</Host><Name>N<b>x</b></Name><Comments><Name>no</Name></Comments></Server>"
             "<Other>" + sftp("hidden") + "</Other><Folder>F<Other>" + sftp("hidden too") + "</Other></Folder>"),
         {"Nx FTP first:22"}},
        {"a namespace prefix, declared or not",
         "<fz:FileZilla3 xmlns:fz=\"urn:fz\"><fz:Servers><fz:Folder>Team" +
             site({{"Name", "ns"}, {"Host", "h"}, {"Protocol", "1"}}, "fz:") + "</fz:Folder></fz:Servers></fz:FileZilla3>",
         {"ns [Team] SFTP h:22"}},
        {"an undeclared prefix", "<x:Servers>" + site({{"Name", "u"}, {"Host", "h"}}, "x:") + "</x:Servers>", {"u FTP h:22"}},
        {"the first Servers anywhere is the root",
         "<Root><Meta><Servers>" + sftp("first") + "</Servers></Meta><Servers>" + sftp("second") + "</Servers></Root>",
         {"first SFTP h.example:22"}},
        {"an empty Servers", doc(""), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(parsed(c.text), c.expected);
    }
}

TEST(FileZillaReader, RefusesBrokenAndHostileDocuments) {
    const QString bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                         "<FileZilla3><Servers>" +
                         site({{"Name", "&d;"}, {"Host", "h"}, {"Protocol", "1"}}) + "</Servers></FileZilla3>";
    const QString external = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                             "<FileZilla3><Servers>" +
                             site({{"Name", "&e;"}, {"Host", "h"}}) + "</Servers></FileZilla3>";
    QString deep = "<FileZilla3><Servers>";
    for (int i = 0; i < FileZillaImportService::kMaxFolderDepth + 5; ++i) deep += "<Folder>f";
    deep += sftp("deep");
    for (int i = 0; i < FileZillaImportService::kMaxFolderDepth + 5; ++i) deep += "</Folder>";
    deep += "</Servers></FileZilla3>";
    const struct {
        const char *label;
        QString text;
        QString expected; // a regular expression over the failure's text form
    } cases[] = {
        {"no Servers", "<FileZilla3><Settings/></FileZilla3>",
         QRegularExpression::escape("FormatException: Bukan format FileZilla yang valid (tidak ada <Servers>)")},
        {"not XML", "hello, world", "^Exception: .*baris 1"},
        {"cut off", "<FileZilla3><Servers>" + sftp("a").left(20), "^Exception: .*baris"},
        {"an entity bomb", bomb, "^Exception: .*DOCTYPE"},
        {"an external entity", external, "^Exception: .*DOCTYPE"},
        {"folders nested without end", deep, "^Exception: Folder bertingkat"},
        {"an error after the sites", doc(sftp("a")) + "<trailing>", "^Exception: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString failure = failureOf(c.text);
        EXPECT_TRUE(QRegularExpression(c.expected).match(failure).hasMatch()) << failure.toStdString();
    }
}

TEST(FileZillaReader, ReadsPickedFilesWithinTheLimits) {
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    auto pick = [](const std::optional<QString> &path) {
        auto f = FileZillaImportService::pickAndParse(async::ready(path));
        EXPECT_TRUE(async::waitFor(f, 10000));
        return f;
    };
    EXPECT_EQ(pick(std::nullopt).result(), std::nullopt) << "a cancelled dialog reads nothing";
    auto ok = pick(write("sites.xml", doc(sftp("A")).toUtf8()));
    ASSERT_TRUE(ok.result());
    EXPECT_EQ(ok.result()->size(), 1);

    const struct {
        const char *label;
        QByteArray bytes;
        const char *expected;
    } refused[] = {
        {"larger than the limit", QByteArray(FileZillaImportService::kMaxFileBytes + 1, ' '), "terlalu besar"},
        {"not UTF-8", "<Servers><Server><Name>\xff\xfe</Name></Server></Servers>", "UTF-8"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.label);
        auto f = pick(write("bad.xml", c.bytes));
        const auto e = async::errorOf(f);
        ASSERT_TRUE(e);
        EXPECT_TRUE(displayMessage(e).contains(c.expected)) << displayMessage(e).toStdString();
    }
    EXPECT_TRUE(async::errorOf(pick(dir.filePath("missing.xml")))) << "an unreadable file fails";
}

TEST(FileZillaReader, ASiteBecomesAnSshHost) {
    FileZillaServerDraft pw;
    pw.name = "Web";
    pw.host = "web.example";
    pw.port = 2200;
    pw.user = "deploy";
    pw.password = "s3cret";
    FileZillaServerDraft key = pw;
    key.useKey = true;
    key.keyFile = "/home/me/.ssh/id_ed25519";
    FileZillaServerDraft keyWithoutFile = key;
    keyWithoutFile.keyFile.reset();
    const struct {
        const char *label;
        FileZillaServerDraft draft;
        std::optional<QString> group;
        QString password, privateKey;
    } cases[] = {
        {"password", pw, std::nullopt, "s3cret", ""},
        {"key file: the password is dropped", key, QString("g1"), "", "/home/me/.ssh/id_ed25519"},
        {"key without a file", keyWithoutFile, QString("g1"), "", ""},
    };
    QStringList ids;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const SshProfile p = FileZillaImportService::toProfile(c.draft, c.group);
        EXPECT_EQ(p.alias, "Web");
        EXPECT_EQ(p.host, "web.example");
        EXPECT_EQ(p.port, 2200);
        EXPECT_EQ(p.username, "deploy");
        EXPECT_EQ(p.password, c.password);
        EXPECT_EQ(p.useKey, c.draft.useKey);
        EXPECT_EQ(p.privateKey, c.privateKey);
        EXPECT_EQ(p.passphrase, "");
        EXPECT_EQ(p.groupId, c.group);
        EXPECT_EQ(p.sortOrder, 0);
        EXPECT_EQ(p.usageCount, 0);
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$").match(p.id).hasMatch())
            << p.id.toStdString();
        ids << p.id;
    }
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 3);
}

} // namespace

} // namespace filezilla_import_service_test
