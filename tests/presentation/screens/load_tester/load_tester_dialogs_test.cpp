#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "domain/services/load_tester/report_files.h"
#include "domain/services/load_tester/scenario_export.h"
#include "presentation/screens/load_tester/load_tester_dialogs.h"
#include "presentation/screens/load_tester/load_tester_screen_state.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "support/failing_file_system.h"
#include "support/test_env.h"

namespace load_tester_dialogs_test {

using namespace loadtest;

namespace {
std::shared_ptr<const RunReport> report() {
    return std::make_shared<RunReport>("App: Demo", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)), 0, 2000, 10, 2, 0, "count",
                                       QList<EndpointReport>{EndpointReport("Demo", "Auth", "Login", "POST", {12, 30}, 2, 0, 0, {{200, 2}})},
                                       QList<TimePoint>{});
}

class LoadTesterDialogsTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        window.resize(1280, 860);
        window.show();
        state = LoadTesterScreenState::create();
        state->_projects = {defaultProject()};
        dialogs = makeLoadTesterDialogs();
    }
    void TearDown() override {
        FilePicker::setAnswerForTesting({});
        for (auto *d : window.findChildren<CardDialog *>()) delete d;
    }
    template <typename T> T *dialog(const QString &name) {
        for (auto *d : window.findChildren<T *>())
            if (d->objectName() == name) return d;
        return nullptr;
    }
    template <typename T> T *child(QWidget *w, const char *name) { return w->findChild<T *>(QString::fromLatin1(name)); }
    void screenshot(const char *suffix) {
        if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) return;
        QTest::qWait(250);
        window.grab().save(qEnvironmentVariable("WF_SCREENSHOT").replace(".png", QStringLiteral("-%1.png").arg(suffix)));
    }

    QWidget window;
    std::shared_ptr<LoadTesterScreenState> state;
    std::unique_ptr<LoadTesterDialogs> dialogs;
};
} // namespace

TEST_F(LoadTesterDialogsTest, ReportExportChipsPreviewAndCopy) {
    dialogs->_showReportExport(&window, state, report());
    auto *d = dialog<_TextExportDialog>("reportExportDialog");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->chosen(), "JSON");
    auto *preview = child<QPlainTextEdit>(d, "exportPreview");
    EXPECT_EQ(preview->toPlainText(), reportToJson(*report()));
    EXPECT_LE(d->panel()->width(), 760);
    EXPECT_LE(d->panel()->height(), 680);
    screenshot("report-json");
    struct Case {
        const char *chip;
        QString text;
    } cases[] = {{"CSV", reportToCsv(*report())}, {"Markdown", reportToMarkdown(*report())}, {"JSON", reportToJson(*report())}};
    for (const Case &c : cases) {
        child<QAbstractButton>(d, (std::string("formatChip_") + c.chip).c_str())->click();
        EXPECT_EQ(preview->toPlainText(), c.text) << c.chip;
        child<QPushButton>(d, "exportCopy")->click();
        EXPECT_EQ(QApplication::clipboard()->text(), c.text);
        EXPECT_EQ(FloatingMessage::current(&window), QString::fromLatin1(c.chip) + " copied to clipboard");
    }
    child<QPushButton>(d, "exportClose")->click();
    QTest::qWait(10);
    EXPECT_FALSE(dialog<_TextExportDialog>("reportExportDialog"));
}

TEST_F(LoadTesterDialogsTest, SavingAReportFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath("loadtest-report.csv");
    QString asked;
    std::optional<QString> answer;
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &title) {
        asked = title;
        return answer;
    });
    dialogs->_showReportExport(&window, state, report());
    auto *d = dialog<_TextExportDialog>("reportExportDialog");
    ASSERT_TRUE(d);
    child<QAbstractButton>(d, "formatChip_CSV")->click();
    auto *save = child<QPushButton>(d, "exportSave");

    // A cancel writes and shows nothing.
    save->click();
    QTest::qWait(20);
    EXPECT_EQ(asked, "Save loadtest-report.csv");
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(state->_error.has_value());

    answer = target;
    save->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(target); }, 5000));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), reportToCsv(*report()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return FloatingMessage::current(&window) == "Saved: " + target; }, 5000));

    // A failing write keeps the previous file whole and names the reason in the error box.
    {
        testfs::FailingFileSystem fs;
        fs.writeLimit = 5;
        child<QAbstractButton>(d, "formatChip_JSON")->click();
        save->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return state->_error.has_value(); }, 5000));
    }
    EXPECT_TRUE(state->_error->startsWith("Save failed: ")) << state->_error->toStdString();
    EXPECT_GT(state->_error->size(), QString("Save failed: ").size());
    f.seek(0);
    EXPECT_EQ(QString::fromUtf8(f.readAll()), reportToCsv(*report()));
    EXPECT_TRUE(dialog<_TextExportDialog>("reportExportDialog"));

    // A failing pick reaches the error box with its own message.
    state->_error.reset();
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) -> std::optional<QString> {
        throw AppException("no portal");
    });
    save->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return state->_error.has_value(); }, 5000));
    EXPECT_EQ(*state->_error, "Save failed: no portal");
}

TEST_F(LoadTesterDialogsTest, ScenarioExportFormats) {
    state->_iterations = 7;
    state->_concurrency = 2;
    dialogs->_showExport(&window, state);
    auto *d = dialog<_TextExportDialog>("scenarioExportDialog");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->chosen(), "k6");
    auto *title = dynamic_cast<ElidedLabel *>(child<QLabel>(d, "exportTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->fullText(), "Export scenario — App 1");
    EXPECT_LE(d->panel()->width(), 740);
    EXPECT_LE(d->panel()->height(), 660);
    auto *preview = child<QPlainTextEdit>(d, "exportPreview");
    auto *fileName = child<QLabel>(d, "exportFileName");
    const Project &app = *state->_projects[0];
    screenshot("export-k6");
    struct Case {
        const char *chip;
        QString fileName, text;
    } cases[] = {{"Artillery", "artillery.yml", _exportArtillery(app, 7, 2)},
                 {"cURL", "loadtest.sh   requires: curl + jq", _exportCurl(app)},
                 {"Postman", "collection.json", _exportPostman(app)},
                 {"k6", "loadtest.js", _exportK6(app, 7, 2)}};
    for (const Case &c : cases) {
        child<QAbstractButton>(d, (std::string("formatChip_") + c.chip).c_str())->click();
        EXPECT_EQ(fileName->text(), c.fileName);
        EXPECT_EQ(preview->toPlainText(), c.text) << c.chip;
        child<QPushButton>(d, "exportCopy")->click();
        EXPECT_EQ(QApplication::clipboard()->text(), c.text);
        EXPECT_EQ(FloatingMessage::current(&window), QString::fromLatin1(c.chip) + " copied to clipboard");
    }
    // Each draw reads the app as it is now; a new opening starts at k6 again.
    child<QAbstractButton>(d, "formatChip_cURL")->click();
    state->_projects[0]->vars.setText("fresh = 1");
    child<QAbstractButton>(d, "formatChip_k6")->click();
    EXPECT_TRUE(preview->toPlainText().contains("\"fresh\": \"1\""));
    EXPECT_FALSE(child<QPushButton>(d, "exportSave"));
    delete d;
    dialogs->_showExport(&window, state);
    EXPECT_EQ(dialog<_TextExportDialog>("scenarioExportDialog")->chosen(), "k6");
}

TEST_F(LoadTesterDialogsTest, PostmanImport) {
    state->_scope = "all";
    dialogs->_showImport(&window, state);
    auto *d = dialog<_PostmanImportDialog>("postmanImportDialog");
    ASSERT_TRUE(d);
    auto *field = child<QPlainTextEdit>(d, "importField");
    auto *confirm = child<QPushButton>(d, "importConfirm");
    EXPECT_LE(d->panel()->width(), 680);

    field->setPlainText("  \n ");
    confirm->click();
    EXPECT_EQ(d->errorText(), "Paste the collection contents first.");

    QApplication::clipboard()->setText("[1, 2]");
    child<QPushButton>(d, "importPaste")->click();
    EXPECT_EQ(field->toPlainText(), "[1, 2]");
    EXPECT_EQ(d->errorText(), "");
    confirm->click();
    EXPECT_EQ(d->errorText(), "Failed: Not a valid Postman collection (root is not an object).");
    EXPECT_EQ(state->_projects.size(), 1);
    screenshot("import-error");

    // An empty clipboard leaves the field as it is.
    QApplication::clipboard()->clear();
    child<QPushButton>(d, "importPaste")->click();
    EXPECT_EQ(field->toPlainText(), "[1, 2]");

    QApplication::clipboard()->setText(
        R"({"info": {"name": "Shop"}, "item": [{"name": "A", "request": "http://a"}, {"name": "F", "item": [{"name": "B", "request": {}}]}]})");
    child<QPushButton>(d, "importPaste")->click();
    confirm->click();
    QTest::qWait(10);
    EXPECT_FALSE(dialog<_PostmanImportDialog>("postmanImportDialog"));
    ASSERT_EQ(state->_projects.size(), 2);
    EXPECT_EQ(state->_selected, 1);
    EXPECT_EQ(state->_scope, "app");
    EXPECT_EQ(state->_projects[1]->name.text(), "Shop");
    EXPECT_EQ(state->_projects[1]->groups.size(), 2);
    EXPECT_EQ(FloatingMessage::current(&window), "Import \"Shop\" — 2 request. Don't forget to Save.");
}

// Once the screen is gone, Copy still copies but nothing floats over the window, and a failed
// save leaves the error box alone.
TEST_F(LoadTesterDialogsTest, NoNoticesOnceTheScreenIsGone) {
    state->screenGone();
    dialogs->_showExport(&window, state);
    auto *d = dialog<_TextExportDialog>("scenarioExportDialog");
    ASSERT_TRUE(d);
    child<QPushButton>(d, "exportCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), _exportK6(*state->_projects[0], state->_iterations, state->_concurrency));
    EXPECT_EQ(FloatingMessage::current(&window), "");
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) { return std::optional<QString>("/nonexistent/dir/r.json"); });
    bool answered = false;
    _saveReportFile(&window, state, "loadtest-report.json", "{}");
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) {
        answered = true;
        return std::optional<QString>();
    });
    _saveReportFile(&window, state, "loadtest-report.json", "{}");
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    QTest::qWait(20);
    EXPECT_FALSE(state->_error.has_value());
    EXPECT_EQ(FloatingMessage::current(&window), "");
}

TEST_F(LoadTesterDialogsTest, Screenshots) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const char *theme = dark ? "dark" : "light";
        dialogs->_showReportExport(&window, state, report());
        child<QAbstractButton>(dialog<_TextExportDialog>("reportExportDialog"), "formatChip_Markdown")->click();
        screenshot((std::string("report-") + theme).c_str());
        delete dialog<_TextExportDialog>("reportExportDialog");
        dialogs->_showExport(&window, state);
        child<QAbstractButton>(dialog<_TextExportDialog>("scenarioExportDialog"), "formatChip_cURL")->click();
        screenshot((std::string("export-") + theme).c_str());
        delete dialog<_TextExportDialog>("scenarioExportDialog");
        dialogs->_showImport(&window, state);
        child<QPlainTextEdit>(dialog<_PostmanImportDialog>("postmanImportDialog"), "importField")->setPlainText("{\"item\": 3}");
        child<QPushButton>(dialog<_PostmanImportDialog>("postmanImportDialog"), "importConfirm")->click();
        screenshot((std::string("import-") + theme).c_str());
        delete dialog<_PostmanImportDialog>("postmanImportDialog");
    }
    AppTheme::apply(false);
}

} // namespace load_tester_dialogs_test
