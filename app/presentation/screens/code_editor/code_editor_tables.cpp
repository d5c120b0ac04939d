#include "presentation/screens/code_editor/code_editor_tables.h"

#include <QHash>

namespace CodeEditorTables {

namespace {
QString keyAfterLastDot(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}
} // namespace

QString lastSegment(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString languageLabel(const QString &fileName) {
    static const QHash<QString, QString> labels = {
        {"dart", "Dart"}, {"js", "JavaScript"}, {"ts", "TypeScript"}, {"py", "Python"},   {"go", "Go"},       {"php", "PHP"},
        {"java", "Java"}, {"kt", "Kotlin"},     {"swift", "Swift"},   {"md", "Markdown"}, {"rs", "Rust"},     {"rb", "Ruby"},
        {"sh", "Shell"},  {"json", "JSON"},     {"yaml", "YAML"},     {"yml", "YAML"},    {"html", "HTML"},   {"css", "CSS"},
        {"scss", "SCSS"}, {"sql", "SQL"},       {"env", "ENV"},       {"txt", "Text"},    {"conf", "Config"}, {"ini", "Config"},
        {"xml", "XML"},   {"blade", "Blade"},   {"jsx", "JSX"},       {"tsx", "TSX"},
    };
    if (fileName.isEmpty()) return {};
    if (!fileName.contains(QLatin1Char('.'))) return QStringLiteral("Text");
    return labels.value(keyAfterLastDot(fileName), QStringLiteral("Text"));
}

QColor langBadgeColor(const QString &key) {
    static const QHash<QString, QRgb> colours = {
        {"php", 0xFF7477BD},  {"javascript", 0xFFF7DF1E}, {"typescript", 0xFF3178C6}, {"html", 0xFFE34C26},
        {"css", 0xFF264DE4},  {"dart", 0xFF0175C2},       {"xml", 0xFFE34C26},        {"python", 0xFF3572A5},
        {"sql", 0xFFCC2927},  {"json", 0xFFCBCB41},       {"yaml", 0xFFCB171E},       {"markdown", 0xFF5DADE2},
        {"bash", 0xFF4EAA25}, {"shell", 0xFF4EAA25},      {"go", 0xFF00ACD7},         {"rust", 0xFFDEA584},
        {"ruby", 0xFFCC342D}, {"java", 0xFFB07219},       {"kotlin", 0xFFA97BFF},     {"swift", 0xFFFF5733},
    };
    return QColor::fromRgba(colours.value(key.toLower(), 0xFF64748B));
}

QString fileIcon(const QString &fileName) {
    static const QHash<QString, QString> icons = {
        {"php", "code"},       {"blade", "code"},     {"js", "javascript"},    {"ts", "javascript"},
        {"jsx", "javascript"}, {"tsx", "javascript"}, {"json", "data_object"}, {"css", "style"},
        {"scss", "style"},     {"html", "html"},      {"env", "lock"},         {"md", "description"},
        {"sql", "storage"},    {"sh", "terminal"},    {"yaml", "settings"},    {"yml", "settings"},
    };
    return icons.value(keyAfterLastDot(fileName), QStringLiteral("insert_drive_file"));
}

int lineCount(const QString &text) { return int(text.count(QLatin1Char('\n'))) + 1; }

} // namespace CodeEditorTables
