#include "domain/models/code_execution_result.h"

#include <QStringList>

QString CodeExecutionResult::combinedOutput() const {
    QStringList parts;
    if (compileOutput && !compileOutput->isEmpty()) parts << QStringLiteral("[Compile Output]\n") + *compileOutput;
    if (!stdout_.isEmpty()) parts << stdout_;
    if (!stderr_.isEmpty()) parts << QStringLiteral("[stderr]\n") + stderr_;
    return parts.join(QLatin1Char('\n')).trimmed();
}

CodeExecutionResult CodeExecutionResult::failure(const QString &provider, const QString &message) {
    CodeExecutionResult r;
    r.stderr_ = message;
    r.exitCode = -1;
    r.isError = true;
    r.provider = provider;
    return r;
}

double codeRunElapsedMs(qint64 microseconds) { return double(microseconds / 1000); }
