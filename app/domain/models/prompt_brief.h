#pragma once
// The prompt engineer's records: the brief the user describes (four choices with their labels
// and the texts the requests carry), the user's answer to a clarifying question, the questions
// and options the AI writes, a round of them, the generated prompt, and the failure the
// prompt engineer raises.
//
// Reading the AI's JSON is tolerant: a missing or null value reads as its default, a value of
// another kind in its text form ("5", "true"). Only a list-valued key ("questions", "options",
// "tips") holding something else fails, with PromptEngineerException naming the key.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"

// Declaration order is the order of the chips; JSON and stored forms use the value names.
enum class PromptCategory { coding, writing, data, image, sql, agent, research, marketing };
enum class PromptTargetAi { claude, chatgpt, gemini, llama, imageGen, generic };
enum class PromptLanguage { indonesian, english, followInput };
enum class PromptDetail { concise, balanced, veryDetailed };

// Per enumeration: every value, its name, the text form ("PromptCategory.coding"), the label
// the chip shows (from the string table, or a fixed name for the target models) and the text
// the requests carry.
namespace PromptCategories {
const QList<PromptCategory> &all();
QString name(PromptCategory v);
QString textForm(PromptCategory v);
QString labelKey(PromptCategory v); // "pe_cat_" + name
QString label(PromptCategory v);
QString promptText(PromptCategory v);
} // namespace PromptCategories

namespace PromptTargets {
const QList<PromptTargetAi> &all();
QString name(PromptTargetAi v);
QString textForm(PromptTargetAi v);
QString label(PromptTargetAi v); // the same in both languages
QString promptText(PromptTargetAi v);
} // namespace PromptTargets

namespace PromptLanguages {
const QList<PromptLanguage> &all();
QString name(PromptLanguage v);
QString textForm(PromptLanguage v);
QString labelKey(PromptLanguage v);
QString label(PromptLanguage v);
QString promptText(PromptLanguage v);
} // namespace PromptLanguages

namespace PromptDetails {
const QList<PromptDetail> &all();
QString name(PromptDetail v);
QString textForm(PromptDetail v);
QString labelKey(PromptDetail v);
QString label(PromptDetail v);
QString promptText(PromptDetail v);
} // namespace PromptDetails

namespace PromptJson {
// The text itself for a JSON text, the printed value for anything else (5 → "5", null → "null").
QString textForm(const Json &value);
// The text form of object[key]; `absent` when the key is missing or null.
QString textOr(const Json &object, const char *key, const QString &absent = {});
// The array under key: none when missing or null; PromptEngineerException when it is another
// kind of value.
std::optional<Json> listOf(const Json &object, const char *key);
} // namespace PromptJson

// The failure of the prompt engineer; its text form is the message alone.
class PromptEngineerException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return message(); }
    void raise() const override { throw *this; }
    PromptEngineerException *clone() const override { return new PromptEngineerException(*this); }
};

struct PromptBrief {
    QString goal; // trimmed by the wizard
    PromptCategory category = PromptCategory::coding;
    PromptTargetAi targetAi = PromptTargetAi::generic;
    PromptLanguage language = PromptLanguage::followInput;
    PromptDetail detail = PromptDetail::balanced;

    // {"goal", "category", "targetAi", "language", "detail"}: the goal and the value names.
    Json toJson() const;
};

// The user's answer to one question, filed under the question's id.
struct PromptAnswer {
    QString questionId;
    QString question;
    QStringList selected; // option labels in the order chosen
    QString custom;       // as typed, not trimmed

    static PromptAnswer empty(const QString &questionId, const QString &question) { return {questionId, question, {}, {}}; }
    bool isEmpty() const;
    // The selected labels, then the trimmed custom text when there is one, joined by " · ".
    QString display() const;
    PromptAnswer copyWith(std::optional<QStringList> selected, std::optional<QString> custom = std::nullopt) const;
    bool operator==(const PromptAnswer &) const = default;
};

struct PromptOption {
    QString label;
    QString hint; // may be empty

    // A text is the label; an object gives "label" (else "text") and "hint" (else
    // "description"); anything else an option with an empty label.
    static PromptOption fromJson(const Json &value);
    bool operator==(const PromptOption &) const = default;
};

struct PromptQuestion {
    QString id;
    QString question;
    QString why; // may be empty
    QList<PromptOption> options;
    bool multi = false;

    // `position` counts every element of the list the object came from: a missing id is
    // "q" + position. Options with a blank label are dropped.
    static PromptQuestion fromJson(const Json &object, int position);
    bool operator==(const PromptQuestion &) const = default;
};

struct PromptQuestionRound {
    QList<PromptQuestion> questions; // at least one
    int readiness = 0;               // 0..100
    QString note;
};

struct GeneratedPrompt {
    QString title;
    QString prompt; // never empty
    QString systemPrompt;
    QList<QPair<QString, QString>> breakdown; // in the order the model sent
    QStringList tips;
};
