#include "presentation/widgets/ai_key_editor_model.h"

#include <QIcon>
#include <QLineEdit>

#include "core/theme/material_icons.h"

#include "core/utils/app_exception.h"
#include "presentation/providers/ai_assistant_provider.h"

AiKeyEditorModel::AiKeyEditorModel(AiAssistantProvider &store, QObject *parent)
    : QObject(parent), m_store(store), m_type(store.activeType()) {
    connect(&m_store, &Store::changed, this, [this] {
        if (m_store.activeType() != m_type) restart();
    });
}

QString AiKeyEditorModel::storedKey() const { return m_store.allConfigs().value(m_type, AiProviderConfig(m_type)).apiKey; }

void AiKeyEditorModel::restart() {
    ++m_generation;
    m_type = m_store.activeType();
    m_obscured = true;
    m_testing = false;
    m_result.clear();
    Q_EMIT restarted();
    Q_EMIT stateChanged();
}

void AiKeyEditorModel::toggleObscured() {
    m_obscured = !m_obscured;
    Q_EMIT stateChanged();
}

void AiKeyEditorModel::edited() {
    if (m_result.isEmpty()) return;
    m_result.clear();
    Q_EMIT stateChanged();
}

void AiKeyEditorModel::save(const QString &fieldText) {
    const int generation = m_generation;
    m_store.updateConfig(m_store.activeConfig().copyWith(fieldText.trimmed()))
        .then(this,
              [this, generation] {
                  if (generation == m_generation) Q_EMIT saved();
              })
        .onFailed(this, [this, generation](const std::exception &e) {
            if (generation == m_generation) Q_EMIT saveFailed(displayMessage(e));
        });
}

void AiKeyEditorModel::test(const QString &fieldText) {
    if (m_testing) return;
    const int generation = m_generation;
    auto show = [this, generation](const QString &result) {
        if (generation != m_generation) return;
        m_result = result;
        m_testing = false;
        Q_EMIT stateChanged();
        Q_EMIT tested();
    };
    m_store.updateConfig(m_store.activeConfig().copyWith(fieldText.trimmed()))
        .then(this,
              [this, generation, show] {
                  if (generation != m_generation) return;
                  m_testing = true;
                  m_result.clear();
                  Q_EMIT stateChanged();
                  m_store.testConnection().then(this, show);
              })
        .onFailed(this, [show](const std::exception &e) { show(QStringLiteral("❌ ") + displayMessage(e)); });
}

void showAiKeyMasked(QLineEdit *field, bool hidden) {
    field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    // No predictions or automatic replacements while the key is masked.
    field->setInputMethodHints(hidden ? Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
                                      : Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

QIcon aiKeyEyeIcon(bool hidden, const QColor &color, int size) {
    return MaterialIcons::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), color, size);
}
