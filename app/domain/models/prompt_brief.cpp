#include "domain/models/prompt_brief.h"

#include <array>

#include "core/l10n/app_strings.h"

namespace {

// One row of an enumeration's table: the value name, the label key (or the fixed label of a
// target model) and the text the requests carry.
struct BriefRow {
    const char *name;
    const char *label;
    const char *prompt;
};

constexpr std::array<BriefRow, 8> kCategoryRows{{
    {"coding", "pe_cat_coding", "Code / software development"},
    {"writing", "pe_cat_writing", "Writing / content"},
    {"data", "pe_cat_data", "Data analysis"},
    {"image", "pe_cat_image", "Image / visual generation"},
    {"sql", "pe_cat_sql", "SQL / database"},
    {"agent", "pe_cat_agent", "Agent or system prompt"},
    {"research", "pe_cat_research", "Research / summarization"},
    {"marketing", "pe_cat_marketing", "Marketing / copywriting"},
}};

constexpr std::array<BriefRow, 6> kTargetRows{{
    {"claude", "Claude", "Anthropic Claude"},
    {"chatgpt", "ChatGPT", "OpenAI ChatGPT / GPT-4 class"},
    {"gemini", "Gemini", "Google Gemini"},
    {"llama", "Llama / Groq", "Open models (Llama / Mixtral / Gemma)"},
    {"imageGen", "Image AI", "Image generator (Midjourney / DALL-E / SD)"},
    {"generic", "Generic", "Any modern LLM"},
}};

constexpr std::array<BriefRow, 3> kLanguageRows{{
    {"indonesian", "pe_lang_id", "Indonesian"},
    {"english", "pe_lang_en", "English"},
    {"followInput", "pe_lang_follow", "the same language as the user's goal text"},
}};

constexpr std::array<BriefRow, 3> kDetailRows{{
    {"concise", "pe_detail_concise", "concise (short, no filler)"},
    {"balanced", "pe_detail_balanced", "balanced"},
    {"veryDetailed", "pe_detail_verbose", "very detailed (thorough, spelled out)"},
}};

template <typename E, size_t N> const BriefRow &briefRowOf(const std::array<BriefRow, N> &rows, E v) { return rows.at(size_t(v)); }

template <typename E, size_t N> QList<E> briefValues(const std::array<BriefRow, N> &) {
    QList<E> out;
    for (size_t i = 0; i < N; ++i) out << E(i);
    return out;
}

QString briefText(const char *text) { return QString::fromUtf8(text); }

} // namespace

namespace PromptCategories {
const QList<PromptCategory> &all() {
    static const QList<PromptCategory> values = briefValues<PromptCategory>(kCategoryRows);
    return values;
}
QString name(PromptCategory v) { return briefText(briefRowOf(kCategoryRows, v).name); }
QString textForm(PromptCategory v) { return QStringLiteral("PromptCategory.") + name(v); }
QString labelKey(PromptCategory v) { return QStringLiteral("pe_cat_") + name(v); }
QString label(PromptCategory v) { return AppStrings::of(labelKey(v)); }
QString promptText(PromptCategory v) { return briefText(briefRowOf(kCategoryRows, v).prompt); }
} // namespace PromptCategories

namespace PromptTargets {
const QList<PromptTargetAi> &all() {
    static const QList<PromptTargetAi> values = briefValues<PromptTargetAi>(kTargetRows);
    return values;
}
QString name(PromptTargetAi v) { return briefText(briefRowOf(kTargetRows, v).name); }
QString textForm(PromptTargetAi v) { return QStringLiteral("PromptTargetAi.") + name(v); }
QString label(PromptTargetAi v) { return briefText(briefRowOf(kTargetRows, v).label); }
QString promptText(PromptTargetAi v) { return briefText(briefRowOf(kTargetRows, v).prompt); }
} // namespace PromptTargets

namespace PromptLanguages {
const QList<PromptLanguage> &all() {
    static const QList<PromptLanguage> values = briefValues<PromptLanguage>(kLanguageRows);
    return values;
}
QString name(PromptLanguage v) { return briefText(briefRowOf(kLanguageRows, v).name); }
QString textForm(PromptLanguage v) { return QStringLiteral("PromptLanguage.") + name(v); }
QString labelKey(PromptLanguage v) { return briefText(briefRowOf(kLanguageRows, v).label); }
QString label(PromptLanguage v) { return AppStrings::of(labelKey(v)); }
QString promptText(PromptLanguage v) { return briefText(briefRowOf(kLanguageRows, v).prompt); }
} // namespace PromptLanguages

namespace PromptDetails {
const QList<PromptDetail> &all() {
    static const QList<PromptDetail> values = briefValues<PromptDetail>(kDetailRows);
    return values;
}
QString name(PromptDetail v) { return briefText(briefRowOf(kDetailRows, v).name); }
QString textForm(PromptDetail v) { return QStringLiteral("PromptDetail.") + name(v); }
QString labelKey(PromptDetail v) { return briefText(briefRowOf(kDetailRows, v).label); }
QString label(PromptDetail v) { return AppStrings::of(labelKey(v)); }
QString promptText(PromptDetail v) { return briefText(briefRowOf(kDetailRows, v).prompt); }
} // namespace PromptDetails

namespace PromptJson {

QString textForm(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return json::dump(value);
}

QString textOr(const Json &object, const char *key, const QString &absent) {
    if (!object.is_object()) return absent;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return absent;
    return textForm(*it);
}

std::optional<Json> listOf(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_array())
        throw PromptEngineerException(QStringLiteral("Format jawaban AI tidak sesuai: \"%1\" seharusnya list, bukan %2.")
                                          .arg(QString::fromLatin1(key), QString::fromLatin1(it->type_name())));
    std::optional<Json> list;
    list.emplace(*it);
    return list;
}

} // namespace PromptJson

Json PromptBrief::toJson() const {
    return Json{{"goal", goal},
                {"category", PromptCategories::name(category)},
                {"targetAi", PromptTargets::name(targetAi)},
                {"language", PromptLanguages::name(language)},
                {"detail", PromptDetails::name(detail)}};
}

bool PromptAnswer::isEmpty() const { return selected.isEmpty() && custom.trimmed().isEmpty(); }

QString PromptAnswer::display() const {
    QStringList parts = selected;
    const QString extra = custom.trimmed();
    if (!extra.isEmpty()) parts << extra;
    return parts.join(QStringLiteral(" · "));
}

PromptAnswer PromptAnswer::copyWith(std::optional<QStringList> newSelected, std::optional<QString> newCustom) const {
    return {questionId, question, newSelected.value_or(selected), newCustom.value_or(custom)};
}

PromptOption PromptOption::fromJson(const Json &value) {
    if (value.is_string()) return {PromptJson::textForm(value), QString()};
    if (!value.is_object()) return {};
    const auto pick = [&](const char *first, const char *second) {
        const auto it = value.find(first);
        return it != value.end() && !it->is_null() ? PromptJson::textForm(*it) : PromptJson::textOr(value, second);
    };
    return {pick("label", "text"), pick("hint", "description")};
}

PromptQuestion PromptQuestion::fromJson(const Json &object, int position) {
    PromptQuestion q;
    q.id = PromptJson::textOr(object, "id", QStringLiteral("q") + QString::number(position));
    q.question = PromptJson::textOr(object, "question");
    q.why = PromptJson::textOr(object, "why");
    const auto multi = object.find("multi");
    q.multi = multi != object.end() && multi->is_boolean() && multi->get<bool>();
    if (const auto options = PromptJson::listOf(object, "options")) {
        for (const Json &element : *options) {
            PromptOption option = PromptOption::fromJson(element);
            if (!option.label.trimmed().isEmpty()) q.options << option;
        }
    }
    return q;
}
