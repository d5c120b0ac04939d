#include "presentation/screens/code_editor/code_editor_run_rules.h"

#include <QRegularExpression>

#include "core/l10n/app_strings.h"
#include "core/utils/shell_quote.h"

namespace CodeEditorRun {

namespace {
QString runText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }
} // namespace

QList<RunOption> runOptions(const QString &folder, const std::function<bool(const QString &path)> &exists) {
    const bool artisan = exists(folder + QStringLiteral("/artisan"));
    const bool packageJson = exists(folder + QStringLiteral("/package.json"));
    const bool composerJson = exists(folder + QStringLiteral("/composer.json"));
    const bool indexPhp = exists(folder + QStringLiteral("/index.php"));
    const QColor laravel = QColor::fromRgba(0xFFFF2D20);
    const QColor sky = QColor::fromRgba(0xFF38BDF8);
    QList<RunOption> out;
    const auto add = [&out](const QString &command, const QString &tag, const char *key, const QString &icon, QColor color) {
        out << RunOption{command, command, tag, runText(key), icon, color};
    };
    if (artisan) {
        add(QStringLiteral("php artisan serve"), QStringLiteral("Laravel"), "ce_run_desc_artisan_serve", QStringLiteral("water"),
            laravel);
        add(QStringLiteral("php artisan migrate"), QStringLiteral("DB"), "ce_run_desc_artisan_migrate", QStringLiteral("storage"),
            laravel);
        add(QStringLiteral("php artisan migrate:fresh --seed"), QStringLiteral("Seed"), "ce_run_desc_artisan_fresh",
            QStringLiteral("refresh"), laravel);
        add(QStringLiteral("php artisan queue:work"), QStringLiteral("Queue"), "ce_run_desc_artisan_queue",
            QStringLiteral("queue"), laravel);
    }
    if (packageJson) {
        add(QStringLiteral("npm run dev"), QStringLiteral("Vite"), "ce_run_desc_npm_dev", QStringLiteral("developer_board"), sky);
        add(QStringLiteral("npm install"), QStringLiteral("NPM"), "ce_run_desc_npm_install", QStringLiteral("download"), sky);
    }
    if (composerJson)
        add(QStringLiteral("composer install"), QStringLiteral("Composer"), "ce_run_desc_composer_install",
            QStringLiteral("inventory"), QColor::fromRgba(0xFF8B5CF6));
    if (indexPhp && !artisan)
        add(QStringLiteral("php -S localhost:8080"), QStringLiteral("PHP"), "ce_run_desc_php_server", QStringLiteral("public"),
            QColor::fromRgba(0xFF7477BD));
    out << RunOption{runText("ce_custom_command_ellipsis"),
                     kCustomCommand,
                     QStringLiteral("Custom"),
                     runText("ce_run_desc_custom"),
                     QStringLiteral("terminal"),
                     QColor::fromRgba(0xFF6B7280)};
    return out;
}

QStringList splitCommand(const QString &command) { return command.split(QLatin1Char(' ')); }

QString quotedCommandLine(const QStringList &words) {
    QStringList quoted;
    quoted.reserve(words.size());
    for (const QString &w : words) quoted << singleQuoted(w);
    return quoted.join(QLatin1Char(' '));
}

QProcessEnvironment runEnvironment(const QProcessEnvironment &base) {
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("PATH"), kRunPath);
    return env;
}

QString stripAnsi(const QString &text) {
    if (!text.contains(QChar(0x1B))) return text; // most lines hold none
    static const QRegularExpression ansi(QStringLiteral("\\x1B\\[[0-9;]*[mGKHF]"));
    QString out = text;
    out.remove(ansi);
    return out;
}

void forEachChunkLine(const QString &chunk, const std::function<void(QStringView line)> &line) {
    qsizetype from = 0;
    while (from <= chunk.size()) {
        qsizetype to = chunk.indexOf(QLatin1Char('\n'), from);
        if (to < 0) to = chunk.size();
        const QStringView piece = QStringView(chunk).mid(from, to - from);
        if (!piece.trimmed().isEmpty()) line(piece);
        from = to + 1;
    }
}

QStringList chunkLines(const QString &chunk) {
    QStringList out;
    forEachChunkLine(chunk, [&out](QStringView piece) { out << piece.toString(); });
    return out;
}

} // namespace CodeEditorRun
