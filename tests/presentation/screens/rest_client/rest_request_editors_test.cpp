// The request editors on the real screen and the real API workspace store: the Params table
// and its URL sync, header-name completion, the Body tab and bulk edit, the Auth tab's apply
// actions (OAuth 1.0 signed over the request as it would be sent), the URL variable popup and
// the cURL sheet.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/services/rest_client/rest_auth.h"
#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/header_key_field.h"
#include "presentation/screens/rest_client/rest_auth_section.h"
#include "presentation/screens/rest_client/rest_client_screen.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_curl_sheet.h"
#include "presentation/screens/rest_client/rest_kv_table.h"
#include "presentation/screens/rest_client/rest_request_sections.h"
#include "presentation/screens/rest_client/rest_row_edits.h"
#include "presentation/screens/rest_client/rest_split_area.h"
#include "presentation/screens/rest_client/rest_url_row.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/qt_printers.h"

namespace rest_request_editors_test {

namespace {

using testawait::await;

QStringList keysOf(const FormRows &rows) {
    QStringList out;
    for (const auto &row : rows) out << row->key;
    return out;
}

void addRow(FormRows &rows, const QString &key, const QString &value, bool enabled = true) {
    auto row = std::make_unique<FormRow>(key, value);
    row->enabled = enabled;
    rows.push_back(std::move(row));
}

class RestEditorsTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        testenv::AppStoresTest::SetUp();
        Preferences::instance().setString(RestClientScreen::kSampleHostPreference, "sample.invalid");
        Preferences::instance().setBool("tutorial_rest_done_v1", true);
        openScreen();
    }
    void openScreen() {
        screen.reset();
        screen = std::make_unique<RestClientScreen>();
        screen->resize(1100, 760);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        QApplication::processEvents();
    }
    void TearDown() override {
        FilePicker::setAnswerForTesting({});
        screen.reset();
        AppTheme::apply(false);
        testenv::AppStoresTest::TearDown();
    }
    RestClientState &state() { return screen->state(); }
    TabSnapshot &tab() { return state().activeTab(); }
    template <typename Section> Section *showSection(const QString &key) {
        tab().reqTab = key;
        state().rebuild();
        QApplication::processEvents();
        auto *section = screen->splitArea()->requestContent()->findChild<Section *>();
        EXPECT_NE(section, nullptr) << key.toStdString();
        return section;
    }
    ApiWorkspaceProvider &store() { return stores<ApiWorkspaceProvider>(); }
    // A new environment holding the variables, made active.
    void activeEnvironment(const QString &name, QList<EnvVariable> variables) {
        ApiEnvironment env = await(store().createEnvironment(name));
        env.variables = std::move(variables);
        await(store().updateEnvironment(env));
        await(store().setActiveEnvironment(env.id));
        QApplication::processEvents();
    }

    std::unique_ptr<RestClientScreen> screen;
};

// ---- Params ----

TEST_F(RestEditorsTest, ParamRowEditsRewriteTheUrl) {
    struct Case {
        const char *name;
        QString url;
        std::function<void(FormRows &)> edit;
        QString expected;
    };
    const Case cases[] = {
        {"space as plus", "https://h.test/a", [](FormRows &r) { addRow(r, "q", "two words"); }, "https://h.test/a?q=two+words"},
        {"variable braces encoded", "https://h.test/a", [](FormRows &r) { addRow(r, "id", "{{uid}}"); },
         "https://h.test/a?id=%7B%7Buid%7D%7D"},
        {"switched-off row leaves the query", "https://h.test/a",
         [](FormRows &r) {
             addRow(r, "a", "1");
             addRow(r, "b", "2", false);
         },
         "https://h.test/a?a=1"},
        {"all rows off: base only", "https://h.test/a?x=1", [](FormRows &r) { addRow(r, "a", "1", false); }, "https://h.test/a"},
        {"fragment dropped", "https://h.test/a?x=1#part", [](FormRows &r) { addRow(r, "x", "2"); }, "https://h.test/a?x=2"},
        {"keyless row ignored", "https://h.test/a", [](FormRows &r) { addRow(r, "", "lost"); }, "https://h.test/a"},
    };
    for (const Case &c : cases) {
        tab().paramRows.clear();
        state().urlCtrl().setText(c.url);
        c.edit(tab().paramRows);
        RestRowEdits::syncParamsToUrl(state());
        EXPECT_EQ(state().urlCtrl().text(), c.expected) << c.name;
        EXPECT_EQ(state().urlCtrl().selection(), TextSelection::collapsed(int(c.expected.size()))) << c.name;
    }
}

TEST_F(RestEditorsTest, ParamsSectionImportsAndEditsThroughTheTable) {
    state().urlCtrl().setText("https://h.test/users?page=2&q=a+b");
    auto *section = showSection<RestParamsSection>("params");
    ASSERT_TRUE(section);
    QApplication::processEvents(); // the automatic import runs after the section is shown
    EXPECT_EQ(keysOf(tab().paramRows), (QStringList{"page", "q", ""}));
    EXPECT_EQ(tab().paramRows[1]->value, "a b");

    section = screen->splitArea()->requestContent()->findChild<RestParamsSection *>();
    ASSERT_TRUE(section);
    const auto &lines = section->table()->lines();
    ASSERT_EQ(lines.size(), 3);
    lines[0].value->setFocus();
    lines[0].value->selectAll();
    QTest::keyClicks(lines[0].value, "3 x");
    EXPECT_EQ(state().urlCtrl().text(), "https://h.test/users?page=3+x&q=a+b");
    EXPECT_EQ(screen->urlRow()->urlField()->text(), "https://h.test/users?page=3+x&q=a+b");
    lines[1].enabled->click();
    EXPECT_EQ(state().urlCtrl().text(), "https://h.test/users?page=3+x");

    // Import adds only names no row has, before the last row; the URL stays.
    state().urlCtrl().setText("https://h.test/users?page=9&sort=name&q=new");
    section->importButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(keysOf(tab().paramRows), (QStringList{"page", "q", "sort", ""}));
    EXPECT_EQ(tab().paramRows[0]->value, "3 x");
    EXPECT_EQ(state().urlCtrl().text(), "https://h.test/users?page=9&sort=name&q=new");

    // Removing a row does not touch the URL; removing every row leaves one empty row.
    section = screen->splitArea()->requestContent()->findChild<RestParamsSection *>();
    section->table()->lines()[0].remove->click();
    QApplication::processEvents();
    EXPECT_EQ(keysOf(tab().paramRows), (QStringList{"q", "sort", ""}));
    EXPECT_EQ(state().urlCtrl().text(), "https://h.test/users?page=9&sort=name&q=new");
    state().urlCtrl().setText("https://h.test/users");
    for (int i = 0; i < 3; ++i) {
        section = screen->splitArea()->requestContent()->findChild<RestParamsSection *>();
        section->table()->lines()[0].remove->click();
        QApplication::processEvents();
    }
    EXPECT_EQ(keysOf(tab().paramRows), QStringList{""});
    EXPECT_EQ(state().urlCtrl().text(), "https://h.test/users");

    // A URL that does not parse imports nothing and loses nothing.
    state().urlCtrl().setText("http://[::1");
    EXPECT_FALSE(RestRowEdits::importFromUrl(state()));
    EXPECT_FALSE(RestRowEdits::autoImportParams(state()));
    EXPECT_EQ(keysOf(tab().paramRows), QStringList{""});
}

TEST_F(RestEditorsTest, AddLineAppendsOneRowAndFocusesIt) {
    state().urlCtrl().setText("https://h.test/a");
    auto *section = showSection<RestParamsSection>("params");
    ASSERT_TRUE(section);
    QTest::keyClicks(section->table()->addLine(), "k");
    QApplication::processEvents();
    EXPECT_EQ(tab().paramRows.size(), 2u);
    section = screen->splitArea()->requestContent()->findChild<RestParamsSection *>();
    EXPECT_EQ(QApplication::focusWidget(), section->table()->lines()[1].key);
}

// ---- Headers ----

TEST_F(RestEditorsTest, HeaderNameCompletion) {
    auto *section = showSection<RestHeadersSection>("headers");
    ASSERT_TRUE(section);
    EXPECT_FALSE(section->hiddenLabel()->isVisible());
    auto *field = qobject_cast<HeaderKeyField *>(section->table()->lines()[2].key);
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, "acc");
    ASSERT_TRUE(field->overlay());
    EXPECT_EQ(field->shownNames().size(), 11);
    EXPECT_EQ(field->shownNames().first(), "Accept");
    EXPECT_LE(field->overlay()->width(), HeaderKeyField::kMaxWidth);
    EXPECT_LE(field->overlay()->height(), HeaderKeyField::kMaxHeight);
    EXPECT_EQ(field->overlay()->mapTo(screen.get(), QPoint()), field->mapTo(screen.get(), QPoint(0, field->height())));
    EXPECT_EQ(tab().headerRows[2]->key, "acc");
    EXPECT_EQ(field->highlightedName(), "");

    QTest::keyClicks(field, "q");
    EXPECT_EQ(field->overlay(), nullptr); // nothing matches "accq"
    field->selectAll();
    QTest::keyClicks(field, "Content-Type");
    EXPECT_EQ(field->highlightedName(), "Content-Type");
    field->selectAll();
    QTest::keyClicks(field, "content-type");
    EXPECT_EQ(field->shownNames(), QStringList{"Content-Type"});
    EXPECT_EQ(field->highlightedName(), "");

    // Hovered, the list outlives the focus loss; a click on a name replaces the key.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(field->overlay(), &enter);
    section->table()->lines()[2].value->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->overlay());
    auto *line = field->overlay()->findChild<QLabel *>("restHeaderSuggestion");
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(tab().headerRows[2]->key, "Content-Type");
    EXPECT_EQ(field->text(), "Content-Type");
    EXPECT_EQ(field->overlay(), nullptr);

    // Not hovered, a focus loss closes it; a leading space matches nothing.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "x-mock");
    EXPECT_EQ(field->shownNames().size(), 4);
    section->table()->lines()[2].value->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(field->overlay(), nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, " acc");
    EXPECT_EQ(field->overlay(), nullptr);

    // Switching a row off shows "1 hidden".
    section->table()->lines()[0].enabled->click();
    EXPECT_TRUE(section->hiddenLabel()->isVisible());
    EXPECT_EQ(section->hiddenLabel()->text(), "1 hidden");
}

// ---- Body ----

TEST_F(RestEditorsTest, BodyKindsKeepTextAndRows) {
    auto *body = showSection<RestBodySection>("body");
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->rawEditor());
    EXPECT_TRUE(body->kindChip("raw")->isChecked());
    EXPECT_TRUE(body->subTypeChip("JSON")->isChecked());
    EXPECT_EQ(body->bulkEditButton(), nullptr);
    state().bodyCtrl().setText("<a/>");
    const auto headersBefore = state().rebuildHeadersText();
    struct Step {
        std::function<QPushButton *(RestBodySection *)> chip;
        QString kind, sub;
    };
    const Step steps[] = {
        {[](RestBodySection *b) { return b->subTypeChip("XML"); }, "raw", "XML"},
        {[](RestBodySection *b) { return b->kindChip("none"); }, "none", "XML"},
        {[](RestBodySection *b) { return b->kindChip("formData"); }, "formData", "XML"},
        {[](RestBodySection *b) { return b->kindChip("urlencoded"); }, "urlencoded", "XML"},
        {[](RestBodySection *b) { return b->kindChip("raw"); }, "raw", "XML"},
    };
    addRow(tab().formRows, "f", "1");
    for (const Step &s : steps) {
        body = screen->splitArea()->requestContent()->findChild<RestBodySection *>();
        s.chip(body)->click();
        QApplication::processEvents();
        EXPECT_EQ(tab().bodyType, s.kind);
        EXPECT_EQ(tab().rawSubType, s.sub);
        EXPECT_EQ(state().bodyCtrl().text(), "<a/>");
        EXPECT_EQ(keysOf(tab().formRows), (QStringList{"", "f"}));
        EXPECT_EQ(state().rebuildHeadersText(), headersBefore);
        body = screen->splitArea()->requestContent()->findChild<RestBodySection *>();
        const bool form = s.kind == "formData" || s.kind == "urlencoded";
        EXPECT_EQ(body->bulkEditButton() != nullptr, form) << s.kind.toStdString();
        if (form) {
            EXPECT_EQ(body->table()->lines()[0].description != nullptr, s.kind == "formData");
        }
    }
    body = screen->splitArea()->requestContent()->findChild<RestBodySection *>();
    EXPECT_EQ(body->rawEditor()->placeholderText(), "<root>\n  <key>value</key>\n</root>");
}

TEST_F(RestEditorsTest, BinaryChoiceBelongsToItsTab) {
    std::optional<QString> answer = QStringLiteral("/tmp/data/report.bin");
    FilePicker::setAnswerForTesting([&answer](FilePicker::Kind, const QString &) { return answer; });
    tab().bodyType = "binary";
    auto *body = showSection<RestBodySection>("body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->binaryBox()->text(), tr_("rest_choose_file_to_send"));
    body->binaryBox()->click();
    QApplication::processEvents();
    EXPECT_EQ(state().binaryFileName(), "report.bin");
    const QString first = tab().id;

    screen->newRequest();
    tab().bodyType = "binary";
    body = showSection<RestBodySection>("body");
    EXPECT_EQ(state().binaryFilePath(), std::nullopt);
    answer.reset(); // a cancelled dialog changes nothing
    body->binaryBox()->click();
    QApplication::processEvents();
    EXPECT_EQ(state().binaryFilePath(), std::nullopt);

    state().switchToTab(0);
    ASSERT_EQ(tab().id, first);
    body = showSection<RestBodySection>("body");
    EXPECT_EQ(body->binaryBox()->text(), "report.bin");
    body->binaryClear()->click();
    QApplication::processEvents();
    EXPECT_EQ(state().binaryFilePath(), std::nullopt);
    body = screen->splitArea()->requestContent()->findChild<RestBodySection *>();
    EXPECT_EQ(body->binaryBox()->text(), tr_("rest_choose_file_to_send"));
}

TEST_F(RestEditorsTest, BulkEditReplacesTheFormRows) {
    tab().formRows.clear();
    addRow(tab().formRows, "off", "1", false);
    addRow(tab().formRows, "upload", "pic.png");
    tab().formRows.back()->type = "File";
    tab().formRows.back()->filePath = "/tmp/pic.png";
    addRow(tab().formRows, "", "no key");
    tab().bodyType = "formData";
    auto *body = showSection<RestBodySection>("body");
    ASSERT_TRUE(body && body->bulkEditButton());
    body->bulkEditButton()->click();
    auto *text = screen->window()->findChild<QPlainTextEdit *>("restBulkEditText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), "off: 1\nupload: pic.png");
    bool titled = false;
    for (auto *label : screen->window()->findChildren<QLabel *>()) titled = titled || label->text() == "Bulk Edit (form-data)";
    EXPECT_TRUE(titled);
    text->setPlainText("off: 1\nupload: pic.png\nbad line\n: orphan\ncb: http://localhost:8080/x\ncb: again");
    screen->window()->findChild<QPushButton *>("dialogConfirm")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(keysOf(tab().formRows), (QStringList{"off", "upload", "cb", "cb", ""}));
    for (size_t i = 0; i + 1 < tab().formRows.size(); ++i) {
        EXPECT_TRUE(tab().formRows[i]->enabled);
        EXPECT_EQ(tab().formRows[i]->type, "Text");
        EXPECT_EQ(tab().formRows[i]->filePath, std::nullopt);
    }
    EXPECT_EQ(tab().formRows[2]->value, "http://localhost:8080/x");

    // Cancel changes nothing; an empty text leaves one empty row.
    body = screen->splitArea()->requestContent()->findChild<RestBodySection *>();
    body->showBulkEditDialog();
    screen->window()->findChild<QPushButton *>("dialogCancel")->click();
    QApplication::processEvents();
    EXPECT_EQ(tab().formRows.size(), 5u);
    RestRowEdits::applyBulkEdit(tab().formRows, "  \n ");
    EXPECT_EQ(keysOf(tab().formRows), QStringList{""});
}

// ---- Auth ----

TEST_F(RestEditorsTest, AuthApplyTable) {
    const auto replace = [](const QString &t) { return t; };
    struct Case {
        const char *name;
        std::function<void(RestClientState &)> setUp;
        bool writes;
        bool toHeaders;
        QString rowKey, rowValue;
        std::optional<QString> message;
    };
    const QString toHeaders = QStringLiteral(" ") + tr_("rest_applied_to_headers");
    const Case cases[] = {
        {"blank bearer writes nothing",
         [](RestClientState &s) {
             s.activeTab().authType = "Bearer Token";
             s.authTokenCtrl().setText("   ");
         },
         false, true, {}, {}, std::nullopt},
        {"bearer trimmed",
         [](RestClientState &s) {
             s.activeTab().authType = "Bearer Token";
             s.authTokenCtrl().setText(" t0k {{x}} ");
         },
         true, true, "Authorization", "Bearer t0k {{x}}", "✓ Authorization" + toHeaders},
        {"basic with empty user still writes",
         [](RestClientState &s) {
             s.activeTab().authType = "Basic Auth";
             s.authPassCtrl().setText("pw");
         },
         true, true, "Authorization", "Basic " + QString::fromLatin1(QByteArray(":pw").toBase64()), "✓ Authorization" + toHeaders},
        {"api key to query shows its message",
         [](RestClientState &s) {
             s.activeTab().authType = "API Key";
             s.apiKeyNameCtrl().setText(" key ");
             s.apiKeyValueCtrl().setText(" v ");
             s.activeTab().apiKeyAddTo = "query";
         },
         true, false, "key", "v", "✓ key " + tr_("rest_applied_to_query")},
        {"api key without a name writes nothing",
         [](RestClientState &s) {
             s.activeTab().authType = "API Key";
             s.apiKeyNameCtrl().setText("  ");
         },
         false, true, {}, {}, std::nullopt},
        {"oauth2 to the query shows none",
         [](RestClientState &s) {
             s.activeTab().authType = "OAuth 2.0";
             s.activeTab().authOAuthToken = " at ";
             s.activeTab().authOAuthAddTo = "query";
         },
         true, false, "access_token", "at", std::nullopt},
        {"no auth writes nothing", [](RestClientState &) {}, false, true, {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        screen->newRequest();
        c.setUp(state());
        const size_t headersBefore = tab().headerRows.size(), paramsBefore = tab().paramRows.size();
        const auto applied = RestRowEdits::applyAuth(state(), replace);
        EXPECT_EQ(applied.has_value(), c.writes) << c.name;
        if (!applied) {
            EXPECT_EQ(tab().headerRows.size(), headersBefore) << c.name;
            EXPECT_EQ(tab().paramRows.size(), paramsBefore) << c.name;
            continue;
        }
        const FormRows &rows = c.toHeaders ? tab().headerRows : tab().paramRows;
        EXPECT_EQ(rows[0]->key, c.rowKey) << c.name;
        EXPECT_EQ(rows[0]->value, c.rowValue) << c.name;
        EXPECT_EQ(rows[0]->valueCtrl->text(), c.rowValue) << c.name;
        EXPECT_EQ(applied->message, c.message) << c.name;
    }
}

TEST_F(RestEditorsTest, ApplyRewritesAMatchingRowAndKeepsItsSwitch) {
    tab().headerRows.clear();
    addRow(tab().headerRows, "Accept", "*/*");
    addRow(tab().headerRows, " authorization", "old", false);
    tab().authType = "Bearer Token";
    state().authTokenCtrl().setText("new");
    ASSERT_TRUE(RestRowEdits::applyAuth(state(), [](const QString &t) { return t; }));
    EXPECT_EQ(keysOf(tab().headerRows), (QStringList{"Accept", "Authorization"}));
    EXPECT_FALSE(tab().headerRows[1]->enabled);
    EXPECT_EQ(tab().headerRows[1]->keyCtrl->text(), "Authorization");
    EXPECT_EQ(tab().headerRows[1]->value, "Bearer new");

    tab().authType = "API Key";
    state().apiKeyNameCtrl().setText("X-Key");
    state().apiKeyValueCtrl().setText("k");
    ASSERT_TRUE(RestRowEdits::applyAuth(state(), [](const QString &t) { return t; }));
    EXPECT_EQ(keysOf(tab().headerRows), (QStringList{"X-Key", "Accept", "Authorization"}));
}

TEST_F(RestEditorsTest, AuthTabAppliesAndShowsTheMessage) {
    tab().authType = "Bearer Token";
    auto *auth = showSection<RestAuthSection>("auth");
    ASSERT_TRUE(auth && auth->applyButton());
    EXPECT_EQ(auth->kindPicker()->currentText(), "Bearer Token");
    auto *token = auth->findChild<QLineEdit *>("restAuthField_Token");
    ASSERT_TRUE(token);
    QTest::keyClicks(token, "abc");
    EXPECT_EQ(state().authTokenCtrl().text(), "abc");
    EXPECT_EQ(tab().authToken, ""); // the editor is the working copy
    auth->applyButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(tab().headerRows[0]->value, "Bearer abc");
    EXPECT_EQ(FloatingMessage::current(screen.get()), "✓ Authorization " + tr_("rest_applied_to_headers"));

    // The paste button: nothing on an empty clipboard, trimmed text otherwise.
    QGuiApplication::clipboard()->clear();
    auth = screen->splitArea()->requestContent()->findChild<RestAuthSection *>();
    auth->pasteToken();
    EXPECT_EQ(state().authTokenCtrl().text(), "abc");
    QGuiApplication::clipboard()->setText("  pasted\n");
    auth->pasteToken();
    EXPECT_EQ(state().authTokenCtrl().text(), "pasted");

    // Clear leaves the written row in place; the token shows as the OAuth 1.0 access token.
    auth = screen->splitArea()->requestContent()->findChild<RestAuthSection *>();
    auth->clearButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(tab().authType, "No Auth");
    EXPECT_EQ(tab().headerRows[0]->key, "Authorization");
    tab().authType = "OAuth 1.0";
    auth = showSection<RestAuthSection>("auth");
    EXPECT_EQ(auth->findChild<QLineEdit *>("restAuthField_Access Token")->text(), "pasted");
}

TEST_F(RestEditorsTest, OAuth1SignsTheRequestAsItWouldBeSent) {
    activeEnvironment("dev", {{"host", "api.test", true, std::nullopt}});

    tab().method = "POST";
    state().urlCtrl().setText("https://{{host}}/v1/items?b=two%20words");
    tab().paramRows.clear();
    addRow(tab().paramRows, "c", "3");
    addRow(tab().paramRows, "off", "x", false);
    tab().bodyType = "urlencoded";
    tab().formRows.clear();
    addRow(tab().formRows, "f", "a b");
    tab().authType = "OAuth 1.0";
    state().authUserCtrl().setText("ck");
    state().authPassCtrl().setText("s&cret");
    state().authTokenCtrl().setText("tok");
    const qint64 micros = 1700000000123456;
    const auto applied = RestRowEdits::applyAuth(
        state(), [this](const QString &t) { return store().replaceVariables(t); }, [micros] { return micros; });
    ASSERT_TRUE(applied);
    const QString header = tab().headerRows[0]->value;
    const QString prefix = "OAuth oauth_consumer_key=\"ck\",oauth_token=\"tok\",oauth_signature_method=\"HMAC-SHA1\","
                           "oauth_timestamp=\"1700000000\",oauth_nonce=\"1700000000123456\",oauth_version=\"1.0\",oauth_signature=\"";
    ASSERT_TRUE(header.startsWith(prefix)) << header.toStdString();
    const QByteArray base = RestAuth::oauth1BaseString(
        "POST", QUrl("https://api.test/v1/items"),
        {{"b", "two words"}, {"c", "3"}, {"f", "a b"}, {"oauth_consumer_key", "ck"}, {"oauth_token", "tok"},
         {"oauth_signature_method", "HMAC-SHA1"}, {"oauth_timestamp", "1700000000"}, {"oauth_nonce", "1700000000123456"},
         {"oauth_version", "1.0"}});
    const QString signature = QString::fromLatin1(RestAuth::oauthEncode(QString::fromLatin1(RestAuth::oauth1Signature(base, "s&cret"))));
    EXPECT_EQ(header.mid(prefix.size()), signature + "\"");
}

// ---- URL variable popup ----

TEST_F(RestEditorsTest, UrlPopupListsAndSavesVariables) {
    UrlFieldWithVarPopup *field = screen->urlRow()->urlField();
    // The store's saves spin the event loop; on a loaded machine the field's focus-loss check
    // may close the panel meanwhile. Focusing the field again shows it, as it does for a user.
    const auto refocus = [field] {
        field->setFocus();
        QApplication::processEvents();
    };
    field->setFocus();
    QApplication::processEvents();
    field->setText("{{base}}/users/{{id}}/{{base}}/{{my-var}}");
    ASSERT_TRUE(field->popup());
    EXPECT_EQ(field->popup()->width(), UrlFieldWithVarPopup::kPopupWidth);
    EXPECT_EQ(field->popupEnvLabel()->text(), "—");
    ASSERT_EQ(field->popupRows().size(), 2);
    EXPECT_EQ(field->popupRows()[0]->chip()->text(), "{{base}}");
    EXPECT_EQ(field->popupRows()[1]->chip()->text(), "{{id}}");
    EXPECT_EQ(field->popupRows()[1]->valueBox()->text(), tr_("rest_not_found_in_env"));

    // Without an active environment a save stores nothing.
    field->popupRow("id")->startEdit();
    field->popupRow("id")->editor()->setText("7");
    const auto before = store().environments();
    field->popupRow("id")->save();
    await(store().whenSaved());
    ASSERT_EQ(store().environments().size(), before.size());
    for (int i = 0; i < before.size(); ++i) EXPECT_EQ(store().environments()[i].variables.size(), before[i].variables.size());
    ASSERT_TRUE(field->popup()); // still open after the save

    activeEnvironment("staging", {{"base", "https://h.test", true, std::nullopt}, {"id", "old", false, std::nullopt}});
    refocus();
    ASSERT_TRUE(field->popup() && field->popupEnvLabel());
    EXPECT_EQ(field->popupEnvLabel()->text(), "staging");
    EXPECT_TRUE(field->popupRow("base")->isDefined());
    EXPECT_FALSE(field->popupRow("id")->isDefined()); // disabled: missing

    // Saving the missing one adds it beside the disabled one; Enter saves like the check.
    field->popupRow("id")->startEdit();
    EXPECT_TRUE(field->isEditing());
    field->popupRow("id")->editor()->setText("42");
    QTest::keyClick(field->popupRow("id")->editor(), Qt::Key_Return);
    await(store().whenSaved());
    refocus();
    const auto vars = store().activeEnv()->variables;
    ASSERT_EQ(vars.size(), 3);
    EXPECT_EQ(vars[2].key, "id");
    EXPECT_EQ(vars[2].value, "42");
    EXPECT_TRUE(vars[2].enabled);
    EXPECT_EQ(vars[2].description, "Ditambahkan via URL");
    ASSERT_TRUE(field->popup());
    EXPECT_TRUE(field->popupRow("id")->isDefined());
    EXPECT_TRUE(field->popupRow("id")->chip()->styleSheet().contains("#ef6c00", Qt::CaseInsensitive));
    EXPECT_FALSE(field->isEditing());

    // A defined variable: the value is replaced, its description kept; cancel restores.
    field->popupRow("base")->startEdit();
    field->popupRow("base")->editor()->setText("");
    field->popupRow("base")->save();
    await(store().whenSaved());
    refocus();
    ASSERT_TRUE(field->popupRow("base"));
    EXPECT_EQ(store().activeEnv()->variables[0].value, "");
    EXPECT_EQ(field->popupRow("base")->valueBox()->text(), tr_("rest_empty_value"));
    field->popupRow("base")->startEdit();
    field->popupRow("base")->editor()->setText("typed");
    field->popupRow("base")->cancel();
    EXPECT_EQ(field->popupRow("base")->editor()->text(), "");
}

TEST_F(RestEditorsTest, UrlPopupOpensClosesAndFollowsTheTab) {
    UrlFieldWithVarPopup *field = screen->urlRow()->urlField();
    field->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(field, "/{{");
    EXPECT_EQ(field->popupRows().size(), 0);
    QTest::qWait(10);
    EXPECT_EQ(field->popup(), nullptr); // braces alone show nothing
    QTest::keyClicks(field, "a}}");
    ASSERT_TRUE(field->popup());

    // Hovered, a focus loss keeps it; once the pointer leaves it goes after 100 ms.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(field->popup(), &enter);
    screen->urlRow()->sendButton()->setFocus();
    QTest::qWait(UrlFieldWithVarPopup::kFocusLossWaitMs + 50);
    ASSERT_TRUE(field->popup());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(field->popup(), &leave);
    QTest::qWait(UrlFieldWithVarPopup::kPointerExitWaitMs + 50);
    EXPECT_EQ(field->popup(), nullptr);

    // Another tab: its URL feeds the popup.
    screen->newRequest();
    QApplication::processEvents();
    field->setFocus();
    QTest::keyClicks(field, "{{other}}");
    ASSERT_TRUE(field->popup());
    ASSERT_EQ(field->popupRows().size(), 1);
    EXPECT_EQ(field->popupRows()[0]->chip()->text(), "{{other}}");
    field->clear();
    EXPECT_EQ(field->popup(), nullptr);
}

// ---- cURL ----

TEST_F(RestEditorsTest, CurlSheetShowsAndCopiesTheCommand) {
    tab().method = "POST";
    state().urlCtrl().setText(" https://h.test/o'k ");
    tab().headerRows.clear();
    addRow(tab().headerRows, "X-A", "1");
    addRow(tab().headerRows, "X-Off", "2", false);
    state().bodyCtrl().setText("{\n  \"a\": 1\n}");
    const QString expected = "curl -X POST 'https://h.test/o'\\''k' \\\n  -H 'X-A: 1' \\\n  -d '{   \"a\": 1 }'";
    EXPECT_EQ(screen->generateCurl(), expected);
    screen->showCurlDialog();
    auto *sheet = screen->window()->findChild<RestCurlSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->commandView()->toPlainText(), expected);
    state().bodyCtrl().setText("changed");
    EXPECT_EQ(sheet->commandView()->toPlainText(), expected);
    const QPointer<RestCurlSheet> shown(sheet);
    sheet->copyButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(FloatingMessage::current(screen.get()), "✓ " + tr_("rest_curl_copied"));
    EXPECT_TRUE(!shown || !shown->isVisible());
}

// Not a check: every section, the completion, the popup and the sheet, light and dark, for a
// person to look at.
TEST_F(RestEditorsTest, Screenshots) {
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        openScreen();
        const QString theme = dark ? "dark" : "light";
        const auto shot = [&](const QString &name) {
            QApplication::processEvents();
            QTest::qWait(100);
            screen->grab().save(QStringLiteral("%1/editors-%2-%3.png").arg(dir, theme, name));
        };
        state().urlCtrl().setText("{{base}}/api/users?page=2&q=andi+pratama");
        showSection<RestParamsSection>("params");
        shot("params");
        auto *headers = showSection<RestHeadersSection>("headers");
        tab().headerRows[1]->enabled = false;
        headers = showSection<RestHeadersSection>("headers");
        auto *field = qobject_cast<HeaderKeyField *>(headers->table()->lines()[2].key);
        field->setFocus();
        QTest::keyClicks(field, "acc");
        shot("headers");
        field->closeOverlay();
        tab().bodyType = "formData";
        addRow(tab().formRows, "avatar", "me.png");
        tab().formRows.back()->type = "File";
        tab().formRows.back()->fileName = "me.png";
        showSection<RestBodySection>("body");
        shot("body-form");
        tab().bodyType = "raw";
        showSection<RestBodySection>("body");
        shot("body-raw");
        for (const char *kind : {"API Key", "OAuth 1.0", "No Auth"}) {
            tab().authType = kind;
            showSection<RestAuthSection>("auth");
            shot(QStringLiteral("auth-") + QString(kind).remove(' ').remove('.'));
        }
        auto *url = screen->urlRow()->urlField();
        url->setFocus();
        url->setText("{{base}}/users/{{id}}");
        shot("popup");
        screen->setFocus();
        QTest::qWait(200);
        screen->showCurlDialog();
        shot("curl");
        if (auto *sheet = screen->findChild<RestCurlSheet *>()) sheet->close();
        openScreen();
    }
}

} // namespace

} // namespace rest_request_editors_test
