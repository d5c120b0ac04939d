// The code runner's readers of outside input: the Glot, Judge0 and Piston answers at any status
// (the selector picks the service and the status), the code and language read from an AI
// answer, and the strict per-stream UTF-8 decode of a remote program's output, which must give
// one verdict and one text whatever the points the bytes are split at.
#include "domain/models/supported_language.h"
#include "domain/services/code_runner/code_runner_answers.h"
#include "domain/services/code_runner/code_runner_script.h"
#include "domain/services/code_runner/code_runner_settings.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QByteArray body = fuzz::bytesOf(data, size);
    const CodeRunnerSettings settings;
    static const int statuses[] = {200, 201, 401, 403, 500};
    const int status = statuses[(selector >> 2) % 5];
    const CodeExecutionResult r = (selector % 3) == 0   ? CodeRunAnswers::readGlot(status, body, settings)
                                  : (selector % 3) == 1 ? CodeRunAnswers::readJudge0(status, body, settings)
                                                        : CodeRunAnswers::readPiston(status, body, settings);
    // A failed call carries its text and exit -1; the combined text never fails.
    if (r.exitCode == -1 && r.isError) fuzz::require(!r.stderr_.isEmpty());
    (void)r.combinedOutput();

    const QString answer = fuzz::textOf(data, size);
    const QString code = CodeRunAnswers::extractCode(answer);
    fuzz::require(code == code.trimmed());
    const QString lang = CodeRunAnswers::detectLang(answer, QStringLiteral("python"));
    fuzz::require(!lang.isEmpty());

    CodeRunUtf8Stream whole;
    whole.append(body);
    CodeRunUtf8Stream split;
    size_t at = 0;
    uint8_t step = selector | 1;
    while (at < size) {
        const size_t n = std::min<size_t>(size - at, step % 7 + 1);
        split.append(body.mid(qsizetype(at), qsizetype(n)));
        at += n;
        step = uint8_t(step * 5 + 3);
    }
    fuzz::require(whole.finish() == split.finish());
    return 0;
}
