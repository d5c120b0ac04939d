#include "domain/services/code_runner/code_runner_answers.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <climits>

#include "core/utils/json.h"
#include "domain/models/supported_language.h"
#include "domain/services/code_runner/code_runner_settings.h"

namespace {

Json codeRunFiles(const SupportedLanguage &language, const QString &code) {
    Json file = Json::object();
    file["name"] = (QStringLiteral("main.") + language.extension).toStdString();
    file["content"] = code.toStdString();
    return Json::array({file});
}

QByteArray codeRunDump(const Json &j) { return QByteArray::fromStdString(j.dump()); }

// The body as a JSON object; throws with the parser's text otherwise.
Json codeRunObject(const QByteArray &body) {
    Json j = Json::parse(body.constData(), body.constData() + body.size()); // throws on bad JSON
    if (!j.is_object()) throw std::runtime_error("the answer is not a JSON object");
    return j;
}

QString codeRunText(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

int codeRunInt(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 0;
    if (it->is_number_integer()) {
        const long long v = it->get<long long>();
        return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
    }
    const double d = it->get<double>();
    return d >= INT_MIN && d <= INT_MAX ? int(d) : 0;
}

QString codeRunError(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

namespace CodeRunAnswers {

QByteArray glotBody(const SupportedLanguage &language, const QString &code, const std::optional<QString> &input) {
    Json body = Json::object();
    body["files"] = codeRunFiles(language, code);
    if (input && !input->isEmpty()) body["stdin"] = input->toStdString();
    return codeRunDump(body);
}

QByteArray judge0Body(const SupportedLanguage &language, const QString &code, const std::optional<QString> &input) {
    Json body = Json::object();
    body["language_id"] = language.judge0Id;
    body["source_code"] = code.toStdString();
    if (input && !input->isEmpty()) body["stdin"] = input->toStdString();
    body["cpu_time_limit"] = 10;
    body["memory_limit"] = 128000;
    return codeRunDump(body);
}

QByteArray pistonBody(const SupportedLanguage &language, const QString &code, const std::optional<QString> &input) {
    Json body = Json::object();
    body["language"] = language.id.toStdString();
    body["version"] = SupportedLanguages::pistonVersion(language.id).toStdString();
    body["files"] = codeRunFiles(language, code);
    if (input && !input->isEmpty()) body["stdin"] = input->toStdString();
    body["run_timeout"] = 10000;
    return codeRunDump(body);
}

QString pistonEndpoint(const QString &baseUrl) {
    QString base = baseUrl;
    while (!base.isEmpty() && base.back().isSpace()) base.chop(1);
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QStringLiteral("/api/v2/execute");
}

CodeExecutionResult readGlot(int status, const QByteArray &body, const CodeRunnerSettings &settings) {
    const QString provider = QStringLiteral("glot");
    if (status == 401 || status == 403)
        return CodeExecutionResult::failure(provider, settings.glotName + QStringLiteral(" Token tidak valid.\nDaftar gratis di: ") +
                                                          settings.glotSignUpUrl + QStringLiteral(" (klik Sign Up)"));
    if (status != 200)
        return CodeExecutionResult::failure(provider, QStringLiteral("Glot Error %1: ").arg(status) + QString::fromUtf8(body));
    try {
        const Json j = codeRunObject(body);
        CodeExecutionResult r;
        r.provider = provider;
        r.stdout_ = codeRunText(j, "stdout");
        const QString err = codeRunText(j, "stderr");
        const QString error = codeRunText(j, "error");
        r.stderr_ = error.isEmpty() ? err : error;
        r.isError = !err.isEmpty() || !error.isEmpty();
        r.exitCode = r.isError ? 1 : 0;
        return r;
    } catch (const std::exception &e) {
        return CodeExecutionResult::failure(provider, settings.glotName + QStringLiteral(" Error: ") + codeRunError(e));
    }
}

CodeExecutionResult readJudge0(int status, const QByteArray &body, const CodeRunnerSettings &settings) {
    const QString provider = QStringLiteral("judge0");
    if (status == 401 || status == 403)
        return CodeExecutionResult::failure(provider, QStringLiteral("Judge0 API Key tidak valid atau expired.\nDaftar gratis di: ") +
                                                          settings.judge0SignUpUrl + QStringLiteral("\n(50 requests/hari gratis)"));
    if (status != 200 && status != 201)
        return CodeExecutionResult::failure(provider, QStringLiteral("Judge0 Error %1: ").arg(status) + QString::fromUtf8(body));
    try {
        const Json j = codeRunObject(body);
        CodeExecutionResult r;
        r.provider = provider;
        r.stdout_ = codeRunText(j, "stdout");
        r.stderr_ = codeRunText(j, "stderr");
        const QString compile = codeRunText(j, "compile_output");
        if (!compile.isEmpty()) r.compileOutput = compile;
        r.exitCode = codeRunInt(j, "exit_code");
        r.isError = r.exitCode != 0 || !r.stderr_.isEmpty();
        return r;
    } catch (const std::exception &e) {
        return CodeExecutionResult::failure(provider, QStringLiteral("Connection error: ") + codeRunError(e));
    }
}

CodeExecutionResult readPiston(int status, const QByteArray &body, const CodeRunnerSettings &settings) {
    const QString provider = QStringLiteral("piston");
    if (status == 401 || status == 403)
        return CodeExecutionResult::failure(provider, QStringLiteral("Piston API: Akses ditolak (%1).\nPublic URL ").arg(status) +
                                                          settings.pistonPublicUrl +
                                                          QStringLiteral(" sudah whitelist-only.\nSelf-host Piston: ") +
                                                          settings.pistonRepoUrl);
    if (status != 200)
        return CodeExecutionResult::failure(provider, QStringLiteral("Piston Error %1: ").arg(status) + QString::fromUtf8(body));
    try {
        const Json j = codeRunObject(body);
        const auto runIt = j.find("run");
        const Json run = runIt != j.end() && runIt->is_object() ? *runIt : Json::object();
        CodeExecutionResult r;
        r.provider = provider;
        r.stdout_ = codeRunText(run, "stdout");
        r.stderr_ = codeRunText(run, "stderr");
        r.exitCode = codeRunInt(run, "code");
        const auto compileIt = j.find("compile");
        if (compileIt != j.end() && compileIt->is_object()) {
            const QString compile = codeRunText(*compileIt, "stderr").trimmed();
            if (!compile.isEmpty()) r.compileOutput = compile;
        }
        r.isError = r.exitCode != 0 || !r.stderr_.isEmpty();
        return r;
    } catch (const std::exception &e) {
        return CodeExecutionResult::failure(provider, QStringLiteral("Piston Error: ") + codeRunError(e));
    }
}

QString extractCode(const QString &answer) {
    static const QRegularExpression fence(QStringLiteral("```[A-Za-z0-9_]*\\n?([\\s\\S]*?)```"));
    const auto m = fence.match(answer);
    return m.hasMatch() ? m.captured(1).trimmed() : answer.trimmed();
}

QString detectLang(const QString &answer, const QString &defaultId) {
    static const QRegularExpression tag(QStringLiteral("```([A-Za-z0-9_]+)"));
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("py"), QStringLiteral("python")},      {QStringLiteral("python3"), QStringLiteral("python")},
        {QStringLiteral("js"), QStringLiteral("javascript")},  {QStringLiteral("node"), QStringLiteral("javascript")},
        {QStringLiteral("ts"), QStringLiteral("typescript")},  {QStringLiteral("golang"), QStringLiteral("go")},
        {QStringLiteral("rs"), QStringLiteral("rust")},        {QStringLiteral("kt"), QStringLiteral("kotlin")},
        {QStringLiteral("rb"), QStringLiteral("ruby")},        {QStringLiteral("sh"), QStringLiteral("bash")},
        {QStringLiteral("shell"), QStringLiteral("bash")},
    };
    const auto m = tag.match(answer);
    if (!m.hasMatch()) return defaultId;
    const QString t = m.captured(1).toLower();
    return aliases.value(t, t);
}

} // namespace CodeRunAnswers
