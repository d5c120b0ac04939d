#pragma once
// The application-wide editor theme. All code editors share one choice, remembered under the
// preference "code_editor_theme_v1": "auto" (the default) follows each editor's host, its dark
// or light surroundings and its accent colour; "monokai", "dracula" and "solarized_light" look
// the same everywhere. editorThemeNotifier() holds the chosen id for the run; every shown
// editor listens to it and recolours when it changes.
//
// The stored choice is read once per run, asynchronously: the first ensureEditorThemeLoaded()
// marks the read as started before it begins, so editors created while it is pending start no
// other; until it completes they show the auto theme. A failed read leaves "auto"; a failed
// write keeps the choice for the run. An id no theme has resolves to the auto theme.
#include <QColor>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <functional>
#include <optional>

struct EditorThemeData {
    QString id;
    QString label;
    bool isDark = false;
    QColor background;
    QColor gutterBackground;
    QColor lineNumberColor;
    QColor cursorColor;
    QColor highlightColor;
    QColor textColor;
    QHash<QString, QColor> colors; // highlighter class -> colour

    // The "root" colour, else textColor.
    QColor root() const { return colors.value(QStringLiteral("root"), textColor); }
};

// An observable theme id that notifies only on a change.
class EditorThemeNotifier : public QObject {
    Q_OBJECT
public:
    const QString &value() const { return m_value; }
    void setValue(const QString &id);

Q_SIGNALS:
    void changed(const QString &id);

private:
    QString m_value = QStringLiteral("auto");
};

EditorThemeNotifier &editorThemeNotifier();

// Monokai, Dracula and Solarized Light, in this order.
const QList<EditorThemeData> &fixedEditorThemes();
// The auto theme's class colours for a host.
QHash<QString, QColor> autoColorMap(const QColor &accent, bool isDark);
// The theme the current choice gives a host.
EditorThemeData resolveEditorTheme(bool isDark, const QColor &accent);
// The colour of a highlighter class: its own entry, else the entry of the part before its first
// "-" ("meta-keyword" takes "meta"), else "root".
QColor editorClassColour(const QHash<QString, QColor> &colors, const QString &className);
// The format of a run inside `classes` (outermost first): the innermost class's colour, bold
// inside keyword, title or strong, italic inside comment, emphasis or built_in.
QTextCharFormat editorClassFormat(const QHash<QString, QColor> &colors, const QStringList &classes);
// The published Monokai Sublime highlighting theme (highlight.js's monokai-sublime style): its
// background and the format of a run inside `classes` (outermost first) by its own colours and
// weights. The notes code block's view mode shows it in both themes.
QColor monokaiSublimeBackground();
QTextCharFormat monokaiSublimeFormat(const QStringList &classes);
// The published GitHub highlighting theme (highlight.js's github style), the same way.
QColor githubHighlightBackground();
QTextCharFormat githubHighlightFormat(const QStringList &classes);
// (id, label) for a picker.
QList<QPair<QString, QString>> editorThemeChoices();
// Sets the notifier, then stores the id.
QFuture<void> setEditorTheme(const QString &id);
// Reads the stored id once per run.
QFuture<void> ensureEditorThemeLoaded();

namespace editor_theme_testing {
// Forgets the read of this run and sets the id back to "auto"; a reader given replaces the
// preference read (for tests that hold the read pending).
void reset(std::function<QFuture<std::optional<QString>>()> reader = {});
} // namespace editor_theme_testing
