#include "domain/services/code_runner/code_runner_script.h"

#include <QStringList>

#include "core/utils/utf8.h"
#include "domain/models/supported_language.h"

namespace {
// Not exported: the program's own environment never sees it.
const QString codeRunDirVar = QStringLiteral("WF_RUN_DIR");
} // namespace

QString codeRunDigits(int number) { return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')); }

QString codeRunFileName(const SupportedLanguage &language) {
    if (language.id == QLatin1String("java")) return QStringLiteral("Main.java");
    return QStringLiteral("main.") + language.extension;
}

QString codeRunQuote(const QString &text) {
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString codeRunCommand(const SupportedLanguage &language, const QString &digits) {
    const QString folder = QStringLiteral("\"$") + codeRunDirVar + QLatin1Char('"');
    const QString file = QStringLiteral("\"$") + codeRunDirVar + QLatin1Char('/') + codeRunFileName(language) + QLatin1Char('"');
    QString command = language.sshCommand;
    command.replace(QStringLiteral("{FILE}"), file);
    command.replace(QStringLiteral("/tmp"), folder);
    command.replace(QStringLiteral("{RND}"), digits);
    // A template's own clean-up ("…; rm -f out") would report rm's status, so a failed compile
    // or a failing program would read as exit 0: keep the status of what ran before it.
    const QString cleanup = QStringLiteral("; rm -f ");
    if (const qsizetype at = command.lastIndexOf(cleanup); at >= 0)
        command = command.left(at) + QStringLiteral("; WF_RUN_STATUS=$?") + command.mid(at) + QStringLiteral("; exit $WF_RUN_STATUS");
    return command;
}

CodeRunScript codeRunScript(const QString &code, const SupportedLanguage &language, const std::optional<QString> &input,
                            const std::function<int()> &draw) {
    const QStringList lines = code.split(QLatin1Char('\n'));
    CodeRunScript s;
    do {
        s.digits = codeRunDigits(draw());
        s.marker = QStringLiteral("WRENFOLD_EOF_") + s.digits;
    } while (lines.contains(s.marker));
    const QString file = QStringLiteral("\"$") + codeRunDirVar + QLatin1Char('/') + codeRunFileName(language) + QLatin1Char('"');
    const QString run = QLatin1Char('(') + codeRunCommand(language, s.digits) + QLatin1Char(')');
    // printf, not echo: dash's echo rewrites backslash sequences and takes "-n" as an option.
    const QString feed = input && !input->isEmpty() ? QStringLiteral("printf '%s\\n' ") + codeRunQuote(*input) + QStringLiteral(" | ") : QString();
    QStringList script;
    script << codeRunDirVar + QStringLiteral("=$(mktemp -d) || exit 1");
    script << QStringLiteral("cat > ") + file + QStringLiteral(" << '") + s.marker + QLatin1Char('\'');
    script << code;
    script << s.marker;
    script << feed + run + QStringLiteral("; EXIT_CODE=$?; rm -rf \"$") + codeRunDirVar + QStringLiteral("\"; exit $EXIT_CODE");
    s.text = script.join(QLatin1Char('\n'));
    return s;
}

void CodeRunUtf8Stream::append(const QByteArray &chunk) {
    if (m_failed || chunk.isEmpty()) return;
    QByteArray bytes = m_pending + chunk;
    const qsizetype cut = utf8::cutCharacter(bytes);
    m_pending = bytes.right(cut);
    bytes.chop(cut);
    if (bytes.isEmpty()) return;
    bool valid = true;
    const QString text = utf8::toText(bytes, &valid);
    if (!valid) {
        m_failed = true;
        return;
    }
    m_text += text;
}

std::optional<QString> CodeRunUtf8Stream::finish() const {
    if (m_failed || !m_pending.isEmpty()) return std::nullopt;
    return m_text;
}
