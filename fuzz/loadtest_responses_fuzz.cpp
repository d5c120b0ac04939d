// What a load test target answers: extraction over any body and path, and the body as text over
// any Content-Type. The first line of the input is the Content-Type, the second the extract text
// (";" separates its lines), the rest the body. Extraction never sets a variable without a name
// and never fails, whatever the bytes and their declared charset.
#include "domain/services/load_tester/load_test_rules.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QList<QByteArray> parts = bytes.split('\n');
    const QByteArray contentType = parts.value(0);
    const QString extract = QString::fromUtf8(parts.value(1)).replace(QLatin1Char(';'), QLatin1Char('\n'));
    const qsizetype bodyAt = std::min<qsizetype>(bytes.size(), contentType.size() + parts.value(1).size() + 2);
    const QByteArray body = bytes.mid(bodyAt);

    const QString text = loadtest::bodyText(body, contentType);
    loadtest::VarMap vars;
    loadtest::extractInto(vars, extract, text);
    for (auto it = vars.cbegin(); it != vars.cend(); ++it) fuzz::require(!it.key().isEmpty());
    const Json decoded = Json::parse(text.toStdString(), nullptr, false);
    if (!decoded.is_discarded())
        for (const auto &[name, path] : loadtest::splitAssignments(extract))
            if (const auto value = loadtest::jsonPath(decoded, path)) (void)loadtest::extractedText(*value);
    return 0;
}
