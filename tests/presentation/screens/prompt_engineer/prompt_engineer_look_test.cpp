// The prompt engineer as a user walks through it, in the light and the dark theme: the brief
// with the error view, two question rounds with answers, the result with a system prompt and a
// test run, the busy layer and the history sheet. Every shown button and caption gets the room
// its text needs and shows it as written.
// With WF_SCREENSHOT_DIR set, each state is saved there as a PNG for a person to look at.
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/screens/prompt_engineer/prompt_chip.h"
#include "presentation/screens/prompt_engineer/prompt_engineer_screen.h"
#include "presentation/screens/prompt_engineer/prompt_history.h"
#include "presentation/screens/prompt_engineer/prompt_question_card.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"

namespace prompt_engineer_look_test {

namespace {

QString lookRound(int n) {
    const Json round = {
        {"readiness", n == 1 ? 35 : 80},
        {"note", n == 1 ? "Belum jelas siapa penggunanya dan bagaimana data lokasi disimpan." : ""},
        {"questions",
         Json::array({Json{{"id", "stack" + std::to_string(n)},
                           {"question", "Framework dan database apa yang dipakai?"},
                           {"why", "Menentukan struktur kode dan contoh query di prompt."},
                           {"options", Json::array({Json{{"label", "Laravel 11 + MySQL"}, {"hint", "Paling umum"}},
                                                    "Laravel 11 + PostgreSQL", "Lumen + SQLite"})}},
                      Json{{"id", "fitur" + std::to_string(n)},
                           {"question", "Fitur apa saja yang wajib ada di versi pertama?"},
                           {"multi", true},
                           {"options", Json::array({"Absen foto selfie", "Validasi lokasi GPS", "Laporan bulanan PDF",
                                                    "Notifikasi terlambat"})}}})}};
    return QString::fromStdString(round.dump());
}

const char *kLookPrompt = R"({"title":"API absensi karyawan",
  "prompt":"Kamu adalah backend engineer senior. Buat REST API absensi karyawan dengan Laravel 11 dan MySQL.\nSetiap absen menyimpan foto selfie dan koordinat GPS; tolak absen di luar radius 100 m kantor.\nSertakan laporan bulanan per divisi dalam PDF.",
  "system_prompt":"Jawab dalam bahasa Indonesia. Tulis kode lengkap, tanpa placeholder.",
  "breakdown":{"role":"Backend engineer senior Laravel.","context":"Perusahaan dengan beberapa divisi dan kantor.","task":"Membangun API absensi dengan foto dan lokasi.","output_format":"Kode per file dengan penjelasan singkat."},
  "tips":["Tambahkan versi PHP yang dipakai server.","Minta test PHPUnit bila perlu."]})";

class PromptLookTest : public testenv::AppStoresTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        AppStrings::setLanguage("id");
        AppTheme::apply(GetParam());
        auto &ai = registry->get<AiAssistantProvider>();
        testawait::await(ai.init(), 10000);
        testawait::await(ai.setActiveType(AiProviderType::claude), 10000);
        testawait::await(ai.updateConfig(ai.activeConfig().copyWith(QStringLiteral("sk-test"))), 10000);
        testawait::await(registry->get<LocaleProvider>().setLanguage("id"), 10000);
        screen = std::make_unique<PromptEngineerScreen>();
        screen->resize(960, 1500);
        screen->show();
        testawait::await(screen->history().whenLoaded(), 5000);
    }
    void TearDown() override {
        screen.reset();
        AppTheme::apply(false);
        AppStrings::setLanguage("en");
        AppStoresTest::TearDown();
    }

    LoopbackHttpServer server{[this](const HttpExchange &r) {
        const QString user =
            QString::fromStdString(aitest::bodyOf(r)["messages"].back()["content"].get<std::string>());
        HttpAnswer a = aitest::answer(*aitest::kindOf(r), user.startsWith("The user wants") ? lookRound(++rounds)
                                                          : user.startsWith("Write the final") ? QString(kLookPrompt)
                                                                                               : QStringLiteral("Siap, ini kodenya…"));
        a.delayMs = delayMs;
        return a;
    }};
    aitest::AiRoute route{server, 5000, 2000};

    QPushButton *button(const char *name) const {
        for (QPushButton *b : screen->findChildren<QPushButton *>(name))
            if (b->isVisibleTo(screen.get())) return b;
        ADD_FAILURE() << name;
        return nullptr;
    }
    void press(const char *name) {
        QPushButton *b = button(name);
        ASSERT_TRUE(b && b->isEnabled()) << name;
        b->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->isBusy() && !screen->isTestRunning(); }, 10000)) << name;
        QTest::qWait(50); // the new page is laid out before it is looked at
    }
    // Every shown button and single-line caption is at least as wide as its text needs.
    static void expectNothingClipped(QWidget *root, const char *state) {
        for (QPushButton *b : root->findChildren<QPushButton *>()) {
            if (!b->isVisibleTo(root) || b->text().isEmpty()) continue;
            EXPECT_GE(b->width(), b->minimumSizeHint().width()) << state << ": " << b->text().toStdString();
            // A lone "&" underlines the next letter instead of being shown.
            EXPECT_FALSE(QString(b->text()).remove(QLatin1String("&&")).contains(QLatin1Char('&')))
                << state << ": " << b->text().toStdString();
        }
        for (QLabel *l : root->findChildren<QLabel *>()) {
            if (!l->isVisibleTo(root) || l->wordWrap() || l->text().isEmpty() || l->text().contains('\n')) continue;
            if (l->inherits("ElidedLabel")) continue;
            EXPECT_GE(l->width(), l->minimumSizeHint().width()) << state << ": " << l->text().toStdString();
        }
    }
    void shoot(QWidget *w, const char *state) const {
        const QPixmap frame = w->grab();
        ASSERT_FALSE(frame.isNull());
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        EXPECT_TRUE(frame.save(QStringLiteral("%1/prompt-%2-%3.png").arg(dir, state, GetParam() ? "dark" : "light")));
    }

    std::unique_ptr<PromptEngineerScreen> screen;
    int rounds = 0;
    int delayMs = 0;
};

TEST_P(PromptLookTest, EveryStepAndTheHistoryShowTheirTextsWhole) {
    button("peAnalyze")->click(); // a blank goal: the error view, no request
    ASSERT_TRUE(server.requests().isEmpty());
    screen->goalField()->setPlainText("API absensi karyawan pakai Laravel, ada foto & lokasi, laporan bulanan per divisi.");
    QTest::qWait(50);
    expectNothingClipped(screen.get(), "brief");
    shoot(screen.get(), "brief");

    press("peAnalyze");
    PromptQuestionCard *first = screen->cards().first();
    first->chips().first()->click();
    screen->cards()[1]->chips()[0]->click();
    screen->cards()[1]->chips()[2]->click();
    press("peDeepen");
    ASSERT_EQ(screen->cards().size(), 4);
    expectNothingClipped(screen.get(), "questions");
    shoot(screen.get(), "questions");

    delayMs = 1500;
    button("peGenerate")->click();
    ASSERT_TRUE(screen->isBusy());
    QTest::qWait(50);
    shoot(screen.get(), "busy");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->isBusy(); }, 10000));
    delayMs = 0;
    press("peTryRun");
    QTest::qWait(50);
    expectNothingClipped(screen.get(), "result");
    shoot(screen.get(), "result");

    press("peSave");
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen->history().prompts().size() == 1; }, 5000));
    OverlayPanel *sheet = screen->_openHistory();
    ASSERT_TRUE(sheet);
    QTest::qWait(400); // the sheet has risen
    expectNothingClipped(sheet, "history");
    shoot(screen.get(), "history");
}

INSTANTIATE_TEST_SUITE_P(Themes, PromptLookTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace

} // namespace prompt_engineer_look_test
