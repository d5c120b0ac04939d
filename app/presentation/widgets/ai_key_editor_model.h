#pragma once
// What the API key editors share (the settings sheet's AI section, the AI chat's settings
// panel): the kind being edited, the masked flag, the connection test and its result line.
// The editor follows the store's active kind: when it changes the editor starts afresh for the
// new kind (its stored key, hidden, no result), and answers still arriving for the old kind are
// dropped. The views own their fields and texts; they hand the field's text in.
#include <QObject>
#include <QString>

#include "domain/models/ai_provider_config.h"

class AiAssistantProvider;
class QIcon;
class QColor;
class QLineEdit;

class AiKeyEditorModel : public QObject {
    Q_OBJECT
public:
    explicit AiKeyEditorModel(AiAssistantProvider &store, QObject *parent = nullptr);

    AiAssistantProvider &store() const { return m_store; }
    AiProviderType type() const { return m_type; }
    // The stored key of the kind (what a fresh field shows).
    QString storedKey() const;
    bool isObscured() const { return m_obscured; }
    bool isTesting() const { return m_testing; }
    QString result() const { return m_result; }
    bool resultIsSuccess() const { return m_result.startsWith(QStringLiteral("✅")); }

    void toggleObscured();
    // The user typed: the result line goes.
    void edited();
    // Stores the trimmed text as the kind's key: saved(), or saveFailed() with the reason.
    void save(const QString &fieldText);
    // Stores the key the same way, then tests the active configuration; tested() with the
    // result ("✅ Berhasil! Response: ..." or "❌ " + the reason, a failed save included).
    // Nothing while a test runs.
    void test(const QString &fieldText);

Q_SIGNALS:
    // The active kind changed: the field is to show storedKey(), hidden.
    void restarted();
    // The masked flag, the testing flag or the result changed.
    void stateChanged();
    void saved();
    void saveFailed(const QString &message);
    void tested();

private:
    void restart();

    AiAssistantProvider &m_store;
    AiProviderType m_type;
    int m_generation = 0;
    bool m_obscured = true;
    bool m_testing = false;
    QString m_result;
};

// A key field shown masked or plain, and the icon its eye button shows for that.
void showAiKeyMasked(QLineEdit *field, bool hidden);
QIcon aiKeyEyeIcon(bool hidden, const QColor &color, int size);
