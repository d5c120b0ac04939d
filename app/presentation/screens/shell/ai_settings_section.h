#pragma once
// The AI part of the settings sheet and the narrow settings tab: one chip per provider kind
// (gemini, claude, openai, groq) showing whether its key is set, the active one highlighted,
// and below them the key editor of the active kind.
#include <QWidget>

class AiAssistantProvider;
class SettingsApiKeyInput;

namespace AiSettings {
// "● Set" / "○ Belum".
QString keyStatus(bool hasKey);
// The first word of a kind's display name ("Google" of "Google Gemini").
QString shortName(const QString &displayName);
} // namespace AiSettings

class AiSettingsSection : public QWidget {
    Q_OBJECT
public:
    // `store` defaults to the application's AiAssistantProvider.
    explicit AiSettingsSection(QWidget *parent = nullptr, AiAssistantProvider *store = nullptr);
    SettingsApiKeyInput *keyInput() const { return m_input; }
    // A chip tapped: its kind becomes the active one.
    void chooseKind(const QString &kindName);

private:
    void rebuildChips();

    AiAssistantProvider &m_store;
    QWidget *m_chips = nullptr;
    SettingsApiKeyInput *m_input = nullptr;
    bool m_queued = false;
};
