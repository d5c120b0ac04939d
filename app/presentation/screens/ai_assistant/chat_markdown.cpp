#include "presentation/screens/ai_assistant/chat_markdown.h"

#include <QHash>
#include <QRegularExpression>

#include "domain/models/supported_language.h"

namespace ChatMarkdown {

QList<TextPart> parseMarkdown(const QString &content) {
    // A "++" ending is tried first so "```c++" carries the tag "c++" rather than "c".
    static const QRegularExpression fence(QStringLiteral("```(\\w+\\+\\+|\\w*)\\n?([\\s\\S]*?)```"));
    return splitFenced(content, fence);
}

bool isHtml(const QString &language, const QString &code) {
    const QString tag = language.toLower();
    if (tag == QLatin1String("html") || tag == QLatin1String("htm")) return true;
    return code.contains(QLatin1String("<!doctype html"), Qt::CaseInsensitive) ||
           code.contains(QLatin1String("<html"), Qt::CaseInsensitive);
}

std::optional<QString> runnableLangId(const QString &language, const QString &code) {
    static const QHash<QString, QString> ids = {
        {"python", "python"}, {"python3", "python"}, {"py", "python"},
        {"javascript", "javascript"}, {"js", "javascript"}, {"node", "javascript"},
        {"typescript", "typescript"}, {"ts", "typescript"},
        {"go", "go"}, {"golang", "go"},
        {"php", "php"},
        {"rust", "rust"}, {"rs", "rust"},
        {"java", "java"},
        {"c", "c"},
        {"cpp", "cpp"}, {"c++", "cpp"},
        {"ruby", "ruby"}, {"rb", "ruby"},
        {"bash", "bash"}, {"sh", "bash"}, {"shell", "bash"},
        {"dart", "dart"},
        {"kotlin", "kotlin"}, {"kt", "kotlin"},
    };
    if (isHtml(language, code)) return std::nullopt;
    const auto found = ids.constFind(language.trimmed().toLower());
    if (found == ids.constEnd()) return std::nullopt;
    return *found;
}

QString langEmoji(const QString &languageId) { return SupportedLanguages::iconOf(languageId); }

} // namespace ChatMarkdown
