#pragma once
// The API key input of the settings sheet's AI section, for the kind active in the AI store:
// paste and save the key, pick the model, test the connection, open the provider's key page.
// When the active kind changes the input starts afresh for the new kind (its stored key,
// hidden, no status), as a new input would (AiKeyEditorModel).
#include <QString>
#include <QUrl>
#include <QWidget>

#include "domain/models/ai_provider_config.h"

class AiAssistantProvider;
class AiKeyEditorModel;
class BusySpinner;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QAction;

class SettingsApiKeyInput : public QWidget {
    Q_OBJECT
public:
    // `store` defaults to the application's AiAssistantProvider.
    explicit SettingsApiKeyInput(QWidget *parent = nullptr, AiAssistantProvider *store = nullptr);

    // The page where a kind's keys are made: the preference "ai_key_page_" + kind name, else
    // the provider's own page.
    static QUrl keyPage(AiProviderType type);

    AiProviderType type() const;
    QLineEdit *keyField() const { return m_field; }
    bool isObscured() const;
    bool isTesting() const;
    QString statusText() const;
    QString keyStateText() const;

    void toggleObscured();
    // Stores the trimmed field text as the kind's key and confirms it.
    void save();
    // Stores the key the same way, then tests the connection.
    void test();
    void openKeyPage();

Q_SIGNALS:
    void saved();
    void tested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restart();
    void refreshHeader();
    void refreshStatus();
    void refreshTestButton();
    void refreshMask();

    AiAssistantProvider &m_store;
    AiKeyEditorModel *m_model;

    QLabel *m_glyph = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_keyState = nullptr;
    QToolButton *m_modelButton = nullptr;
    QLineEdit *m_field = nullptr;
    QAction *m_eye = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_test = nullptr;
    BusySpinner *m_spinner = nullptr;
    QPushButton *m_keyPage = nullptr;
    QLabel *m_statusLabel = nullptr;
};
