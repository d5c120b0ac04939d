#include "domain/models/learning_content.h"

namespace learning {
namespace {

struct LearningLanguageRow {
    const char *name;
    const char *label;
    const char *badge;
    quint32 color;
};

// In the enumeration's order.
constexpr LearningLanguageRow kLearningLanguageRows[] = {
    {"python", "Python", "Py", 0xFF3B82F6},
    {"javascript", "JavaScript", "JS", 0xFFF59E0B},
    {"dart", "Dart", "Da", 0xFF06B6D4},
    {"php", "PHP", "PHP", 0xFF8B5CF6},
    {"go", "Go", "Go", 0xFF06B6D4},
    {"sql", "SQL", "SQL", 0xFFEF4444},
    {"java", "Java", "Ja", 0xFFD97706},
    {"typescript", "TypeScript", "TS", 0xFF3B82F6},
    {"bash", "Bash/CLI", "CLI", 0xFF6B7280},
    {"general", "General", "\U0001F4D6", 0xFF10B981},
};

const LearningLanguageRow &learningLanguageRow(SupportedLanguage language) {
    return kLearningLanguageRows[static_cast<int>(language)];
}

} // namespace

const QList<SupportedLanguage> &allLanguages() {
    static const QList<SupportedLanguage> all = [] {
        QList<SupportedLanguage> list;
        for (int i = 0; i < int(std::size(kLearningLanguageRows)); ++i) list.append(static_cast<SupportedLanguage>(i));
        return list;
    }();
    return all;
}

QString label(SupportedLanguage language) { return QString::fromUtf8(learningLanguageRow(language).label); }
QString badge(SupportedLanguage language) { return QString::fromUtf8(learningLanguageRow(language).badge); }
quint32 color(SupportedLanguage language) { return learningLanguageRow(language).color; }
QString name(SupportedLanguage language) { return QString::fromLatin1(learningLanguageRow(language).name); }
QString toString(SupportedLanguage language) { return "SupportedLanguage." + name(language); }

QList<SupportedLanguage> LearningConcept::availableLanguages() const {
    QList<SupportedLanguage> languages;
    languages.reserve(qsizetype(contents.size()));
    for (const LanguageLesson &lesson : contents) languages.append(lesson.language);
    return languages;
}

const ConceptContent *LearningConcept::content(SupportedLanguage language) const {
    for (const LanguageLesson &lesson : contents)
        if (lesson.language == language) return &lesson.content;
    return nullptr;
}

} // namespace learning
