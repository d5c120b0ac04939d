#include "presentation/widgets/code_editor_control/editor_theme.h"

#include <QCoreApplication>
#include <QtConcurrent>

#include "platform/preferences.h"

namespace {

const QString kThemeKey = QStringLiteral("code_editor_theme_v1");
const QString kAuto = QStringLiteral("auto");

QColor argb(quint32 v) { return QColor::fromRgba(v); }

using ColorTable = std::initializer_list<std::pair<const char *, quint32>>;
QHash<QString, QColor> colorMap(ColorTable table) {
    QHash<QString, QColor> out;
    for (const auto &[name, value] : table) out.insert(QString::fromLatin1(name), argb(value));
    return out;
}

struct LoadState {
    bool loaded = false;
    std::function<QFuture<std::optional<QString>>()> reader;
};
LoadState &loadState() {
    static LoadState s;
    return s;
}

QFuture<std::optional<QString>> readStoredId() {
    return QtConcurrent::run([]() -> std::optional<QString> { return Preferences::instance().getString(kThemeKey); });
}

EditorThemeData autoTheme(bool isDark, const QColor &accent) {
    EditorThemeData t;
    t.id = kAuto;
    t.label = QStringLiteral("Auto");
    t.isDark = isDark;
    t.background = argb(isDark ? 0xFF0D1117 : 0xFFFAFAFA);
    t.gutterBackground = argb(isDark ? 0xFF161B22 : 0xFFF1F5F9);
    t.lineNumberColor = argb(isDark ? 0xFF444C56 : 0xFFADB5BD);
    t.cursorColor = accent;
    QColor highlight = accent;
    highlight.setAlphaF(0.3f);
    t.highlightColor = highlight;
    t.textColor = argb(isDark ? 0xFFABB2BF : 0xFF383A42);
    t.colors = autoColorMap(accent, isDark);
    return t;
}

} // namespace

void EditorThemeNotifier::setValue(const QString &id) {
    if (id == m_value) return;
    m_value = id;
    Q_EMIT changed(m_value);
}

EditorThemeNotifier &editorThemeNotifier() {
    static EditorThemeNotifier *n = new EditorThemeNotifier; // lives for the run
    return *n;
}

const QList<EditorThemeData> &fixedEditorThemes() {
    static const QList<EditorThemeData> themes = [] {
        QList<EditorThemeData> out;
        EditorThemeData monokai{QStringLiteral("monokai"),
                                QStringLiteral("Monokai"),
                                true,
                                argb(0xFF272822),
                                argb(0xFF2D2E27),
                                argb(0xFF75715E),
                                argb(0xFFF8F8F0),
                                argb(0x4049483E),
                                argb(0xFFF8F8F2),
                                {}};
        monokai.colors = colorMap(
            {{"root", 0xFFF8F8F2},           {"keyword", 0xFFF92672},  {"built_in", 0xFF66D9EF},     {"type", 0xFF66D9EF},
             {"string", 0xFFE6DB74},         {"regexp", 0xFFE6DB74},   {"symbol", 0xFFE6DB74},       {"comment", 0xFF75715E},
             {"number", 0xFFAE81FF},         {"literal", 0xFFAE81FF},  {"function", 0xFFA6E22E},     {"title", 0xFFA6E22E},
             {"name", 0xFFA6E22E},           {"attr", 0xFFA6E22E},     {"tag", 0xFFF92672},          {"variable", 0xFFF8F8F2},
             {"params", 0xFFFD971F},         {"meta", 0xFF75715E},     {"selector-tag", 0xFFF92672}, {"selector-id", 0xFFA6E22E},
             {"selector-class", 0xFFA6E22E}, {"addition", 0xFFA6E22E}, {"deletion", 0xFFF92672}});
        EditorThemeData dracula{QStringLiteral("dracula"),
                                QStringLiteral("Dracula"),
                                true,
                                argb(0xFF282A36),
                                argb(0xFF282A36),
                                argb(0xFF6272A4),
                                argb(0xFFF8F8F2),
                                argb(0x4044475A),
                                argb(0xFFF8F8F2),
                                {}};
        dracula.colors = colorMap(
            {{"root", 0xFFF8F8F2},           {"keyword", 0xFFFF79C6},  {"built_in", 0xFF8BE9FD},     {"type", 0xFF8BE9FD},
             {"string", 0xFFF1FA8C},         {"regexp", 0xFFF1FA8C},   {"symbol", 0xFFF1FA8C},       {"comment", 0xFF6272A4},
             {"number", 0xFFBD93F9},         {"literal", 0xFFBD93F9},  {"function", 0xFF50FA7B},     {"title", 0xFF50FA7B},
             {"name", 0xFF50FA7B},           {"attr", 0xFF50FA7B},     {"tag", 0xFFFF79C6},          {"variable", 0xFFF8F8F2},
             {"params", 0xFFFFB86C},         {"meta", 0xFF6272A4},     {"selector-tag", 0xFFFF79C6}, {"selector-id", 0xFF50FA7B},
             {"selector-class", 0xFF50FA7B}, {"addition", 0xFF50FA7B}, {"deletion", 0xFFFF79C6}});
        EditorThemeData solarized{QStringLiteral("solarized_light"),
                                  QStringLiteral("Solarized Light"),
                                  false,
                                  argb(0xFFFDF6E3),
                                  argb(0xFFEEE8D5),
                                  argb(0xFF93A1A1),
                                  argb(0xFF657B83),
                                  argb(0x40EEE8D5),
                                  argb(0xFF657B83),
                                  {}};
        solarized.colors = colorMap({{"root", 0xFF657B83},
                                     {"keyword", 0xFF859900},
                                     {"built_in", 0xFFB58900},
                                     {"type", 0xFFB58900},
                                     {"string", 0xFF2AA198},
                                     {"regexp", 0xFF2AA198},
                                     {"symbol", 0xFF2AA198},
                                     {"comment", 0xFF93A1A1},
                                     {"number", 0xFFD33682},
                                     {"literal", 0xFFD33682},
                                     {"function", 0xFF268BD2},
                                     {"title", 0xFF268BD2},
                                     {"name", 0xFF268BD2},
                                     {"attr", 0xFF268BD2},
                                     {"tag", 0xFF859900},
                                     {"variable", 0xFFB58900},
                                     {"meta", 0xFF2AA198}});
        out << monokai << dracula << solarized;
        return out;
    }();
    return themes;
}

QHash<QString, QColor> autoColorMap(const QColor &accent, bool isDark) {
    QHash<QString, QColor> m;
    if (isDark) {
        m = colorMap({{"root", 0xFFABB2BF},         {"built_in", 0xFFE5C07B},
                      {"type", 0xFFE5C07B},         {"string", 0xFF98C379},
                      {"regexp", 0xFF98C379},       {"symbol", 0xFF98C379},
                      {"comment", 0xFF6A737D},      {"number", 0xFFD19A66},
                      {"literal", 0xFFD19A66},      {"function", 0xFF61AFEF},
                      {"title", 0xFF61AFEF},        {"name", 0xFF61AFEF},
                      {"attr", 0xFF61AFEF},         {"tag", 0xFFE06C75},
                      {"variable", 0xFFE06C75},     {"params", 0xFFABB2BF},
                      {"meta", 0xFF56B6C2},         {"selector-tag", 0xFFE06C75},
                      {"selector-id", 0xFF61AFEF},  {"selector-class", 0xFFE5C07B},
                      {"template-tag", 0xFF56B6C2}, {"template-variable", 0xFFE06C75},
                      {"addition", 0xFF98C379},     {"deletion", 0xFFE06C75},
                      {"emphasis", 0xFFABB2BF},     {"strong", 0xFFABB2BF}});
    } else {
        m = colorMap({{"root", 0xFF383A42},
                      {"built_in", 0xFFC18401},
                      {"type", 0xFFC18401},
                      {"string", 0xFF50A14F},
                      {"comment", 0xFF9EA1A7},
                      {"number", 0xFFE45649},
                      {"literal", 0xFFE45649},
                      {"function", 0xFF4078F2},
                      {"title", 0xFF4078F2},
                      {"attr", 0xFFC18401},
                      {"tag", 0xFFE45649},
                      {"variable", 0xFFE45649},
                      {"meta", 0xFF0C969B}});
    }
    m.insert(QStringLiteral("keyword"), accent);
    return m;
}

EditorThemeData resolveEditorTheme(bool isDark, const QColor &accent) {
    const QString &id = editorThemeNotifier().value();
    if (id != kAuto) {
        for (const EditorThemeData &t : fixedEditorThemes())
            if (t.id == id) return t;
    }
    return autoTheme(isDark, accent);
}

QColor editorClassColour(const QHash<QString, QColor> &colors, const QString &className) {
    auto it = colors.constFind(className);
    if (it != colors.constEnd()) return *it;
    const int dash = int(className.indexOf(QLatin1Char('-')));
    if (dash > 0) {
        it = colors.constFind(className.left(dash));
        if (it != colors.constEnd()) return *it;
    }
    return colors.value(QStringLiteral("root"));
}

QTextCharFormat editorClassFormat(const QHash<QString, QColor> &colors, const QStringList &classes) {
    QTextCharFormat f;
    if (classes.isEmpty()) return f;
    f.setForeground(editorClassColour(colors, classes.last()));
    bool bold = false, italic = false;
    for (const QString &c : classes) {
        bold = bold || c == QLatin1String("keyword") || c == QLatin1String("title") || c == QLatin1String("strong");
        italic = italic || c == QLatin1String("comment") || c == QLatin1String("emphasis") || c == QLatin1String("built_in");
    }
    if (bold) f.setFontWeight(QFont::Bold);
    if (italic) f.setFontItalic(true);
    return f;
}

QList<QPair<QString, QString>> editorThemeChoices() {
    return {{kAuto, QStringLiteral("Auto (ikut app)")},
            {QStringLiteral("monokai"), QStringLiteral("Monokai")},
            {QStringLiteral("dracula"), QStringLiteral("Dracula")},
            {QStringLiteral("solarized_light"), QStringLiteral("Solarized Light")}};
}

QFuture<void> setEditorTheme(const QString &id) {
    editorThemeNotifier().setValue(id); // shown editors recolour before the write
    Preferences::instance().setString(kThemeKey, id);
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

QFuture<void> ensureEditorThemeLoaded() {
    LoadState &st = loadState();
    QPromise<void> skip;
    skip.start();
    skip.finish();
    if (st.loaded) return skip.future();
    st.loaded = true; // before the read, so editors made meanwhile start no other
    QFuture<std::optional<QString>> read = st.reader ? st.reader() : readStoredId();
    return read
        .then(QCoreApplication::instance(),
              [](const std::optional<QString> &id) {
                  if (id && !id->isEmpty()) editorThemeNotifier().setValue(*id);
              })
        .onFailed(QCoreApplication::instance(), [] {});
}

namespace editor_theme_testing {
void reset(std::function<QFuture<std::optional<QString>>()> reader) {
    loadState() = LoadState{false, std::move(reader)};
    editorThemeNotifier().setValue(kAuto);
}
} // namespace editor_theme_testing

QColor monokaiSublimeBackground() { return argb(0xFF23241F); }

QTextCharFormat monokaiSublimeFormat(const QStringList &classes) {
    static const QHash<QString, QColor> colors = colorMap({
        {"root", 0xFFF8F8F2},          {"tag", 0xFFF8F8F2},         {"subst", 0xFFF8F8F2},
        {"strong", 0xFFA8A8A2},        {"emphasis", 0xFFA8A8A2},    {"bullet", 0xFFAE81FF},
        {"quote", 0xFFAE81FF},         {"number", 0xFFAE81FF},      {"regexp", 0xFFAE81FF},
        {"literal", 0xFFAE81FF},       {"link", 0xFFAE81FF},        {"code", 0xFFA6E22E},
        {"title", 0xFFA6E22E},         {"section", 0xFFA6E22E},     {"selector-class", 0xFFA6E22E},
        {"keyword", 0xFFF92672},       {"selector-tag", 0xFFF92672}, {"name", 0xFFF92672},
        {"attr", 0xFFF92672},          {"symbol", 0xFF66D9EF},      {"attribute", 0xFF66D9EF},
        {"params", 0xFFF8F8F2},        {"string", 0xFFE6DB74},      {"type", 0xFFE6DB74},
        {"built_in", 0xFFE6DB74},      {"builtin-name", 0xFFE6DB74}, {"selector-id", 0xFFE6DB74},
        {"selector-attr", 0xFFE6DB74}, {"selector-pseudo", 0xFFE6DB74}, {"addition", 0xFFE6DB74},
        {"variable", 0xFFE6DB74},      {"template-variable", 0xFFE6DB74}, {"comment", 0xFF75715E},
        {"deletion", 0xFF75715E},      {"meta", 0xFF75715E},
    });
    QTextCharFormat f;
    // A class without a colour of its own takes its parent's, as nested style rules do.
    QColor color = colors.value(QStringLiteral("root"));
    for (qsizetype i = classes.size() - 1; i >= 0; --i) {
        const QString &c = classes[i];
        const QString head = c.section(QLatin1Char('-'), 0, 0);
        if (colors.contains(c) || colors.contains(head)) {
            color = editorClassColour(colors, c);
            // ".hljs-class .hljs-title" keeps the plain text colour.
            if (c == QLatin1String("title") && classes.contains(QStringLiteral("class"))) color = colors.value(QStringLiteral("root"));
            break;
        }
    }
    f.setForeground(color);
    if (classes.contains(QStringLiteral("strong"))) f.setFontWeight(QFont::Bold);
    if (classes.contains(QStringLiteral("emphasis"))) f.setFontItalic(true);
    return f;
}

QColor githubHighlightBackground() { return argb(0xFFF8F8F8); }

QTextCharFormat githubHighlightFormat(const QStringList &classes) {
    struct Style {
        QRgb color = 0;
        int bold = -1; // -1: inherited
        bool italic = false;
        QRgb background = 0;
    };
    static const QHash<QString, Style> styles = {
        {QStringLiteral("comment"), {0xFF999988, -1, true}},    {QStringLiteral("quote"), {0xFF999988, -1, true}},
        {QStringLiteral("keyword"), {0xFF333333, 1}},           {QStringLiteral("selector-tag"), {0xFF333333, 1}},
        {QStringLiteral("subst"), {0xFF333333, 0}},             {QStringLiteral("number"), {0xFF008080}},
        {QStringLiteral("literal"), {0xFF008080}},              {QStringLiteral("variable"), {0xFF008080}},
        {QStringLiteral("template-variable"), {0xFF008080}},    {QStringLiteral("string"), {0xFFDD1144}},
        {QStringLiteral("doctag"), {0xFFDD1144}},               {QStringLiteral("title"), {0xFF990000, 1}},
        {QStringLiteral("section"), {0xFF990000, 1}},           {QStringLiteral("selector-id"), {0xFF990000, 1}},
        {QStringLiteral("type"), {0xFF445588, 1}},              {QStringLiteral("tag"), {0xFF000080, 0}},
        {QStringLiteral("name"), {0xFF000080, 0}},              {QStringLiteral("attribute"), {0xFF000080, 0}},
        {QStringLiteral("regexp"), {0xFF009926}},               {QStringLiteral("link"), {0xFF009926}},
        {QStringLiteral("symbol"), {0xFF990073}},               {QStringLiteral("bullet"), {0xFF990073}},
        {QStringLiteral("built_in"), {0xFF0086B3}},             {QStringLiteral("builtin-name"), {0xFF0086B3}},
        {QStringLiteral("meta"), {0xFF999999, 1}},              {QStringLiteral("deletion"), {0, -1, false, 0xFFFFDDDD}},
        {QStringLiteral("addition"), {0, -1, false, 0xFFDDFFDD}}, {QStringLiteral("emphasis"), {0, -1, true}},
        {QStringLiteral("strong"), {0, 1}},
    };
    QTextCharFormat f;
    QRgb color = 0xFF333333;
    bool bold = false, italic = false;
    // Outer classes first, so an inner class overrides what it sets, as nested style rules do.
    for (qsizetype i = 0; i < classes.size(); ++i) {
        const QString &c = classes[i];
        auto it = styles.find(c);
        if (it == styles.end()) continue;
        Style st = *it;
        // ".hljs-class .hljs-title" is the type colour, ".hljs-tag .hljs-attr" the number colour.
        if (c == QLatin1String("title") && classes.mid(0, i).contains(QStringLiteral("class"))) st = {0xFF445588, 1};
        if (st.color) color = st.color;
        if (st.bold >= 0) bold = st.bold == 1;
        italic = italic || st.italic;
        if (st.background) f.setBackground(QColor::fromRgba(st.background));
    }
    if (classes.contains(QStringLiteral("attr")) && classes.contains(QStringLiteral("tag"))) color = 0xFF008080;
    f.setForeground(QColor::fromRgba(color));
    if (bold) f.setFontWeight(QFont::Bold);
    if (italic) f.setFontItalic(true);
    return f;
}
