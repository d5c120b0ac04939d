// The app-bar tools of SSHTerminalScreen that work on one session (recording and the saved
// log, port forwards, AI help, snippets) and on the whole profile (SFTP browser, pop-out).
#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/ai_message.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/ssh/ssh_snippet_vars.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "platform/durable_file.h"
#include "platform/window_launcher.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/ssh_terminal/port_forward_sheet.h"
#include "presentation/screens/ssh_terminal/ssh_terminal_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/terminal/ai_command_help.h"
#include "presentation/widgets/terminal/snippets_panel.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"

const QString SSHTerminalScreen::kExplainPrompt = QStringLiteral("Explain this terminal output/error and suggest a fix:");
const QString SSHTerminalScreen::kExplainSystemPrompt =
    QStringLiteral("You are a Linux/DevOps expert. Explain the terminal output or error concisely and suggest a concrete fix. "
                   "Use short markdown.");
const QString SSHTerminalScreen::kCommandSystemPrompt =
    QStringLiteral("You are a shell expert. Reply with ONLY a single safe shell command for Ubuntu Linux that accomplishes the "
                   "user request. No explanation, no markdown, no backticks, no comments — just the command on one line.");

namespace {
QFuture<void> finished() { return async::ready(); }
} // namespace

std::function<void(const QString &)> SSHTerminalScreen::toaster() {
    return [screen = QPointer<SSHTerminalScreen>(this)](const QString &text) {
        if (screen) screen->toast(text);
    };
}

void SSHTerminalScreen::sendToSession(SshTerminalSession &session, const QString &text) {
    if (!session.isConnected()) return;
    session.writeToShell(text.toUtf8() + '\n');
}

// --- recording and the log -------------------------------------------------------------------

void SSHTerminalScreen::toggleRecordActive() {
    SshTerminalSession *target = activeTarget();
    if (!target) return;
    if (target->isRecording())
        target->stopRecording();
    else
        target->startRecording();
    refreshBars();
    toast(tr_(target->isRecording() ? "sshterm_record_on" : "sshterm_record_stop"));
}

QFuture<void> SSHTerminalScreen::saveActiveLog() {
    SshTerminalSession *target = activeTarget();
    if (!target || !target->hasRecordedLog()) {
        toast(tr_("sshterm_record_empty"));
        return finished();
    }
    const QString text = target->recordedLog();
    const QString suggested = QStringLiteral("ssh-session-") + QString::number(target->index() + 1) + QStringLiteral(".log");
    auto done = async::startedPromise<void>();
    auto toClipboard = [this, text] {
        QApplication::clipboard()->setText(text);
        toast(tr_("sshterm_log_copied"));
    };
    const auto picked = FilePicker::saveFile(this, tr_("sshterm_record_save"), {.startIn = suggested});
    async::ended(picked).then(this, [this, picked, text, toClipboard, done] {
        std::optional<QString> path;
        try {
            path = QFuture<std::optional<QString>>(picked).result();
        } catch (...) {
            toClipboard();
            done->finish();
            return;
        }
        if (!path || path->isEmpty()) { // cancelled: not an error
            done->finish();
            return;
        }
        const QFuture<bool> written = QtConcurrent::run([path = *path, bytes = text.toUtf8()] { return DurableFile::write(path, bytes); });
        async::ended(written).then(this, [this, written, toClipboard, done] {
            bool ok = false;
            try {
                ok = QFuture<bool>(written).result();
            } catch (...) {
            }
            if (ok)
                toast(tr_("sshterm_record_saved"));
            else
                toClipboard();
            done->finish();
        });
    });
    return done->future();
}

// --- port forwards, SFTP, pop-out ------------------------------------------------------------

PortForwardSheet *SSHTerminalScreen::openPortForwardManager() {
    SshTerminalSession *target = activeTarget();
    if (!target || !target->client() || !target->isConnected()) {
        toast(tr_("sshterm_connecting"));
        return nullptr;
    }
    auto *sheet = new PortForwardSheet(this, sessionOf(target->index()), toaster());
    sheet->open();
    return sheet;
}

void SSHTerminalScreen::openSftpBrowser() {
    const auto all = sessions();
    const std::shared_ptr<SshClient> client = all.isEmpty() ? nullptr : all.first()->client();
    // Placeholder until SftpBrowserScreen lands: it is pushed here with m_profile and client.
    (void)client;
}

QFuture<void> SSHTerminalScreen::popOut() {
    auto done = async::startedPromise<void>();
    const QFuture<bool> launched = WindowLauncher::launchNewWindow(QStringLiteral("ssh_terminal"), m_profile.id);
    async::ended(launched).then(this, [this, launched, done] {
        bool ok = false;
        try {
            ok = QFuture<bool>(launched).result();
        } catch (...) {
        }
        if (!ok) toast(tr_("sshterm_popout_failed"));
        done->finish();
    });
    return done->future();
}

// --- AI --------------------------------------------------------------------------------------

std::optional<AiProviderConfig> SSHTerminalScreen::aiOrToast() {
    const AiProviderConfig config = stores<AiAssistantProvider>().activeConfig();
    if (config.apiKey.isEmpty()) {
        toast(tr_("sshterm_ai_no_key"));
        return std::nullopt;
    }
    return config;
}

QFuture<void> SSHTerminalScreen::explainOutput() {
    const auto config = aiOrToast();
    if (!config) return finished();
    SshTerminalSession *target = activeTarget();
    if (!target) return finished();
    QString text;
    if (const auto &range = target->terminalController()->selection())
        text = TerminalCopyUtil::terminalSelectionText(*target->terminal(), *range);
    if (text.trimmed().isEmpty()) text = TerminalCopyUtil::terminalScreenText(*target->terminal());
    if (text.trimmed().isEmpty()) {
        toast(tr_("sshterm_ai_explain_empty"));
        return finished();
    }
    if (text.size() > kExplainLimit) text = text.right(kExplainLimit);
    const QFuture<QString> answer =
        AiService::sendMessage(*config, {AiMessage::user(kExplainPrompt + QStringLiteral("\n\n") + text)}, kExplainSystemPrompt);
    return showAiResultSheet(this, answer, tr_("sshterm_ai_explain_title"));
}

QFuture<void> SSHTerminalScreen::openAiCommand() {
    const auto config = aiOrToast();
    if (!config) return finished();
    auto generate = [config = *config](const QString &request) {
        return AiService::sendMessage(config, {AiMessage::user(request)}, kCommandSystemPrompt);
    };
    auto done = async::startedPromise<void>();
    showAiCommandDialog(this, generate).then(this, [this, done](const std::optional<QString> &command) {
        if (command)
            if (SshTerminalSession *target = activeTarget()) sendToSession(*target, *command);
        done->finish();
    });
    return done->future();
}

// --- snippets --------------------------------------------------------------------------------

QFuture<void> SSHTerminalScreen::openSnippets() {
    auto done = async::startedPromise<void>();
    // Sends the final text to the target; the connecting toast when it is not connected.
    auto runCommand = [this, done](const QString &command) {
        if (SshTerminalSession *target = activeTarget()) {
            if (target->isConnected())
                sendToSession(*target, command);
            else
                toast(tr_("sshterm_connecting"));
        }
        done->finish();
    };
    showSnippetsSheet(this, AppTheme::colors().primary).then(this, [this, done, runCommand](const std::optional<QString> &picked) {
        if (!picked) {
            done->finish();
            return;
        }
        const QString command = *picked;
        const QStringList names = extractSnippetVars(command);
        if (names.isEmpty()) {
            runCommand(command);
            return;
        }
        showVariablePromptDialog(this, names).then(this, [done, runCommand, command](const std::optional<SnippetVarValues> &values) {
            if (!values) {
                done->finish();
                return;
            }
            runCommand(applySnippetVars(command, *values));
        });
    });
    return done->future();
}
