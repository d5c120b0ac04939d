// The scheduled tasks page and the job editor, offscreen: the card texts, Run now's snacks,
// deleting, the run log, the read-only second window, the editor's checks and the job it
// builds, and closing with a typed job pending.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "domain/services/task_scheduler/task_scheduler_service.h"
#include "platform/preferences.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/scheduled_tasks/job_editor_model.h"
#include "presentation/screens/scheduled_tasks/scheduled_job_dialog.h"
#include "presentation/screens/scheduled_tasks/scheduled_tasks_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/dialogs.h"

namespace scheduled_tasks_screen_test {

namespace {

using testawait::await;

[[maybe_unused]] std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }

class FixedClock : public SchedulerClock {
public:
    QDateTime t = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 0));
    QDateTime now() const override { return t; }
};

class NoTimers : public SchedulerTimerFactory {
public:
    std::unique_ptr<QObject> startPeriodic(std::chrono::milliseconds, std::function<void()>) override {
        return std::make_unique<QObject>();
    }
};

ScheduledJob jobOf(const QString &id, ScheduledJobType type, const QString &payload = {}) {
    ScheduledJob j;
    j.id = id;
    j.name = "Job " + id;
    j.type = type;
    j.payload = payload;
    j.intervalMinutes = 15;
    return j;
}

TEST(ScheduledTasksText, CardLines) {
    ScheduledJob dump = jobOf("d", ScheduledJobType::backupDb);
    dump.retention = 3;
    ScheduledJob gz = dump;
    gz.database = "shop";
    gz.outputDir = "/bk";
    gz.compress = true;
    ScheduledJob blanks = jobOf("b", ScheduledJobType::shellCommand, "   ");
    ScheduledJob okRun = jobOf("o", ScheduledJobType::sqlQuery, "SELECT 1");
    okRun.lastRun = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 0));
    okRun.lastStatus = true;
    ScheduledJob failed = okRun;
    failed.lastStatus = false;
    failed.lastRun = QDateTime(QDate(2026, 12, 24), QTime(23, 59, 58));
    const struct {
        const char *what;
        ScheduledJob job;
        QString detail, status;
    } cases[] = {
        {"dump without names", dump, "? → ? · keep 3", "Belum pernah jalan"},
        {"compressed dump", gz, "shop → /bk (gzip) · keep 3", "Belum pernah jalan"},
        {"empty payload", jobOf("e", ScheduledJobType::sqlQuery), "(kosong)", "Belum pernah jalan"},
        {"blank payload", blanks, "   ", "Belum pernah jalan"},
        {"succeeded", okRun, "SELECT 1", "OK · 07 Mar 09:05:00"},
        {"failed", failed, "SELECT 1", "GAGAL · 24 Dec 23:59:58"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(scheduled_tasks_text::detailLine(c.job), c.detail);
        EXPECT_EQ(scheduled_tasks_text::statusLine(c.job), c.status);
    }
    EXPECT_EQ(scheduled_tasks_text::runTime(failed.lastRun.value()), "24 Dec 2026 23:59:58");
}

TEST(JobEditorModel, IntegersAndChecks) {
    const struct {
        const char *text;
        std::optional<int> value;
    } numbers[] = {{"15", 15}, {" 15 ", 15}, {"+7", 7}, {"-5", -5}, {"0x1F", 31}, {"0", 0}, {"abc", std::nullopt},
                   {"", std::nullopt}, {"1.5", std::nullopt}, {"0x", std::nullopt}, {"99999999999", std::nullopt}};
    for (const auto &n : numbers) EXPECT_EQ(job_editor::readInteger(n.text), n.value) << n.text;

    job_editor::Form good;
    good.name = "Nightly";
    good.interval = "60";
    good.retention = "7";
    good.type = ScheduledJobType::shellCommand;
    good.payload = "true";
    const struct {
        const char *what;
        std::function<void(job_editor::Form &)> change;
        std::optional<QString> problem;
    } cases[] = {
        {"fine shell job without connection", [](job_editor::Form &) {}, std::nullopt},
        {"blank name", [](job_editor::Form &f) { f.name = "  "; }, "Nama job wajib diisi"},
        {"interval 0", [](job_editor::Form &f) { f.interval = "0"; }, "Interval harus angka > 0"},
        {"interval -5", [](job_editor::Form &f) { f.interval = "-5"; }, "Interval harus angka > 0"},
        {"interval abc", [](job_editor::Form &f) { f.interval = "abc"; }, "Interval harus angka > 0"},
        {"interval empty", [](job_editor::Form &f) { f.interval = ""; }, "Interval harus angka > 0"},
        {"interval spaced", [](job_editor::Form &f) { f.interval = " 15 "; }, std::nullopt},
        {"interval hex", [](job_editor::Form &f) { f.interval = "0x1F"; }, std::nullopt},
        {"sql without connection", [](job_editor::Form &f) { f.type = ScheduledJobType::sqlQuery; }, "Pilih koneksi terlebih dahulu"},
        {"backup without connection", [](job_editor::Form &f) { f.type = ScheduledJobType::backupDb; },
         "Pilih koneksi terlebih dahulu"},
        {"backup without database",
         [](job_editor::Form &f) {
             f.type = ScheduledJobType::backupDb;
             f.connectionId = "c";
         },
         "Nama database wajib diisi"},
        {"backup without folder",
         [](job_editor::Form &f) {
             f.type = ScheduledJobType::backupDb;
             f.connectionId = "c";
             f.database = "shop";
         },
         "Pilih folder output"},
        {"sql without statement",
         [](job_editor::Form &f) {
             f.type = ScheduledJobType::sqlQuery;
             f.connectionId = "c";
             f.payload = " ";
         },
         "SQL wajib diisi"},
        {"shell without command", [](job_editor::Form &f) { f.payload = "\n"; }, "Perintah shell wajib diisi"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        job_editor::Form f = good;
        c.change(f);
        EXPECT_EQ(job_editor::firstProblem(f), c.problem);
    }
}

TEST(JobEditorModel, BuiltJobs) {
    job_editor::Form f;
    f.name = " Nightly ";
    f.interval = "30";
    f.retention = "abc";
    f.type = ScheduledJobType::sqlQuery;
    f.connectionId = "c1";
    f.payload = " SELECT 1 ";
    f.database = "shop";
    f.outputDir = "/bk";
    f.compress = true;
    const ScheduledJob fresh = job_editor::build(f, std::nullopt, "new-id");
    EXPECT_EQ(fresh.id, "new-id");
    EXPECT_EQ(fresh.name, "Nightly");
    EXPECT_TRUE(fresh.enabled);
    EXPECT_EQ(fresh.connectionId, QString("c1"));
    EXPECT_EQ(fresh.payload, "SELECT 1");
    EXPECT_FALSE(fresh.database);
    EXPECT_FALSE(fresh.outputDir);
    EXPECT_FALSE(fresh.compress);
    EXPECT_EQ(fresh.retention, 7);
    EXPECT_EQ(fresh.intervalMinutes, 30);

    f.retention = "0";
    f.type = ScheduledJobType::backupDb;
    ScheduledJob old = fresh;
    old.id = "kept";
    old.enabled = false;
    old.lastRun = QDateTime(QDate(2026, 1, 1), QTime(1, 0));
    old.lastStatus = true;
    old.lastMessage = "OK";
    const ScheduledJob edited = job_editor::build(f, old, "unused");
    EXPECT_EQ(edited.id, "kept");
    EXPECT_FALSE(edited.enabled);
    EXPECT_EQ(edited.lastRun, old.lastRun);
    EXPECT_EQ(edited.lastMessage, QString("OK"));
    EXPECT_EQ(edited.payload, "");
    EXPECT_EQ(edited.database, QString("shop"));
    EXPECT_EQ(edited.outputDir, QString("/bk"));
    EXPECT_TRUE(edited.compress);
    EXPECT_EQ(edited.retention, 0);

    f.type = ScheduledJobType::shellCommand;
    EXPECT_FALSE(job_editor::build(f, std::nullopt, "x").connectionId);
}

class ScheduledScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        profiles = &registry->get<ConnectionProvider>();
        await(profiles->load(), 5000);
        service = makeService(lock.path());
    }
    void TearDown() override {
        window.reset();
        FilePicker::setAnswerForTesting({});
        service.reset();
        qputenv("HOME", oldHome);
        AppStoresTest::TearDown();
    }
    std::unique_ptr<TaskSchedulerService> makeService(const QString &lockFolder) {
        TaskSchedulerService::Deps d;
        d.clock = clock;
        d.timers = std::make_shared<NoTimers>();
        d.lockFolder = lockFolder;
        return std::make_unique<TaskSchedulerService>(d);
    }
    ScheduledTasksScreen *screen(TaskSchedulerService *on = nullptr) {
        window = std::make_unique<QWidget>();
        window->resize(1280, 860);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *s = new ScheduledTasksScreen(nullptr, on ? on : service.get());
        layout->addWidget(s);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        return s;
    }
    template <typename T> T *find(const char *name) const { return window->findChild<T *>(QString::fromLatin1(name)); }
    QStringList texts(const char *name) const {
        QStringList out;
        for (auto *l : window->findChildren<QLabel *>(QString::fromLatin1(name)))
            if (!Kit::isDiscarded(l, window.get())) out << l->text();
        return out;
    }
    ScheduledJobDialog *dialog() const { return window->findChild<ScheduledJobDialog *>(); }

    ConnectionProvider *profiles = nullptr;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::unique_ptr<TaskSchedulerService> service;
    std::unique_ptr<QWidget> window;
    QTemporaryDir lock, home;
    QByteArray oldHome;
};

TEST_F(ScheduledScreenTest, EmptyStatesBannerAndClearLog) {
    screen();
    EXPECT_EQ(find<QLabel>("schedBanner")->text(),
              "Scheduler aktif — berjalan HANYA selama aplikasi terbuka (bukan cron OS). Cek tiap 30 detik.");
    EXPECT_FALSE(find<QLabel>("schedLockedLine")->isVisibleTo(window.get()));
    QStringList titles = texts("schedEmptyTitle");
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Belum ada job terjadwal", "Run log kosong"}));
    EXPECT_TRUE(texts("schedEmptySubtitle").contains("Tekan \"New Job\" untuk membuat job SQL atau shell command."));
    EXPECT_FALSE(find<QPushButton>("schedClearLog"));

    await(service->addJob(jobOf("a", ScheduledJobType::shellCommand, "echo hi")));
    await(service->runNow("a"));
    EXPECT_EQ(texts("schedJobStatus"), QStringList{"OK · 07 Mar 09:05:00"});
    EXPECT_EQ(texts("schedRunTime"), QStringList{"07 Mar 2026 09:05:00"});
    auto *clear = find<QPushButton>("schedClearLog");
    ASSERT_TRUE(clear);
    clear->click();
    EXPECT_TRUE(service->runs().isEmpty());
    EXPECT_TRUE(texts("schedEmptyTitle").contains("Run log kosong"));
    EXPECT_EQ(Preferences::instance().getString("scheduled_runs_v1", "?"), "[]");
}

TEST_F(ScheduledScreenTest, RunNowSnacksAndDelete) {
    // Interval 0: the tick at the screen's start leaves it alone.
    ScheduledJob fine = jobOf("ok", ScheduledJobType::shellCommand, "echo fine");
    fine.intervalMinutes = 0;
    await(service->addJob(fine));
    ScheduledJob off = jobOf("bad", ScheduledJobType::shellCommand, "exit 4");
    off.enabled = false;
    await(service->addJob(off));
    auto *s = screen();
    const struct {
        int index;
        QString snack;
    } runs[] = {{0, "✅ Job ok: exit 0 — fine"}, {1, "❌ Job bad: exit 4 — (no output)"}};
    for (const auto &r : runs) {
        const ScheduledJob job = service->jobs()[r.index];
        s->_runNow(job);
        EXPECT_EQ(FloatingMessage::current(s), "Menjalankan \"" + job.name + "\"…");
        ASSERT_TRUE(QTest::qWaitFor([&] { return FloatingMessage::current(s) == r.snack; }, 10000))
            << FloatingMessage::current(s).toStdString();
    }
    // The disabled job ran and carries its last run.
    EXPECT_TRUE(service->jobs()[1].lastRun);

    s->_confirmDelete(service->jobs()[0]);
    ASSERT_TRUE(find<QLabel>("schedDeleteMessage"));
    EXPECT_EQ(find<QLabel>("schedDeleteMessage")->text(), "Job \"Job ok\" akan dihapus permanen.");
    find<QPushButton>("schedDeleteCancel")->click();
    EXPECT_EQ(service->jobs().size(), 2);
    s->_confirmDelete(service->jobs()[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find<QPushButton>("schedDeleteConfirm") != nullptr; }, 2000));
    find<QPushButton>("schedDeleteConfirm")->click();
    ASSERT_EQ(service->jobs().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->findChildren<QWidget *>("schedJobCard").size() == 1; }, 2000));
    EXPECT_EQ(service->runs().size(), 2) << "the log keeps the deleted job's runs";
}

TEST_F(ScheduledScreenTest, ASecondWindowShowsTheListsReadOnly) {
    await(service->start());
    await(service->addJob(jobOf("a", ScheduledJobType::shellCommand, "true")));
    auto second = makeService(lock.path());
    screen(second.get());
    EXPECT_TRUE(second->lockedOut());
    EXPECT_TRUE(find<QLabel>("schedLockedLine")->isVisibleTo(window.get()));
    EXPECT_TRUE(find<QLabel>("schedBanner")->text().startsWith("Scheduler berhenti"));
    EXPECT_FALSE(find<QPushButton>("schedNewJob")->isEnabled());
    ASSERT_EQ(window->findChildren<QWidget *>("schedJobCard").size(), 1);
    EXPECT_FALSE(find<QWidget>("schedJobSwitch")->isEnabled());
    EXPECT_FALSE(find<QWidget>("schedJobMenu")->isEnabled());
    window.reset();
}

TEST_F(ScheduledScreenTest, TheEditorSavesAndSwitchingTypeKeepsTheConnection) {
    ConnectionProfile db("p1", "Shop", "MariaDB", "127.0.0.1", 3306, "u", "p");
    ConnectionProfile ssh("p2", "Box", "SSH Only", "10.0.0.1", 22, "u", "p");
    await(profiles->addProfile(ssh));
    await(profiles->addProfile(db));
    auto *s = screen();
    s->_openJobDialog();
    ScheduledJobDialog *d = dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->form().connectionId, QString("p1")) << "SSH Only profiles are not offered";
    d->findChild<QPushButton *>("jobTypeBackup")->click();
    d->findChild<QLineEdit *>("jobNameField")->setText("Nightly");
    d->findChild<QLineEdit *>("jobDatabaseField")->setText("shop");
    EXPECT_FALSE(d->_save());
    EXPECT_EQ(FloatingMessage::current(d), "Pilih folder output");
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return std::optional<QString>(home.path()); });
    d->findChild<QPushButton *>("jobPickFolder")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->form().outputDir == home.path(); }, 2000));
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) { return std::nullopt; });
    d->findChild<QPushButton *>("jobPickFolder")->click();
    QTest::qWait(50);
    EXPECT_EQ(d->form().outputDir, home.path()) << "a cancelled choice keeps the folder";
    d->findChild<QPushButton *>("jobTypeSql")->click();
    d->findChild<QPlainTextEdit *>("jobPayloadField")->setPlainText("SELECT 1");
    ASSERT_TRUE(d->_save());
    ASSERT_EQ(service->jobs().size(), 1);
    const ScheduledJob saved = service->jobs()[0];
    EXPECT_EQ(saved.type, ScheduledJobType::sqlQuery);
    EXPECT_EQ(saved.connectionId, QString("p1"));
    EXPECT_FALSE(saved.database);
    EXPECT_FALSE(saved.outputDir);
    EXPECT_FALSE(saved.compress);
    EXPECT_EQ(QUuid(saved.id).version(), QUuid::Random);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 2000));

    // Editing keeps the id, the switch and the position.
    s->_openJobDialog(saved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() != nullptr; }, 2000));
    dialog()->findChild<QLineEdit *>("jobNameField")->setText("Renamed");
    ASSERT_TRUE(dialog()->_save());
    ASSERT_EQ(service->jobs().size(), 1);
    EXPECT_EQ(service->jobs()[0].id, saved.id);
    EXPECT_EQ(service->jobs()[0].name, "Renamed");
}

TEST_F(ScheduledScreenTest, ClosingWithATypedJobAsks) {
    screen()->_openJobDialog();
    ScheduledJobDialog *d = dialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(Unsaved::holders(window.get()).isEmpty()) << "nothing typed yet";
    d->findChild<QPushButton *>("jobTypeShell")->click();
    d->findChild<QLineEdit *>("jobNameField")->setText("Sync");
    ASSERT_EQ(Unsaved::holders(window.get()).size(), 1);
    EXPECT_EQ(Unsaved::summaries(Unsaved::holders(window.get())), QStringList{"New Scheduled Job: Sync"});

    QFuture<bool> asked = Unsaved::settle(window.get(), Unsaved::holders(window.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel", 5000));
    EXPECT_FALSE(await(asked, 5000));
    ASSERT_TRUE(dialog()) << "cancel keeps the typed work";

    // Save runs the checks: without a command it stays, with one it saves.
    asked = Unsaved::settle(window.get(), Unsaved::holders(window.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_FALSE(await(asked, 5000));
    ASSERT_TRUE(dialog());
    EXPECT_EQ(FloatingMessage::current(dialog()), "Perintah shell wajib diisi");
    dialog()->findChild<QPlainTextEdit *>("jobPayloadField")->setPlainText("rsync -a /a /b");
    asked = Unsaved::settle(window.get(), Unsaved::holders(window.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(await(asked, 5000));
    ASSERT_EQ(service->jobs().size(), 1);
    EXPECT_EQ(service->jobs()[0].payload, "rsync -a /a /b");
    EXPECT_EQ(service->jobs()[0].type, ScheduledJobType::shellCommand);

    // Discard drops the typed job.
    QTest::qWait(50);
    auto *s = window->findChild<ScheduledTasksScreen *>();
    s->_openJobDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() != nullptr; }, 2000));
    dialog()->findChild<QLineEdit *>("jobNameField")->setText("Dropped");
    asked = Unsaved::settle(window.get(), Unsaved::holders(window.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(await(asked, 5000));
    EXPECT_EQ(service->jobs().size(), 1);
}

// With WF_SCREENSHOT set, the page with a job of each kind and a run log is saved at
// 1280 x 860 in both themes, for a person to look at.
TEST_F(ScheduledScreenTest, ThePageIsSavedForAPersonToLookAt) {
    if (qEnvironmentVariable("WF_SCREENSHOT").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    ScheduledJob dump = jobOf("d", ScheduledJobType::backupDb);
    dump.name = "Backup shop harian";
    dump.database = "shop";
    dump.outputDir = "/home/dev/backups";
    dump.compress = true;
    dump.intervalMinutes = 1440;
    dump.lastRun = clock->t;
    dump.lastStatus = true;
    dump.lastMessage = "OK — /home/dev/backups/shop_2026-03-07_09-05-00.sql.gz (1.5 MB), 2 lama dihapus";
    ScheduledJob sql = jobOf("s", ScheduledJobType::sqlQuery, "SELECT COUNT(*) FROM orders;");
    sql.name = "Hitung order";
    ScheduledJob shell = jobOf("h", ScheduledJobType::shellCommand, "exit 3");
    shell.name = "Rsync uploads";
    shell.enabled = false;
    for (const ScheduledJob &j : {dump, sql, shell}) await(service->addJob(j));
    await(service->runNow("h"));
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        screen();
        QTest::qWait(100);
        const QString path = qEnvironmentVariable("WF_SCREENSHOT");
        QDir().mkpath(QFileInfo(path).absolutePath());
        window->grab().save(QString(path).replace(".png", dark ? "-dark.png" : "-light.png"));
        window->findChild<ScheduledTasksScreen *>()->_openJobDialog(dump);
        QTest::qWait(100);
        window->grab().save(QString(path).replace(".png", dark ? "-editor-dark.png" : "-editor-light.png"));
        dialog()->discardUnsavedChanges();
        window.reset();
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace scheduled_tasks_screen_test
