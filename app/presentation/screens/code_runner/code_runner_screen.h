#pragma once
// The code runner: an editor with a language bar, the run over SSH or an execution service,
// the output panel, an optional standard-input panel, saved programs and the Ask-AI sheet.
// Nothing is stored but the programs the user saves; the mode, the SSH host, the token, key
// and URL live as long as the screen.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "domain/models/code_execution_result.h"
#include "domain/models/connection_profile.h"
#include "presentation/widgets/unsaved_changes.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class CodeRunnerService;
class SyntaxHighlightController;
struct SupportedLanguage;

class CodeRunnerScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit CodeRunnerScreen(const QString &initialCode = {}, const QString &languageId = {}, QWidget *parent = nullptr);
    ~CodeRunnerScreen() override;

    QString languageId() const;
    QString code() const;
    ExecutionMode mode() const { return m_mode; }
    bool isRunning() const { return m_running; }
    bool configShown() const { return m_configShown; }
    const std::optional<CodeExecutionResult> &result() const { return m_result; }

    // Operations of the screen's controls (tests drive them too).
    void run();
    void changeLanguage(const QString &id);
    void reset();
    void setMode(ExecutionMode mode);
    void selectSshProfile(const ConnectionProfile &profile);
    void setStdinShown(bool shown);
    void setConfigShown(bool shown);
    void copyOutput();
    void copyCode();
    QString saveToFile(); // the path written, empty on failure
    void showLoadSheet();
    void showAskAi();
    // What the Ask-AI sheet's two buttons call.
    void useAiCode(const QString &code, const QString &languageId);
    void runAiCode(const QString &code, const QString &languageId);
    // The SSH-capable profiles the configuration panel offers, in the store's order.
    static QList<ConnectionProfile> sshProfiles(const QList<ConnectionProfile> &all);
    static QString sshItemLabel(const ConnectionProfile &profile);

    void setService(std::shared_ptr<CodeRunnerService> service); // tests: loopback addresses
    CodeRunnerService &service() const { return *m_service; }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildAppBar(QVBoxLayout *col);
    void buildLanguageBar(QVBoxLayout *col);
    void rebuildLanguageBar();
    void rebuildConfig();
    void rebuildOutput();
    void refreshBar();
    void applyColours();
    void applyWidth();
    void snack(const QString &text);
    void loaded(const QString &text, const SupportedLanguage &language);
    void setEditorText(const QString &text);

    const SupportedLanguage *m_lang;
    ExecutionMode m_mode = ExecutionMode::glot;
    std::optional<ConnectionProfile> m_sshProfile;
    bool m_running = false;
    std::optional<CodeExecutionResult> m_result;
    bool m_stdinShown = false;
    bool m_configShown = false;
    QString m_toggleStyle; // the kit's look of an icon button that is off
    QString m_lastSaved; // what was last saved or loaded; none of the samples
    std::shared_ptr<CodeRunnerService> m_service;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    SyntaxHighlightController *m_codeCtrl = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QPlainTextEdit *m_stdin = nullptr;
    QLineEdit *m_judge0Key = nullptr;
    QLineEdit *m_pistonUrl = nullptr;
    QLineEdit *m_glotToken = nullptr;
    QWidget *m_langBar = nullptr;
    QWidget *m_config = nullptr;
    QWidget *m_stdinPanel = nullptr;
    QWidget *m_editorColumn = nullptr;
    QWidget *m_outputPanel = nullptr;
    QPointer<QWidget> m_workDivider;
    QWidget *m_outputHeaderInfo = nullptr;
    QStackedWidget *m_outputViews = nullptr;
    QBoxLayout *m_work = nullptr;
    QPushButton *m_badge = nullptr;
    QPushButton *m_runButton = nullptr;
    QPushButton *m_configToggle = nullptr;
    QPushButton *m_stdinToggle = nullptr;
    QLabel *m_fileLabel = nullptr;
    QLabel *m_charCount = nullptr;
    QLabel *m_editorIcon = nullptr;
};
