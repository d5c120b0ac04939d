#pragma once
// The code runner's Ask-AI sheet: the user describes a program, the active AI provider writes it
// in the runner's language, and the sheet hands the code and its language back ("Use Code",
// "Run Now"). Both buttons close the sheet first, then call back.
#include <QString>
#include <functional>
#include <memory>

#include "presentation/widgets/overlay_panel.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;
struct SupportedLanguage;

class CodeRunnerAskAiSheet : public OverlayPanel {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString &code, const QString &languageId)>;
    CodeRunnerAskAiSheet(QWidget *host, const SupportedLanguage &language, Callback onUse, Callback onRun);
    ~CodeRunnerAskAiSheet() override;

    // The instruction sent as the system prompt.
    static QString instruction(const SupportedLanguage &language);
    static QString providerLabel(int providerType);

    void ask();
    QString code() const { return m_code; }
    QString lang() const { return m_lang; }
    QString error() const { return m_error; }
    bool isLoading() const { return m_loading; }
    QPlainTextEdit *promptField() const { return m_prompt; }
    QPushButton *generateButton() const { return m_generate; }
    QWidget *warning() const { return m_warning; }

private:
    void refresh();
    void finish(const Callback &cb);

    const SupportedLanguage &m_language;
    Callback m_onUse, m_onRun;
    QString m_code, m_lang, m_error;
    bool m_loading = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QPlainTextEdit *m_prompt = nullptr;
    QPushButton *m_generate = nullptr;
    QWidget *m_warning = nullptr;
    QLabel *m_provider = nullptr;
    QLabel *m_errorBox = nullptr;
    QWidget *m_resultBox = nullptr;
    QLabel *m_resultChip = nullptr;
    QLabel *m_resultCode = nullptr;
    QScrollArea *m_scroll = nullptr;
};
