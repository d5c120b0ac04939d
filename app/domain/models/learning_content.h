#pragma once
// The learning hub's lesson records: constant data made at build time from the data files of
// domain/data (see scripts/gen_learning_data.py). Every text is a view over a literal, so
// nothing here is read, parsed or copied at run time.
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <span>

// Its own namespace: the code runner has an unrelated `SupportedLanguage` table.
namespace learning {

enum class SupportedLanguage { python, javascript, dart, php, go, sql, java, typescript, bash, general };

// The ten values in their order.
const QList<SupportedLanguage> &allLanguages();
QString label(SupportedLanguage language);
QString badge(SupportedLanguage language);
quint32 color(SupportedLanguage language); // 0xAARRGGBB
QString name(SupportedLanguage language);  // "python"
QString toString(SupportedLanguage language); // "SupportedLanguage.python"

struct ConceptContent {
    QStringView explanation;
    std::span<const QStringView> keyPoints;
    QStringView codeExample;
};

// One entry of a concept's `contents`, in the order the languages are offered.
struct LanguageLesson {
    SupportedLanguage language;
    ConceptContent content;
};

struct LearningConcept {
    QStringView id;
    QStringView title;
    QStringView subtitle;
    std::span<const LanguageLesson> contents;

    // A new list of the languages of `contents`, in their order.
    QList<SupportedLanguage> availableLanguages() const;
    // The lesson for `language`, nullptr when the concept is not explained in it.
    const ConceptContent *content(SupportedLanguage language) const;
};

struct LearningLevel {
    int index = 0;
    QStringView title;
    QStringView subtitle;
    QStringView description;
    quint32 color = 0;
    QStringView emoji;
    // Shared records: a concept standing in two levels is the same object in both.
    QList<const LearningConcept *> concepts;
};

} // namespace learning
