// The Navicat import dialog over the connections list as a person sees it: with
// WF_SCREENSHOT_DIR set, its stages are saved there, light and dark, at two window sizes.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "presentation/screens/connections/conn_screen_fixture.h"
#include "presentation/screens/connections/connections_list_screen.h"
#include "presentation/screens/connections/navicat_import_dialog.h"

namespace navicat_import_dialog_test {

namespace {

// Sales: a MySQL over SSH and a PostgreSQL; no folder: a MongoDB, a Redis and a SQLite (neither
// importable) and a MySQL with a name too long for its tile.
const char *const kExport = R"(<Connections>
    <Connection ConnectionName="shop" ConnType="MYSQL" Host="db1.example" Port="3306" SSH="true" SSH_Host="jump" SettingsSavePath="a\b\Sales"/>
    <Connection ConnectionName="crm" ConnType="POSTGRESQL" Host="pg1.example" Port="5432" SettingsSavePath="a\b\Sales"/>
    <Connection ConnectionName="events" ConnType="MONGODB" Host="mongo1.example" Port="27017"/>
    <Connection ConnectionName="cache" ConnType="REDIS" Host="r1.example" Port="6379"/>
    <Connection ConnectionName="local" ConnType="SQLITE" Host="" Port="0"/>
    <Connection ConnectionName="reporting-warehouse-replica-in-the-second-data-centre-for-monthly-exports" ConnType="MYSQL" Host="db2.example" Port="3306"/>
</Connections>)";

class NavicatImportDialogTest : public ConnScreenTest {
protected:
    QString write(const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    NavicatImportDialog *openWith(ConnectionsListScreen *sc, const QString &path) {
        answer = path;
        sc->showNavicatImport();
        auto *d = window->findChildren<NavicatImportDialog *>().last();
        d->pickFile();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isBusy(); }, 5000));
        QTest::qWait(10);
        return d;
    }
    void closeAll() {
        for (auto *d : window->findChildren<NavicatImportDialog *>()) d->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTemporaryDir dir;
    std::optional<QString> answer;
};

} // namespace

TEST_F(NavicatImportDialogTest, StagesAsAPersonSeesThem) {
    const QString out = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return answer; });
    const QString good = write("export.ncx", kExport);
    const QString broken = write("broken.ncx", "<Connections><Connection ConnectionName=\"x\"");
    add("p1", "Billing");
    add("p2", "Inventory", "PostgreSQL");
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        for (const QSize size : {QSize(1280, 800), QSize(860, 640)}) {
            auto *sc = new ConnectionsListScreen;
            showWith(sc);
            window->resize(size);
            const QString tag = QString("-%1-%2.png").arg(size.width()).arg(dark ? "dark" : "light");
            const auto shoot = [&](const char *stage) {
                QTest::qWait(30);
                EXPECT_TRUE(window->grab().save(out + "/navicat-" + stage + tag));
            };
            sc->showNavicatImport();
            shoot("guide");
            closeAll();
            auto *d = openWith(sc, good);
            d->toggleRow(1);
            shoot("list");
            d->setTypeFilter("MYSQL");
            shoot("filtered");
            d->setTypeFilter("ALL");
            d->doImport();
            shoot("done");
            closeAll();
            openWith(sc, broken);
            shoot("error");
            closeAll();
            delete sc;
        }
    }
    AppTheme::apply(false);
}

} // namespace navicat_import_dialog_test
