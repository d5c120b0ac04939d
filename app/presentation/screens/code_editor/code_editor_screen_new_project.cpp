// New projects: the wizard, the scaffolding run in the workspace's process slot with its
// progress dialog, the database preparation and its follow-up commands, and the recent list.
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <filesystem>
#include <system_error>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/project_db_service.h"
#include "platform/streaming_process.h"
#include "presentation/screens/code_editor/code_editor_run_rules.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/new_project_progress_dialog.h"
#include "presentation/screens/code_editor/new_project_templates.h"
#include "presentation/screens/code_editor/new_project_wizard_dialog.h"

using namespace NewProject;

namespace {

const QString kCreationRule = QString(52, QChar(0x2500));
constexpr int kMaxRecent = 10;

// Connects a child's two streams, split into lines, to the line adder.
void streamLines(StreamingProcess *process, QObject *context, const std::function<void(const QString &)> &addLine) {
    auto out = std::make_shared<CodeEditorRun::StreamDecoder>();
    auto err = std::make_shared<CodeEditorRun::StreamDecoder>();
    const auto lines = [addLine](const QString &chunk) {
        for (const QString &l : CodeEditorRun::chunkLines(chunk)) addLine(l);
    };
    QObject::connect(process, &StreamingProcess::standardOutput, context, [out, lines](const QByteArray &b) { lines(out->decode(b)); });
    QObject::connect(process, &StreamingProcess::standardError, context, [err, lines](const QByteArray &b) { lines(err->decode(b)); });
}

} // namespace

QFuture<void> CodeEditorScreen::showNewProjectWizard() {
    const Places places = m_hooks.newProjectPlaces ? *m_hooks.newProjectPlaces : Places::system();
    return NewProjectWizardDialog::ask(this, places)
        .then(m_life,
              [this, places](const std::optional<WizardResult> &result) -> QFuture<void> {
                  if (!result) return async::ready();
                  return createProject(*result, places);
              })
        .unwrap();
}

QFuture<void> CodeEditorScreen::createProject(const WizardResult &r, const Places &places) {
    if (!QFileInfo(r.parentPath).isDir()) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(r.parentPath.toStdString()), error);
        if (error || !QFileInfo(r.parentPath).isDir()) {
            const QString why = error ? QString::fromStdString(error.message()) : QStringLiteral("not a folder");
            showSnack(AppStrings::of(QStringLiteral("ce_failed_create_folder")) + QStringLiteral(": ") + why, true);
            return async::ready();
        }
        addTermLine(QStringLiteral("📁 Folder dibuat: ") + r.parentPath);
    }
    const ToolPaths tools = resolveTools(places);
    const QString line = commandLine(r, tools);
    const QProcessEnvironment env = environment(QProcessEnvironment::systemEnvironment(), places);
    const QString projectPath = r.parentPath + QLatin1Char('/') + r.projectName;
    setMode(EditorMode::local);

    auto *dialog = new NewProjectProgressDialog(this, r.projectName, r.frameworkId, r.version);
    QPointer<NewProjectProgressDialog> view = dialog;
    // The dialog lives in the window; it must not outlast the screen it would open a project in.
    connect(this, &QObject::destroyed, dialog, [dialog] { dialog->close(); });
    connect(dialog, &NewProjectProgressDialog::openProjectRequested, this, [this, projectPath] {
        m_state.localRoot = projectPath;
        m_state.localExpanded = {projectPath};
        rebuild();
        (void)loadLocalFileTree(projectPath);
    });
    dialog->open();
    const std::function<void(const QString &)> addLine = [this, view](const QString &text) {
        if (text.trimmed().isEmpty()) return;
        if (view) view->appendLine(text);
        addTermLine(text);
    };
    addLine(QStringLiteral("🚀 Membuat project: ") + r.projectName);
    addLine(QStringLiteral("📁 Parent: ") + r.parentPath);
    if (!r.version.isEmpty() && !r.version.contains(QLatin1String("Latest"))) addLine(QStringLiteral("🏷  Versi: ") + r.version);
    addLine(QStringLiteral("🔧 Command: ") + line);
    addLine(kCreationRule);

    // Finished when the run is done, or silently when the screen goes first.
    auto done = async::startedPromise<void>();
    auto *guard = new QObject(this);
    connect(guard, &QObject::destroyed, [done] {
        if (!done->future().isFinished()) done->finish();
    });
    const auto finish = [view, guard](int status) {
        if (view) view->markDone(status);
        delete guard;
    };

    // The run takes the one process slot: a server still running there is stopped first, or it
    // would be left without a way to stop it.
    if (m_state.serverProcess) stopServer();
    auto *run = new StreamingProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}, qApp);
    run->setWorkingDirectory(r.parentPath);
    run->setEnvironment(env);
    // A stopped group is still killed after its grace when the screen has gone.
    run->setDeleteWhenDone(true);
    if (m_hooks.stopGraceMs > 0) run->setStopGraceMs(m_hooks.stopGraceMs);
    m_startingRun = run;
    streamLines(run, this, addLine);
    connect(run, &StreamingProcess::started, this, [this, run] {
        if (m_startingRun == run) m_startingRun.clear();
        m_state.serverProcess = run;
        m_state.serverRunning = true;
        rebuild();
    });
    const auto release = [this, run] {
        if (m_startingRun == run) m_startingRun.clear();
        if (m_state.serverProcess != run) return; // Stop, or a later run, has the slot now
        m_state.serverProcess.clear();
        m_state.serverRunning = false;
        rebuild();
    };
    connect(run, &StreamingProcess::finished, this, [=, this](int code, bool crashed) {
        release();
        const int status = crashed ? -code : code;
        addLine(kCreationRule);
        addLine(status == 0 ? QStringLiteral("✅ Selesai! Project berhasil dibuat.")
                            : QStringLiteral("❌ Gagal (exit code: ") + QString::number(status) + QLatin1Char(')'));
        const auto wrapUp = [this, finish, status, projectPath, addLine] {
            if (status != 0) addLine(QStringLiteral("⚠ Tip: Pastikan composer/node/go tersedia di sistem."));
            finish(status);
            if (status != 0) return;
            if (!m_state.recentLocal.contains(projectPath)) {
                m_state.recentLocal.prepend(projectPath);
                if (m_state.recentLocal.size() > kMaxRecent) m_state.recentLocal = m_state.recentLocal.mid(0, kMaxRecent);
            }
            saveRecentProjects();
            rebuild();
        };
        if (status == 0 && r.dbConfig.engine != ProjectDbEngine::none) {
            async::ended(setupProjectDatabase(addLine, tools.forDatabase(), projectPath, r, env)).then(m_life, wrapUp);
            return;
        }
        wrapUp();
    });
    connect(run, &StreamingProcess::failed, this, [release, addLine, finish](const QString &message) {
        release();
        addLine(QStringLiteral("⚠ Error: ") + message);
        finish(1);
    });
    run->start();
    return done->future();
}

QFuture<void> CodeEditorScreen::setupProjectDatabase(const std::function<void(const QString &)> &addLine,
                                                     const QMap<QString, QString> &tools, const QString &projectPath,
                                                     const WizardResult &r, const QProcessEnvironment &env) {
    const ProjectDbConfig config = r.dbConfig;
    addLine(kCreationRule);
    addLine(QStringLiteral("🗄 Menyiapkan database ") + ProjectDbEngines::label(config.engine) + QStringLiteral("..."));
    return ProjectDbService::ensureDatabase(config, projectPath)
        .then(m_life,
              [=, this](const DbProvisionResult &result) {
                  const bool ready = result.connected && result.ready;
                  addLine((ready ? QStringLiteral("✅ ") : QStringLiteral("⚠ ")) + result.message);
                  const QFuture<QStringList> applied = ProjectDbService::applyToProject(config, r.frameworkId, projectPath);
                  return async::ended(applied).then(m_life, [=, this]() -> QFuture<void> {
                      try {
                          for (const QString &l : QFuture<QStringList>(applied).result()) addLine(l);
                      } catch (const std::exception &e) {
                          addLine(QStringLiteral("⚠ Error: ") + displayMessage(e));
                      }
                      if (!ready) {
                          addLine(QStringLiteral("⚠ Migrasi & pemasangan driver dilewati karena database belum siap."));
                          return async::ready();
                      }
                      // One after another, each waiting for the one before.
                      QFuture<void> chain = async::ready();
                      for (const PostCreateCommand &command : ProjectDbService::postCreateCommands(tools, config, r.frameworkId))
                          chain = chain
                                      .then(m_life,
                                            [=, this] {
                                                addLine(QStringLiteral("▶ ") + command.displayText());
                                                return runShellStep(command, projectPath, addLine, env)
                                                    .then(m_life, [addLine](int status) {
                                                        addLine(status == 0 ? QStringLiteral("✅ Selesai")
                                                                            : QStringLiteral("⚠ Gagal (exit code: ") +
                                                                                  QString::number(status) + QLatin1Char(')'));
                                                    });
                                            })
                                      .unwrap();
                      return chain;
                  })
                      .unwrap();
              })
        .unwrap();
}

QFuture<int> CodeEditorScreen::runShellStep(const PostCreateCommand &command, const QString &folder,
                                            const std::function<void(const QString &)> &addLine, const QProcessEnvironment &env) {
    QString program = command.program;
    if (program.contains(QLatin1Char('/')) && !ProjectDbService::isAbsolute(program)) program = folder + QLatin1Char('/') + program;
    // An optional command runs only where its program is, and its outcome never counts.
    if (command.optional && !QFileInfo(program).isExecutable()) return async::ready(0);
    const bool optional = command.optional;
    auto result = async::startedPromise<int>();
    // A child of the screen: it does not outlive it.
    auto *step = new StreamingProcess(program, command.arguments, this);
    step->setWorkingDirectory(folder);
    step->setEnvironment(env);
    step->setDeleteWhenDone(true);
    streamLines(step, this, addLine);
    connect(step, &StreamingProcess::finished, this, [result, optional](int code, bool crashed) {
        result->addResult(optional ? 0 : crashed ? -code : code);
        result->finish();
    });
    connect(step, &StreamingProcess::failed, this, [result, optional, addLine](const QString &message) {
        addLine(QStringLiteral("⚠ Error: ") + message);
        result->addResult(optional ? 0 : 1);
        result->finish();
    });
    step->start();
    return result->future();
}
