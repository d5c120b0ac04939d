// The REST client's exchange in a window, against the real store: the Postman import dialog and
// the import itself, import by URL and sharing against a loopback paste service, the exports
// through the file picker's test answer, and the API docs format dialog.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/api_workspace/collection_share_service.h"
#include "domain/services/api_workspace/rest_api_doc_service.h"
#include "domain/services/api_workspace/saved_response_storage.h"
#include "domain/services/rest_client/postman_collection.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_api_doc_format_dialog.h"
#include "presentation/screens/rest_client/rest_client_screen.h"
#include "presentation/screens/rest_client/rest_collection_exchange.h"
#include "presentation/screens/rest_client/rest_import_by_url_dialog.h"
#include "presentation/screens/api_mock_server/api_mock_server_screen.h"
#include "presentation/screens/rest_client/rest_postman_import_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/route_stack.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"

namespace rest_exchange_test {

using testawait::await;

namespace {

template <typename T> T *shownOne(const QString &objectName = QString()) {
    T *found = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible() && (objectName.isEmpty() || t->objectName() == objectName)) found = t;
    return found;
}

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

QStringList chipTexts(QWidget *dialog) {
    QStringList out;
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->objectName().startsWith("restPmChip_") && b->isVisible()) out << b->text();
    return out;
}

QStringList badgeTexts(QWidget *dialog) {
    QStringList out;
    for (QLabel *l : dialog->findChildren<QLabel *>("restPmBodyBadge"))
        if (l->isVisible()) out << l->text();
    return out;
}

const char *kThreeRequests = R"({"info":{"name":"Shop"},"item":[
  {"name":"list","request":{"method":"GET","url":"https://a/x","body":{"mode":"raw","raw":"hello world!"}}},
  {"name":"create","request":{"method":"POST","url":{"raw":"https://a/x"}}},
  {"name":"again","request":{"method":"get","body":"not an object"}}]})";

class RestExchangeTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        testenv::AppStoresTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        Preferences::instance().setString(RestClientScreen::kSampleHostPreference, "sample.invalid");
        Preferences::instance().setBool("tutorial_rest_done_v1", true);
        await(store().load());
        screen = std::make_unique<RestClientScreen>();
        screen->resize(1100, 760);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        settle();
    }
    void TearDown() override {
        FilePicker::setRequestAnswerForTesting({});
        UrlLauncher::setOpenerForTesting({});
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != screen.get()) w->close();
        screen.reset();
        testenv::AppStoresTest::TearDown();
    }
    ApiWorkspaceProvider &store() { return stores<ApiWorkspaceProvider>(); }
    QString writeFile(const QString &name, const QByteArray &content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    RestPostmanImportDialog *openImport(const std::optional<QString> &path = std::nullopt) {
        screen->showImportPostmanDialog(path);
        settle();
        auto *d = shownOne<RestPostmanImportDialog>();
        if (d && path) {
            EXPECT_TRUE(QTest::qWaitFor([d] { return !d->isBusy() && (d->drafts() || !d->errorText().isEmpty()); }, 5000));
        }
        return d;
    }
    bool waitMessage(const QString &part, int ms = 5000) {
        return QTest::qWaitFor([&] { return FloatingMessage::current(screen.get()).contains(part); }, ms);
    }
    // The save dialog answers with a path in the test folder and remembers what it was asked.
    void answerSaves(const QString &fileName) {
        FilePicker::setRequestAnswerForTesting([this, fileName](const FilePicker::Request &r) -> std::optional<QStringList> {
            asked << r;
            if (fileName.isEmpty()) return std::nullopt;
            return QStringList{dir.filePath(fileName)};
        });
    }
    QByteArray readBack(const QString &fileName) {
        QFile f(dir.filePath(fileName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    ApiRequest saveRequest(const QString &collection, const QString &name, std::optional<QString> folder = {},
                           const QString &headers = "{}", const QString &body = "") {
        ApiWorkspaceProvider::SaveRequestArgs a;
        a.collectionId = collection;
        a.name = name;
        a.method = "GET";
        a.url = "https://api.test/" + name;
        a.headers = headers;
        a.body = body;
        a.folderId = folder;
        return await(store().saveRequest(a));
    }
    int collectionCount() { return int(store().collections().size()); }

    QTemporaryDir dir;
    std::unique_ptr<RestClientScreen> screen;
    QList<FilePicker::Request> asked;
};

} // namespace

// ---- the Postman import dialog ----

TEST_F(RestExchangeTest, ChipsFilterAndSelectionDriveTheImportButton) {
    auto *d = openImport(writeFile("shop.json", kThreeRequests));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->drafts());
    EXPECT_EQ(chipTexts(d), QStringList({"All (3)", "GET (2)", "POST (1)"}));
    EXPECT_EQ(badgeTexts(d), QStringList({"raw • 12 chars"})) << "no badge for an empty body";
    EXPECT_EQ(d->mainButton()->text(), "Import 3 Request");

    d->selectAll(false);
    EXPECT_EQ(d->mainButton()->text(), "Import 0 Request");
    EXPECT_FALSE(d->mainButton()->isEnabled());
    d->setMethodFilter("POST");
    EXPECT_EQ(d->filtered(), QList<int>({1}));
    QTest::mouseClick(d->findChild<QPushButton *>("restPmAll"), Qt::LeftButton);
    EXPECT_EQ(d->selectedCount(), 3) << "All selects the hidden GETs too";
    EXPECT_EQ(d->findChild<QLabel *>("restPmCount")->text(), "3 of 3 requests selected");

    // One method only: no chips.
    d->close();
    settle();
    auto *single = openImport(writeFile("one.json", R"({"item":[{"request":{"url":"a"}},{"request":{"url":"b"}}]})"));
    EXPECT_TRUE(chipTexts(single).isEmpty());
}

TEST_F(RestExchangeTest, DropsPickTheJsonFileAndRefuseOthers) {
    auto *d = openImport();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->findChild<QWidget *>("restPmHelp"), nullptr);
    const QString json = writeFile("LIST.JSON", kThreeRequests);
    d->dropFiles({dir.filePath("picture.PNG"), json});
    ASSERT_TRUE(QTest::qWaitFor([d] { return d->drafts().has_value(); }, 5000));
    EXPECT_EQ(d->drafts()->size(), 3);

    d->dropFiles({dir.filePath("notes.txt")});
    EXPECT_EQ(d->errorText(), tr_("rest_drop_only_json"));
    EXPECT_EQ(d->drafts()->size(), 3) << "the earlier list stays";
    EXPECT_EQ(collectionCount(), 0);
}

TEST_F(RestExchangeTest, BadFilesShowTheirMessageAndAddNothing) {
    const struct {
        const char *content;
        QString expected;
    } cases[] = {
        {"{ not json", tr_("rest_read_file_failed") + ": "},
        {R"({"info":{}})", tr_("rest_not_valid_postman_v2")},
        {R"({"item":[{"name":"F","item":[]}]})", tr_("rest_no_requests_in_collection")},
        {R"({"item":[{"request":"https://text"}]})", tr_("rest_read_file_failed") + ": "},
    };
    int n = 0;
    for (const auto &c : cases) {
        auto *d = openImport(writeFile(QString("bad%1.json").arg(n++), c.content));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->errorText().startsWith(c.expected)) << c.content << " gave " << d->errorText().toStdString();
        EXPECT_FALSE(d->drafts());
        EXPECT_NE(d->findChild<QPushButton *>("restPmChooseAnother"), nullptr);
        d->close();
        settle();
    }
    EXPECT_EQ(collectionCount(), 0);
}

TEST_F(RestExchangeTest, ARequestWithALineBreakInAHeaderIsMarkedInTheImport) {
    auto *d = openImport(writeFile("inject.json", R"({"info":{"name":"I"},"item":[
      {"name":"clean","request":{"url":"https://a/x","header":[{"key":"A","value":"b"}]}},
      {"name":"injected","request":{"url":"https://a/y","header":[{"key":"X-A","value":"1\r\nX-Injected: yes"}]}}]})"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->drafts());
    QStringList warnings;
    for (QLabel *l : d->findChildren<QLabel *>("restPmHeaderWarning"))
        if (l->isVisible()) warnings << l->text();
    EXPECT_EQ(warnings, QStringList{"Header with a line break, refused when sent: X-A"});
    d->close();
}

TEST_F(RestExchangeTest, ImportBuildsFoldersByPathAndActivatesTheVariables) {
    const std::optional<QString> activeBefore = store().activeEnvId();
    auto *d = openImport(writeFile("tree.json", R"({"info":{"name":"Tree"},
      "variable":[{"key":"base","value":"https://x"},{"key":"","value":"dropped"}],
      "item":[
        {"name":"A","item":[{"name":"B","item":[{"name":"C","item":[{"name":"deep","request":{"url":"d"}}]}]}]},
        {"name":"Users","item":[{"name":"one","request":{"url":"1"}}]},
        {"name":"Users","item":[{"name":"two","request":{"url":"2"}}]},
        {"name":"v1 / admin","item":[{"name":"skipped","request":{"url":"s"}}]},
        {"name":"root","request":{"url":"r"}}]})"));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->drafts()->size(), 5);
    EXPECT_NE(d->findChild<QLabel *>("restPmVariables"), nullptr);
    d->setSelected(3, false);
    d->doImport();
    ASSERT_TRUE(waitMessage("\"Tree\" imported successfully (4 request)"));
    EXPECT_EQ(shownOne<RestPostmanImportDialog>(), nullptr);

    ASSERT_EQ(collectionCount(), 1);
    const ApiCollection col = store().collections().first();
    EXPECT_EQ(col.name, "Tree");
    QStringList tops;
    for (const ApiFolder &f : store().foldersOf(col.id)) tops << f.name;
    EXPECT_EQ(tops, QStringList({"A", "Users"})) << "merged siblings; no folder for the unselected request";
    const ApiFolder a = store().foldersOf(col.id)[0];
    const ApiFolder b = store().subFoldersOf(a.id).value(0);
    const ApiFolder c = store().subFoldersOf(b.id).value(0);
    EXPECT_EQ(b.name, "B");
    EXPECT_EQ(c.name, "C");
    EXPECT_EQ(store().requestsOf(col.id, c.id).value(0).name, "deep");
    EXPECT_EQ(store().requestsOf(col.id, store().foldersOf(col.id)[1].id).size(), 2);
    EXPECT_EQ(store().requestsOf(col.id).value(0).body, "{}");

    const auto env = store().activeEnv();
    ASSERT_TRUE(env.has_value());
    EXPECT_NE(store().activeEnvId(), activeBefore);
    EXPECT_EQ(env->name, "Tree");
    ASSERT_EQ(env->variables.size(), 1);
    EXPECT_EQ(env->variables[0].key, "base");

    // Without variables: no environment, the active one unchanged.
    const auto envCount = store().environments().size();
    const auto active = store().activeEnvId();
    auto *plain = openImport(writeFile("plain.json", R"({"item":[{"request":{"url":"p"}}]})"));
    plain->doImport();
    ASSERT_TRUE(waitMessage("\"Imported Collection\" imported successfully (1 request)"));
    EXPECT_EQ(store().environments().size(), envCount);
    EXPECT_EQ(store().activeEnvId(), active);
}

TEST_F(RestExchangeTest, AJsonFileDroppedOnTheScreenOpensTheImport) {
    screen->dropFiles({writeFile("drop.json", kThreeRequests)});
    settle();
    auto *d = shownOne<RestPostmanImportDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([d] { return d->drafts().has_value(); }, 5000));
}

// ---- import by URL and sharing, against a loopback paste service ----

namespace {

QString shareTextOf(const Json &bundle) { return CollectionShareService::shareText(CollectionShareService::encodeBundle(bundle)); }

Json bundleNamed(const QString &name) {
    return CollectionShareService::buildBundle(Json{{"id", "x"}, {"name", name.toStdString()}}, {}, {});
}

// A paste service: PUT keeps the text and answers its URL, GET /raw/<n> serves it.
struct PasteService {
    QList<QByteArray> texts;
    LoopbackHttpServer server{[this](const HttpExchange &ex) {
        if (ex.method == "PUT") {
            texts << ex.body;
            return HttpAnswer{200, (server.baseUrl() + QString("/raw/%1").arg(texts.size() - 1)).toUtf8(), "text/plain"};
        }
        const int n = ex.path.section('/', -1).toInt();
        return HttpAnswer{200, texts.value(n), "text/plain"};
    }};
    void useForUploads() {
        auto &p = Preferences::instance();
        p.setString("api_share_filedrop_url", server.baseUrl());
        p.setString("api_share_paste_url", server.baseUrl());
        p.setString("api_share_form_paste_url", server.baseUrl());
    }
};

} // namespace

TEST_F(RestExchangeTest, ImportByUrlAddsTheBundleOrNothing) {
    HttpAnswer answer;
    LoopbackHttpServer server([&answer](const HttpExchange &) { return answer; });
    const auto runImport = [&](const QString &link) {
        QPointer<RestImportByUrlDialog> d = new RestImportByUrlDialog(screen.get(), store());
        d->open();
        d->field()->setText(link);
        const QFuture<void> done = d->startImport();
        if (!done.isFinished()) {
            EXPECT_FALSE(d->importButton()->isEnabled());
            EXPECT_FALSE(d->cancelButton()->isEnabled());
        }
        await(done);
        return d;
    };
    const QString link = "  " + server.baseUrl() + "/raw/abc \n";

    answer = HttpAnswer{200, shareTextOf(bundleNamed("Shared")).toUtf8(), "text/plain", false, {}, 100};
    for (int i = 0; i < 2; ++i) {
        const auto d = runImport(link);
        EXPECT_TRUE(d.isNull() || !d->isVisible()) << "closed after a success";
    }
    ASSERT_TRUE(waitMessage(tr_("rest_collection") + " \"Shared\" " + tr_("rest_import_success")));
    EXPECT_EQ(collectionCount(), 2) << "the same link twice gives two collections";

    QByteArray bomb(60 * 1024 * 1024, '\0');
    const QByteArray bombText = "WRENFOLD_SHARE_V1\n" + CollectionShareService::gzip(bomb).toBase64(QByteArray::Base64UrlEncoding);
    bomb.clear();
    const struct {
        const char *what;
        HttpAnswer answer;
        QString expected;
    } failures[] = {
        {"404", {404, "gone", "text/plain"}, "Exception: Gagal mengambil data (404)"},
        {"no header", {200, "hello", "text/plain"}, "Exception: Bukan format Wrenfold Share yang valid"},
        {"bad base64", {200, "WRENFOLD_SHARE_V1\n!!!***", "text/plain"}, "Exception: Data share rusak"},
        {"gzip bomb", {200, bombText, "text/plain"}, "terlalu besar"},
        {"no collection", {200, shareTextOf(Json{{"folders", Json::array()}}).toUtf8(), "text/plain"},
         "Exception: " + tr_("rest_invalid_bundle")},
        {"bad record",
         {200, shareTextOf(CollectionShareService::buildBundle(Json{{"name", "Broken"}}, {Json{{"name", "no id"}}}, {})).toUtf8(), "text/plain"},
         "Exception: "},
    };
    for (const auto &f : failures) {
        answer = f.answer;
        const auto d = runImport(link);
        const QString shown = FloatingMessage::current(screen.get());
        EXPECT_TRUE(shown.startsWith(tr_("rest_import_failed") + ": ")) << f.what << ": " << shown.toStdString();
        EXPECT_TRUE(shown.contains(f.expected)) << f.what << ": " << shown.toStdString();
        ASSERT_FALSE(d.isNull()) << f.what;
        EXPECT_TRUE(d->isVisible() && d->importButton()->isEnabled()) << "the dialog stays with the link";
        EXPECT_EQ(d->field()->text(), link);
        d->close();
        settle();
    }
    EXPECT_EQ(collectionCount(), 2);
}

TEST_F(RestExchangeTest, ShareUploadsWithoutCredentialsAndImportsBackTheSameTree) {
    PasteService paste;
    paste.useForUploads();
    const ApiCollection col = await(store().createCollection("Nested"));
    const ApiFolder a = await(store().createFolder(col.id, "A"));
    const ApiFolder b = await(store().createFolder(col.id, "B", a.id));
    saveRequest(col.id, "deep", b.id, R"({"Authorization":"Bearer SECRET-TOKEN","Accept":"x"})");
    saveRequest(col.id, "root", std::nullopt, "{}", R"({"mode":"raw","raw":"","_postman_auth":{"type":"basic","basic":[{"key":"password","value":"HUNTER2"}]}})");

    const QFuture<void> shared = RestCollectionExchange::share(screen.get(), store(), col);
    auto *review = shownOne<CardDialog>("restShareReview");
    ASSERT_NE(review, nullptr);
    QTest::mouseClick(review->findChild<QPushButton *>("restShareConfirm"), Qt::LeftButton);
    await(shared);
    EXPECT_EQ(shownOne<CardDialog>("restShareProgress"), nullptr);
    auto *result = shownOne<CardDialog>("restShareResult");
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(paste.texts.size(), 1);
    EXPECT_FALSE(paste.texts[0].isEmpty());
    const Json bundle = CollectionShareService::decodeBundle(QString::fromUtf8(paste.texts[0]).section('\n', 1));
    EXPECT_FALSE(QString::fromStdString(bundle.dump()).contains("SECRET-TOKEN"));
    EXPECT_FALSE(QString::fromStdString(bundle.dump()).contains("HUNTER2"));
    EXPECT_NE(result->findChild<QLabel *>("restShareCredentialsNote"), nullptr);
    const QString url = result->findChild<QLabel *>("restShareUrl")->text();
    EXPECT_EQ(url, paste.server.baseUrl() + "/raw/0");
    QTest::mouseClick(result->findChild<QPushButton *>("restShareCopy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
    EXPECT_TRUE(waitMessage(tr_("rest_url_copied")));

    auto *d = new RestImportByUrlDialog(screen.get(), store());
    d->open();
    d->field()->setText(url);
    await(d->startImport());
    ASSERT_EQ(collectionCount(), 2);
    ApiCollection copy;
    for (const ApiCollection &c : store().collections())
        if (c.id != col.id) copy = c;
    const auto tops = store().foldersOf(copy.id);
    ASSERT_EQ(tops.size(), 1);
    EXPECT_EQ(tops[0].name, "A");
    const auto subs = store().subFoldersOf(tops[0].id);
    ASSERT_EQ(subs.size(), 1);
    EXPECT_EQ(store().requestsOf(copy.id, subs[0].id).value(0).name, "deep");
    EXPECT_EQ(store().requestsOf(copy.id).value(0).name, "root");
}

TEST_F(RestExchangeTest, ShareListsWhatItReplacesFirstAndCancelSendsNothing) {
    PasteService paste;
    paste.useForUploads();
    const ApiCollection col = await(store().createCollection("Secrets"));
    saveRequest(col.id, "login", std::nullopt, R"([{"key":"X-Auth","value":"PLANTED-1"},{"key":"Accept","value":"*/*"}])",
                R"({"mode":"raw","raw":"{\"password\":\"PLANTED-2\"}"})");
    ApiWorkspaceProvider::SaveRequestArgs query;
    query.collectionId = col.id;
    query.name = "search";
    query.url = "https://u:PLANTED-3@a.test/s?api_key=PLANTED-4&q=1";
    await(store().saveRequest(query));
    const QStringList listed{"login · header X-Auth → {{x_auth}}", "login · body password → {{password}}",
                             "search · URL user → {{url_user}}", "search · URL password → {{url_password}}",
                             "search · query api_key → {{api_key}}"};
    const auto lines = [](QWidget *card) {
        QStringList out;
        for (QLabel *l : card->findChildren<QLabel *>("restShareReplaced")) out << l->text();
        return out;
    };

    for (const char *close : {"restShareCancel", "escape"}) {
        const QFuture<void> shared = RestCollectionExchange::share(screen.get(), store(), col);
        auto *review = shownOne<CardDialog>("restShareReview");
        ASSERT_NE(review, nullptr) << close;
        EXPECT_EQ(lines(review), listed);
        if (QString(close) == "escape")
            QTest::keyClick(review, Qt::Key_Escape);
        else
            QTest::mouseClick(review->findChild<QPushButton *>(close), Qt::LeftButton);
        await(shared);
        settle();
        EXPECT_TRUE(paste.server.requests().isEmpty()) << close;
        EXPECT_EQ(shownOne<CardDialog>("restShareProgress"), nullptr) << close;
        EXPECT_EQ(shownOne<CardDialog>("restShareResult"), nullptr) << close;
    }

    const QFuture<void> shared = RestCollectionExchange::share(screen.get(), store(), col);
    QTest::mouseClick(shownOne<CardDialog>("restShareReview")->findChild<QPushButton *>("restShareConfirm"), Qt::LeftButton);
    await(shared);
    ASSERT_EQ(paste.texts.size(), 1);
    const QString sent = QString::fromStdString(CollectionShareService::decodeBundle(QString::fromUtf8(paste.texts[0]).section('\n', 1)).dump());
    EXPECT_FALSE(sent.contains("PLANTED"));
    auto *result = shownOne<CardDialog>("restShareResult");
    ASSERT_NE(result, nullptr);
    const QString note = result->findChild<QLabel *>("restShareCredentialsNote")->text();
    EXPECT_TRUE(note.startsWith(trCount_(5, "rest_share_replaced"))) << note.toStdString();
    for (const QString &l : listed) EXPECT_TRUE(note.contains(l)) << l.toStdString();
    result->close();

    // Nothing to replace: no list, and the note does not claim anything was removed.
    const ApiCollection plain = await(store().createCollection("Plain"));
    saveRequest(plain.id, "open", std::nullopt, R"([{"key":"Accept","value":"*/*"}])");
    await(RestCollectionExchange::share(screen.get(), store(), plain));
    EXPECT_EQ(shownOne<CardDialog>("restShareReview"), nullptr);
    result = shownOne<CardDialog>("restShareResult");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->findChild<QLabel *>("restShareCredentialsNote")->text(), tr_("rest_share_nothing_found"));
}

TEST_F(RestExchangeTest, AFailedShareClosesTheProgressAndSaysWhy) {
    auto &p = Preferences::instance();
    for (const char *key : {"api_share_filedrop_url", "api_share_paste_url", "api_share_form_paste_url"}) p.setString(key, "");
    const ApiCollection col = await(store().createCollection("Lonely"));
    const QFuture<void> done = RestCollectionExchange::share(screen.get(), store(), col);
    await(done);
    settle();
    EXPECT_EQ(shownOne<CardDialog>("restShareProgress"), nullptr);
    EXPECT_EQ(shownOne<CardDialog>("restShareResult"), nullptr);
    EXPECT_TRUE(FloatingMessage::current(screen.get()).startsWith(tr_("rest_share_failed") + ": "));
}

// ---- exports ----

TEST_F(RestExchangeTest, PostmanExportWritesTheFileAndImportsBack) {
    const ApiCollection col = await(store().createCollection("Users & Orders (v 2)"));
    const ApiFolder f = await(store().createFolder(col.id, "F"));
    saveRequest(col.id, "in folder", f.id, R"([{"key":"X-A","value":"1"}])", R"({"mode":"urlencoded","urlencoded":[{"key":"a","value":"b"}]})");
    answerSaves("out.json");
    await(RestCollectionExchange::exportPostman(screen.get(), store(), col));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, FilePicker::Kind::saveFile);
    EXPECT_EQ(asked[0].title, "Export: Users & Orders (v 2)");
    EXPECT_TRUE(QRegularExpression(R"(^Users__Orders_v_2_\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.json$)").match(asked[0].options.startIn).hasMatch())
        << asked[0].options.startIn.toStdString();
    EXPECT_TRUE(waitMessage("\"Users & Orders (v 2)\" " + tr_("rest_exported_to") + " out.json"));
    const auto file = PostmanCollection::read(readBack("out.json"));
    ASSERT_EQ(file.drafts.size(), 1);
    EXPECT_EQ(file.drafts[0].folder, "F");
    EXPECT_EQ(file.drafts[0].headers, R"([{"key":"X-A","value":"1"}])");
    EXPECT_EQ(file.drafts[0].body, R"({"mode":"urlencoded","urlencoded":[{"key":"a","value":"b"}]})");
    EXPECT_TRUE(file.variables.isEmpty());

    // The environment the import made of the collection's variables goes back out with it.
    const ApiEnvironment env = await(store().createEnvironment(col.name));
    await(store().updateEnvironment(env.copyWith({{"base", "https://x", true, std::nullopt}, {"off", "1", false, std::nullopt}})));
    answerSaves("vars.json");
    await(RestCollectionExchange::exportPostman(screen.get(), store(), col));
    const auto vars = PostmanCollection::environmentVariables(PostmanCollection::read(readBack("vars.json")).variables);
    ASSERT_EQ(vars.size(), 2);
    EXPECT_EQ(vars[0].key + "=" + vars[0].value, "base=https://x");
    EXPECT_FALSE(vars[1].enabled);

    // Cancelled: no message; a failing write: the failure message.
    FloatingMessage::show(screen.get(), "before");
    answerSaves(QString());
    await(RestCollectionExchange::exportPostman(screen.get(), store(), col));
    EXPECT_EQ(FloatingMessage::current(screen.get()), "before");
    ASSERT_TRUE(QDir(dir.path()).mkdir("adir"));
    answerSaves("adir");
    await(RestCollectionExchange::exportPostman(screen.get(), store(), col));
    EXPECT_TRUE(FloatingMessage::current(screen.get()).startsWith(tr_("rest_export_failed") + ": "));
}

TEST_F(RestExchangeTest, ApiDocsExportWritesWhatTheServiceReturns) {
    const ApiCollection col = await(store().createCollection("Shop"));
    const ApiFolder top = await(store().createFolder(col.id, "Top"));
    const ApiFolder sub = await(store().createFolder(col.id, "Sub", top.id));
    const ApiFolder deeper = await(store().createFolder(col.id, "Deeper", sub.id));
    const ApiRequest r1 = saveRequest(col.id, "list");
    saveRequest(col.id, "deep", deeper.id);
    SavedResponse ex;
    ex.id = "e1";
    ex.name = "ok";
    ex.method = "GET";
    ex.url = r1.url;
    ex.statusCode = 200;
    ex.responseBody = R"({"ok":true})";
    ex.savedAt = ApiTime::now();
    ex.requestId = r1.id;
    await(SavedResponseStorage::add(ex));
    QString opened;
    UrlLauncher::setOpenerForTesting([&opened](const QUrl &u) {
        opened = u.toLocalFile();
        return true;
    });

    const auto requests = RestCollectionExchange::docRequests(store(), col.id);
    const auto folders = RestCollectionExchange::docFolders(store(), col.id);
    ASSERT_EQ(requests.size(), 2) << "the request three levels down is documented";
    EXPECT_EQ(folders.size(), 2) << "its folder is not";
    const QList<SavedResponse> examples{ex};
    const struct {
        QString code, name, label;
        std::function<QString()> expected;
    } cases[] = {
        {"openapi_json", "Shop_openapi.json", "OpenAPI (JSON)", [&] { return RestApiDocService::openApiJson(col, examples, requests); }},
        {"openapi_yaml", "Shop_openapi.yaml", "OpenAPI (YAML)", [&] { return RestApiDocService::openApiYaml(col, examples, requests); }},
        {"markdown", "Shop_docs.md", "Markdown", [&] { return RestApiDocService::markdown(col, examples, folders, requests); }},
        {"html", "Shop_docs.html", "HTML", [&] { return RestApiDocService::html(col, examples, folders, requests); }},
    };
    for (const auto &c : cases) {
        asked.clear();
        answerSaves(c.name);
        const QString before = c.expected();
        const QFuture<void> done = RestCollectionExchange::exportApiDocs(screen.get(), store(), col);
        auto *dialog = shownOne<RestApiDocFormatDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->select(c.code);
        dialog->confirm();
        await(done);
        ASSERT_EQ(asked.size(), 1) << c.code.toStdString();
        EXPECT_EQ(asked[0].options.startIn, c.name);
        EXPECT_EQ(asked[0].title, "Export API Docs (" + c.label + "): Shop");
        const QString written = QString::fromUtf8(readBack(c.name));
        // The pages print the minute they were made.
        EXPECT_TRUE(written == before || written == c.expected()) << c.code.toStdString();
        ASSERT_TRUE(waitMessage(c.label + " \"Shop\" " + tr_("rest_saved_to") + " " + c.name));
        QPushButton *open = nullptr;
        for (QPushButton *b : screen->findChildren<QPushButton *>("floatingMessageAction"))
            if (b->isVisible()) open = b;
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_EQ(opened, dir.filePath(c.name));
    }

    // The older pages.
    for (const bool html : {false, true}) {
        asked.clear();
        answerSaves(html ? "old.html" : "old.md");
        await(RestCollectionExchange::exportDocumentation(screen.get(), store(), col, html));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].options.startIn, html ? "Shop_docs.html" : "Shop_docs.md");
        EXPECT_FALSE(readBack(html ? "old.html" : "old.md").isEmpty());
        EXPECT_TRUE(waitMessage((html ? tr_("rest_documentation") : QString("Markdown")) + " \"Shop\" " + tr_("rest_saved_to")));
    }
}

TEST_F(RestExchangeTest, FormatDialogAnswersOnce) {
    std::optional<std::optional<QString>> got;
    const auto open = [&] {
        got.reset();
        auto *d = new RestApiDocFormatDialog(screen.get(), [&got](std::optional<QString> a) { got = a; });
        d->open();
        return d;
    };
    open()->confirm();
    EXPECT_EQ(got, std::optional<QString>("openapi_json"));
    auto *d = open();
    QTest::mouseClick(d->findChild<QWidget *>("restDocFormat_markdown"), Qt::LeftButton);
    settle();
    int marked = 0;
    for (const auto &f : RestApiDocFormatDialog::formats())
        marked += d->findChild<QWidget *>("restDocFormat_" + f.key)->property("marked").toBool();
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(d->selected(), "markdown");
    d->confirm();
    EXPECT_EQ(got, std::optional<QString>("markdown"));
    d = open();
    d->select("html");
    QTest::mouseClick(d->findChild<QPushButton *>("restDocFormatCancel"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(got.has_value()) << "answered";
    EXPECT_FALSE(got->has_value());
}

TEST_F(RestExchangeTest, ExportAllCollectionsShapesAndMessages) {
    answerSaves("all.json");
    screen->exportCollections();
    EXPECT_TRUE(waitMessage(tr_("rest_nothing_to_export")));
    EXPECT_TRUE(asked.isEmpty()) << "no dialog";

    const ApiCollection col = await(store().createCollection("Solo"));
    saveRequest(col.id, "one");
    SavedResponse orphan;
    orphan.id = "s1";
    orphan.name = "lost";
    orphan.method = "PUT";
    orphan.url = "https://nowhere";
    orphan.savedAt = ApiTime::now();
    const QList<SavedResponse> saved{orphan};
    await(RestCollectionExchange::exportAll(screen.get(), store(), saved));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, tr_("rest_save_collection_dialog"));
    EXPECT_TRUE(asked[0].options.startIn.startsWith("wrenfold_rest_"));
    EXPECT_TRUE(waitMessage("✓ " + tr_("rest_exported") + ": all.json  —  1 saved response(s)"));
    const Json file = Json::parse(readBack("all.json").toStdString());
    ASSERT_EQ(file["collections"].size(), 2u);
    EXPECT_EQ(file["collections"][1]["info"]["name"], "_Saved Responses");
}

TEST_F(RestExchangeTest, MockServerEntryOpensTheMockServerWithTheCollection) {
    RouteStack stack(new QWidget);
    QWidget *anchor = stack.firstPage();
    const ApiCollection col = await(store().createCollection("Mocked"));
    saveRequest(col.id, "ping");
    await(RestCollectionExchange::openMockServer(anchor, store(), col));
    auto *page = qobject_cast<ApiMockServerScreen *>(stack.top());
    if (!page && stack.top()) page = stack.top()->findChild<ApiMockServerScreen *>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->collectionName(), "Mocked");
    ASSERT_EQ(page->routes().size(), 1);
    EXPECT_FALSE(page->routes()[0].hasExample);
}

// With WF_SCREENSHOT_DIR set, the import dialog (empty and loaded), the format dialog, the
// import-by-URL dialog and the share result are saved there in the light and the dark theme.
TEST_F(RestExchangeTest, Screenshots) {
    const QString out = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    const QString file = writeFile("shop.json", R"({"info":{"name":"Shop"},"variable":[{"key":"base","value":"x"}],"item":[
      {"name":"Users","item":[{"name":"List users","request":{"method":"GET","url":"{{base}}/users","body":{"mode":"raw","raw":"{}"}}},
        {"name":"Create user","request":{"method":"POST","url":"{{base}}/users","body":{"mode":"formdata","formdata":[{"key":"a"}]}}}]},
      {"name":"Delete user","request":{"method":"DELETE","url":"{{base}}/users/2"}}]})");
    const auto shot = [&](const QString &name) {
        settle();
        QTest::qWait(150);
        screen->grab().save(QStringLiteral("%1/%2-%3.png").arg(out, name, AppTheme::isDark() ? "dark" : "light"));
    };
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        screen.reset();
        screen = std::make_unique<RestClientScreen>();
        screen->resize(1100, 760);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        auto *empty = openImport();
        shot("rest-postman-import-empty");
        empty->close();
        auto *loaded = openImport(file);
        loaded->setSelected(1, false);
        shot("rest-postman-import-loaded");
        loaded->close();
        auto *format = new RestApiDocFormatDialog(screen.get(), [](std::optional<QString>) {});
        format->open();
        format->select("markdown");
        shot("rest-api-doc-format");
        format->close();
        auto *byUrl = new RestImportByUrlDialog(screen.get(), store());
        byUrl->open();
        shot("rest-import-by-url");
        byUrl->close();
        using Place = CollectionShareService::Replaced::Place;
        RestCollectionExchange::showShareResult(screen.get(), "https://dpaste.com/ABCD1234.txt", "Shop",
                                                {{"list", Place::header, "X-Auth", "x_auth"}, {"login", Place::query, "api_key", "api_key"}});
        shot("rest-share-result");
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == "restShareResult") w->close();
        const ApiCollection secrets = await(store().createCollection(dark ? "Secrets dark" : "Secrets"));
        saveRequest(secrets.id, "login", std::nullopt, R"([{"key":"X-Auth","value":"a1"},{"key":"Cookie","value":"sid=9"}])",
                    R"({"mode":"raw","raw":"{\"password\":\"p\"}"})");
        const QFuture<void> review = RestCollectionExchange::share(screen.get(), store(), secrets);
        shot("rest-share-review");
        QTest::keyClick(shownOne<CardDialog>("restShareReview"), Qt::Key_Escape);
        await(review);
    }
    AppTheme::apply(false);
}

} // namespace rest_exchange_test
