#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "domain/models/code_execution_result.h"
#include "domain/models/supported_language.h"
#include "domain/services/code_runner/code_runner_answers.h"
#include "domain/services/code_runner/code_runner_script.h"
#include "domain/services/code_runner/code_runner_settings.h"

namespace code_runner_answers_test {
namespace {

TEST(CodeRunnerLanguages, TableAndLookup) {
    const auto &all = SupportedLanguages::all();
    ASSERT_EQ(all.size(), 13);
    QStringList ids;
    for (const auto &l : all) {
        ids << l.id;
        const int lines = int(l.sample.count('\n'));
        EXPECT_GE(lines, 8) << l.id.toStdString();
        EXPECT_LE(lines, 20) << l.id.toStdString();
        EXPECT_TRUE(l.sample.contains("World") && l.sample.contains("Wrenfold")) << l.id.toStdString();
    }
    EXPECT_EQ(ids.join(","), "python,javascript,typescript,go,php,rust,java,c,cpp,ruby,bash,dart,kotlin");
    EXPECT_EQ(SupportedLanguages::select("Python").id, "python");
    EXPECT_EQ(SupportedLanguages::select("cobol").id, "python");
    EXPECT_EQ(SupportedLanguages::select("KOTLIN").judge0Id, 78);
    EXPECT_EQ(SupportedLanguages::select("cpp").color, 0xFF00599Cu);
    EXPECT_EQ(SupportedLanguages::pistonVersion("kotlin"), "1.8.20");
    EXPECT_EQ(SupportedLanguages::pistonVersion("cobol"), "*");
    EXPECT_TRUE(SupportedLanguages::isSample(SupportedLanguages::select("ruby").sample));
    EXPECT_FALSE(SupportedLanguages::isSample(SupportedLanguages::select("ruby").sample + " "));
}

TEST(CodeRunnerResult, CombinedOutput) {
    struct Case {
        std::optional<QString> compile;
        QString out, err, expected;
    } cases[] = {
        {std::nullopt, "", "", ""},
        {std::nullopt, "", "boom", "[stderr]\nboom"},
        {QString("warn"), "hi\n", "", "[Compile Output]\nwarn\nhi"},
        {QString(""), "  a  ", "", "a"},
        {QString("c"), "o", "e", "[Compile Output]\nc\no\n[stderr]\ne"},
    };
    for (const Case &c : cases) {
        CodeExecutionResult r;
        r.compileOutput = c.compile;
        r.stdout_ = c.out;
        r.stderr_ = c.err;
        EXPECT_EQ(r.combinedOutput(), c.expected) << c.out.toStdString() << "|" << c.err.toStdString();
    }
    EXPECT_EQ(codeRunElapsedMs(1999), 1.0);
    EXPECT_EQ(codeRunElapsedMs(999), 0.0);
}

TEST(CodeRunnerAnswers, ServiceAnswers) {
    const CodeRunnerSettings s;
    struct Case {
        const char *name;
        int which; // 0 glot, 1 judge0, 2 piston
        int status;
        QByteArray body;
        int exitCode;
        bool isError;
        QString stdout_;
        QString stderr_;
        std::optional<QString> compile;
    } cases[] = {
        {"glot ok", 0, 200, R"({"stdout":"hi\n","stderr":"","error":""})", 0, false, "hi\n", "", std::nullopt},
        {"glot stderr only", 0, 200, R"({"stdout":"","stderr":"warn"})", 1, true, "", "warn", std::nullopt},
        {"glot error wins", 0, 200, R"({"stderr":"warn","error":"bad"})", 1, true, "", "bad", std::nullopt},
        {"glot neither", 0, 200, R"({})", 0, false, "", "", std::nullopt},
        {"glot 401", 0, 401, "", -1, true, "", "Glot Token tidak valid.\nDaftar gratis di: " + s.glotSignUpUrl + " (klik Sign Up)", std::nullopt},
        {"glot 500", 0, 500, "oops", -1, true, "", "Glot Error 500: oops", std::nullopt},
        {"glot not json", 0, 200, "<html>", -1, true, "", "", std::nullopt},
        {"judge0 compile only", 1, 201, R"({"stdout":null,"stderr":null,"compile_output":"err: x","exit_code":null})", 0, false, "", "", QString("err: x")},
        {"judge0 exit", 1, 200, R"({"stdout":"a","stderr":"","exit_code":3})", 3, true, "a", "", std::nullopt},
        {"judge0 403", 1, 403, "", -1, true, "", "Judge0 API Key tidak valid atau expired.\nDaftar gratis di: " + s.judge0SignUpUrl + "\n(50 requests/hari gratis)", std::nullopt},
        {"judge0 429", 1, 429, "slow", -1, true, "", "Judge0 Error 429: slow", std::nullopt},
        {"judge0 array", 1, 200, "[]", -1, true, "", "", std::nullopt},
        {"piston ok", 2, 200, R"({"run":{"stdout":"x","stderr":"","code":0},"compile":{"stderr":"  warn \n"}})", 0, false, "x", "", QString("warn")},
        {"piston no run", 2, 200, R"({"compile":{"stderr":""}})", 0, false, "", "", std::nullopt},
        {"piston code", 2, 200, R"({"run":{"stderr":"e","code":2}})", 2, true, "", "e", std::nullopt},
        {"piston 401", 2, 401, "", -1, true, "", "Piston API: Akses ditolak (401).\nPublic URL " + s.pistonPublicUrl + " sudah whitelist-only.\nSelf-host Piston: " + s.pistonRepoUrl, std::nullopt},
        {"piston 502", 2, 502, "gw", -1, true, "", "Piston Error 502: gw", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CodeExecutionResult r = c.which == 0   ? CodeRunAnswers::readGlot(c.status, c.body, s)
                                      : c.which == 1 ? CodeRunAnswers::readJudge0(c.status, c.body, s)
                                                     : CodeRunAnswers::readPiston(c.status, c.body, s);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.isError, c.isError);
        EXPECT_EQ(r.stdout_, c.stdout_);
        if (!c.stderr_.isEmpty()) {
            EXPECT_EQ(r.stderr_, c.stderr_);
        }
        EXPECT_EQ(r.compileOutput, c.compile);
        EXPECT_EQ(r.provider, QString(c.which == 0 ? "glot" : c.which == 1 ? "judge0" : "piston"));
    }
    // Unreadable bodies carry each service's own prefix.
    EXPECT_TRUE(CodeRunAnswers::readGlot(200, "x", s).stderr_.startsWith("Glot Error: "));
    EXPECT_TRUE(CodeRunAnswers::readJudge0(200, "x", s).stderr_.startsWith("Connection error: "));
    EXPECT_TRUE(CodeRunAnswers::readPiston(200, "x", s).stderr_.startsWith("Piston Error: "));
    CodeExecutionResult compiled = CodeRunAnswers::readJudge0(200, R"({"compile_output":"c","exit_code":null})", s);
    EXPECT_TRUE(compiled.combinedOutput().startsWith("[Compile Output]\n"));
}

TEST(CodeRunnerAnswers, AiExtractionAndDetection) {
    struct Case {
        const char *answer;
        QString code;
        QString lang;
    } cases[] = {
        {"Here:\n```py\nprint(1)\n```\nbye", "print(1)", "python"},
        {"```Python\nx = 1\n```", "x = 1", "python"},
        {"```Cobol\nDISPLAY 'x'\n```", "DISPLAY 'x'", "cobol"},
        {"```c++\nint main(){}\n```", "++\nint main(){}", "c"},
        {"```js\na()\n```\n```py\nb()\n```", "a()", "javascript"},
        {"```py\nopen but never closed", "```py\nopen but never closed", "python"},
        {"  just code  ", "just code", "rust"},
        {"```\nplain\n```", "plain", "rust"},
        {"```shell\nls\n```", "ls", "bash"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CodeRunAnswers::extractCode(c.answer), c.code) << c.answer;
        EXPECT_EQ(CodeRunAnswers::detectLang(c.answer, "rust"), c.lang) << c.answer;
    }
}

TEST(CodeRunnerScript, BuildsAPrivateFolderScript) {
    const SupportedLanguage &py = SupportedLanguages::select("python");
    int calls = 0;
    // The first draw gives the marker that the program holds as a line; the second is used.
    const QString code = "print(1)\nWRENFOLD_EOF_004211\nprint(2)";
    const CodeRunScript s = codeRunScript(code, py, std::nullopt, [&] { return ++calls == 1 ? 4211 : 17; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(s.digits, "000017");
    EXPECT_EQ(s.marker, "WRENFOLD_EOF_000017");
    EXPECT_EQ(codeRunDigits(4211), "004211");
    EXPECT_TRUE(s.text.startsWith("WF_RUN_DIR=$(mktemp -d) || exit 1\n"));
    EXPECT_TRUE(s.text.contains("\n" + code + "\nWRENFOLD_EOF_000017\n"));
    EXPECT_TRUE(s.text.endsWith("(python3 \"$WF_RUN_DIR/main.py\"); EXIT_CODE=$?; rm -rf \"$WF_RUN_DIR\"; exit $EXIT_CODE"));
    EXPECT_FALSE(s.text.contains("/tmp"));

    const CodeRunScript withInput = codeRunScript("x", py, QString("it's"), [] { return 1; });
    EXPECT_TRUE(withInput.text.contains("printf '%s\\n' 'it'\\''s' | (python3")) << withInput.text.toStdString();
    const CodeRunScript emptyInput = codeRunScript("x", py, QString(""), [] { return 1; });
    EXPECT_FALSE(emptyInput.text.contains("printf"));

    // The two languages not installed here: their commands as text.
    EXPECT_EQ(codeRunCommand(SupportedLanguages::select("kotlin"), "000042"),
              "kotlinc \"$WF_RUN_DIR/main.kt\" -include-runtime -d \"$WF_RUN_DIR\"/kotlin_out_000042.jar 2>/dev/null && "
              "java -jar \"$WF_RUN_DIR\"/kotlin_out_000042.jar; WF_RUN_STATUS=$?; rm -f \"$WF_RUN_DIR\"/kotlin_out_000042.jar; exit $WF_RUN_STATUS");
    EXPECT_EQ(codeRunCommand(SupportedLanguages::select("dart"), "000042"), "dart run \"$WF_RUN_DIR/main.dart\"");
    EXPECT_EQ(codeRunCommand(SupportedLanguages::select("java"), "1"),
              "cd \"$WF_RUN_DIR\" && javac \"$WF_RUN_DIR/Main.java\" && java -cp \"$WF_RUN_DIR\" Main; WF_RUN_STATUS=$?; rm -f \"$WF_RUN_DIR\"/Main.class; exit $WF_RUN_STATUS");
}

TEST(CodeRunnerScript, Utf8StreamGivesOneVerdictWhateverTheSplit) {
    struct Case {
        QByteArray bytes;
        bool valid;
    } cases[] = {{"plain", true}, {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true}, {"a\xff", false},
                 {"\xe2\x82", false}, {"\xc3", false}, {"\x80", false}};
    for (const Case &c : cases) {
        for (int cut = 0; cut <= c.bytes.size(); ++cut) {
            CodeRunUtf8Stream s;
            s.append(c.bytes.left(cut));
            s.append(c.bytes.mid(cut));
            EXPECT_EQ(s.finish().has_value(), c.valid) << c.bytes.toHex().toStdString() << " cut " << cut;
            if (c.valid) {
                EXPECT_EQ(*s.finish(), QString::fromUtf8(c.bytes));
            }
        }
    }
}

TEST(CodeRunnerAnswers, RequestBodiesInKeyOrder) {
    const SupportedLanguage &go = SupportedLanguages::select("go");
    EXPECT_EQ(CodeRunAnswers::glotBody(go, "c", std::nullopt), R"({"files":[{"name":"main.go","content":"c"}]})");
    EXPECT_EQ(CodeRunAnswers::glotBody(go, "c", QString("in")), R"({"files":[{"name":"main.go","content":"c"}],"stdin":"in"})");
    EXPECT_EQ(CodeRunAnswers::judge0Body(go, "c", QString("")),
              R"({"language_id":60,"source_code":"c","cpu_time_limit":10,"memory_limit":128000})");
    EXPECT_EQ(CodeRunAnswers::pistonBody(go, "c", QString("i")),
              R"({"language":"go","version":"1.20.3","files":[{"name":"main.go","content":"c"}],"stdin":"i","run_timeout":10000})");
    for (const char *url : {"http://h:2000", "http://h:2000/", "http://h:2000  ", "http://h:2000/ \t"})
        EXPECT_EQ(CodeRunAnswers::pistonEndpoint(url), "http://h:2000/api/v2/execute") << url;
}

} // namespace
} // namespace code_runner_answers_test
