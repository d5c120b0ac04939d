#pragma once
// The AI part of the settings sheet and the narrow settings tab: one chip per provider kind
// (gemini, claude, openai, groq) showing whether its key is set, the active one highlighted,
// and below them the key editor of the active kind.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

struct AiKindChip {
    QString kind;         // "gemini", "claude", "openai", "groq"
    QString symbol;       // "✦", "◆", "⬡", "⚡"
    QString displayName;  // "Google Gemini", ...
    QColor color;
    QString shortName() const { return displayName.section(QLatin1Char(' '), 0, 0); }
};

namespace AiSettings {
const QList<AiKindChip> &kinds();
// "● Set" / "○ Belum".
QString keyStatus(bool hasKey);
} // namespace AiSettings

class AiSettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit AiSettingsSection(QWidget *parent = nullptr);
    QString activeKind() const;
    bool hasKey(const QString &kind) const;
    void chooseKind(const QString &kind);
    void rebuild();
};
