#pragma once
// One run of the code runner and the ways it can run a program.
#include <QString>
#include <optional>

// Index order matters to nobody but is kept stable; the screen lists the modes its own way.
enum class ExecutionMode { ssh, judge0, piston, glot };

struct CodeExecutionResult {
    QString stdout_;                      // the program's standard output
    QString stderr_;                      // its standard error, or the message of a failed run
    std::optional<QString> compileOutput; // compiler messages (Judge0, Piston); none when empty
    int exitCode = 0;                     // -1 for a failed request or connection
    std::optional<double> executionTime;  // whole milliseconds of the call; none on a failure
    bool isError = false;
    QString provider; // "ssh", "glot", "judge0" or "piston"

    // "[Compile Output]\n" + compile text, stdout, "[stderr]\n" + stderr: the non-empty ones,
    // "\n"-joined, trimmed. What the screen shows and copies.
    QString combinedOutput() const;

    // A failed call: no output, exit -1, no time.
    static CodeExecutionResult failure(const QString &provider, const QString &message);
};

// Microseconds / 1000 cut toward zero, as a double.
double codeRunElapsedMs(qint64 microseconds);
