#pragma once
// SyntaxCodeEditor: the one code-editing control that tools embed (Markdown editor, code
// editor workspace, the git client's inline editor, GraphQL client, SQL notebook cells).
//
// The host hands it a CodeTextController it owns and keeps reading, the highlighter language
// id, whether its surroundings are dark and its accent colour; optionally a scroll controller,
// a change callback and an Enter hook. The control edits a document of its own and keeps the
// two equal: a text change inside is copied to the host with its selection, a text change by
// the host is copied in; a change of the selection alone is copied in neither direction. The
// host's line breaks ("\r\n", "\r", "\n" and U+2029, mixed if need be) survive edits: the
// document holds every break as "\n" and LineEndingMap gives the host its own forms and
// offsets back. Nothing the host passed is deleted by the control.
//
// Colours: the application-wide editor theme (editor_theme.h) resolved for isDark and the
// accent; every shown editor recolours when the theme id changes, from the runs each block
// keeps, without tokenising. "plaintext" and texts over 100,000 UTF-16 units are uncoloured.
// A class takes its own colour, else the colour of the part before its first "-", else root;
// keyword, title and strong are bold, comment, emphasis and built_in italic.
//
// Keys (Cmd is Ctrl here): Ctrl+F / Ctrl+H open the find bar, Escape closes the suggestion
// list or the find bar, Up / Down / Tab / Enter drive a shown suggestion list, Tab and
// Shift+Tab indent by two spaces, Enter keeps the line's indentation (two more after "{",
// ":", "(", "["); each rule is one undoable edit.
//
// Every editor has the find and replace bar (CodeFindBar), completion (CodeCompletion) and,
// when the host gives both a definition resolver and a jump, the definition link
// (CodeDefinitionLink). They see the control only as a CodeEditorSurface and plug into its
// key table through SyntaxCodeEditorFeatures, the find-bar slot and the extra selection layers.
//
// Geometry: JetBrains Mono 13 px without ligatures; every line position (gutter labels, the
// current-line band, jumpToLine, the floating list and card) comes from the laid-out text,
// whose line pitch is the font's own line spacing (QPlainTextEdit lays lines out without a
// line-height factor). The text sits 12 px from the divider and 10 from the top; the last line
// can scroll up to 40 px above the bottom and the longest line 40 px left of the right edge.
// A caret moved by the user is kept 20 px inside the view.
#include <QColor>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "domain/services/code_editor/code_symbol.h"
#include "presentation/widgets/code_editor_control/code_edit_rules.h"
#include "presentation/widgets/code_editor_control/code_editor_surface.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/code_editor_control/line_ending_map.h"

class CodeCompletion;
class CodeDefinitionLink;
class CodeFindBar;
class CodeScrollController;
class CodeTextController;
class QPlainTextEdit;
class QPropertyAnimation;
class QVBoxLayout;
class SyntaxBlockHighlighter;

// Where the find bar, the completion list and the definition link attach. Every member may be
// empty: no list is then shown and no bar is open.
struct SyntaxCodeEditorFeatures {
    std::function<void(bool withReplace)> openFindBar;
    std::function<bool()> findBarOpen;
    std::function<void()> closeFindBar;
    std::function<int()> suggestionCount;         // the list counts as shown while this is above 0
    std::function<void(int step)> moveSuggestion; // +1 or -1, wrapping around
    std::function<void()> applySuggestion;
    std::function<void()> dismissSuggestions;
};

class SyntaxCodeEditor : public QWidget, public CodeEditorSurface {
    Q_OBJECT
public:
    struct Params {
        CodeTextController *controller = nullptr; // required, the host's
        QString language = QStringLiteral("plaintext");
        std::optional<QString> snippetLanguage; // completion language; `language` when absent
        bool isDark = false;
        QColor accentColor = QColor(0xFF6366F1);
        // jumpToLine gives the editor focus (the host's focus node).
        bool focusOnJump = false;
        CodeScrollController *scrollController = nullptr; // the control makes one when absent
        std::function<void(const QString &text)> onChanged;
        std::function<bool()> onEnter; // true: the hook handled Enter
        // Go-to-definition, on only when both are given.
        DefinitionResolver definitionResolver;
        GoToDefinition onGoToDefinition;
        // A huge text (code_edit::isHugeText): shown read-only, cut into short pieces, without
        // colours, line numbers or the current-line band, so it opens at once. The host makes
        // the control again without this to edit it anyway.
        bool degraded = false;
    };

    explicit SyntaxCodeEditor(Params params, QWidget *parent = nullptr);
    ~SyntaxCodeEditor() override;

    // The host rebuilds the control with new parameters: language, colours and callbacks take
    // effect at once, a new controller is mirrored from its text; the scroll controller chosen
    // at creation stays.
    void setParams(Params params);
    const Params &params() const { return m_params; }
    QString snippetLanguage() const { return m_params.snippetLanguage.value_or(m_params.language); }

    // Selects within a 1-based line (column and matchLen clipped to it) and scrolls it to a
    // third of the view in 180 ms; a line that does not exist changes nothing.
    void jumpToLine(int line, int column = 0, int matchLen = 0);
    void openFindBar(bool withReplace);

    // The key table's hooks; the built-in find bar, completion list and definition link until
    // replaced.
    void setFeatures(SyntaxCodeEditorFeatures features) { m_features = std::move(features); }
    // The find bar's place above the gutter and the text (null clears it).
    void setFindBar(QWidget *bar);
    // Highlights a feature paints under the text (find matches, the definition link), by layer.
    void setExtraSelections(int layer, const QList<QTextEdit::ExtraSelection> &selections) override;

    CodeFindBar *findBar() const { return m_find; }
    CodeCompletion *completion() const { return m_completion; }
    CodeDefinitionLink *definitionLink() const { return m_link; }

    // CodeEditorSurface
    QPlainTextEdit *textArea() const override;
    QWidget *editorBox() override { return this; }
    void setEditorSelection(TextSelection selection) override;
    void applyEdit(const QString &text, TextSelection selection) override;
    void animateScrollTo(int line, int durationMs) override;
    qreal linePitch() const override;
    bool isDark() const override { return m_params.isDark; }
    QColor accentColor() const override { return m_params.accentColor; }
    QString completionLanguage() const override { return snippetLanguage(); }
    const DefinitionResolver &definitionResolver() const override { return m_params.definitionResolver; }
    const GoToDefinition &goToDefinition() const override { return m_params.onGoToDefinition; }

    QWidget *gutter() const;
    SyntaxBlockHighlighter *highlighter() const { return m_highlighter; }
    const EditorThemeData &theme() const { return m_theme; }
    int currentLine() const { return m_currentLine; }
    int lineCount() const { return m_lineCount; }
    int gutterWidth() const { return code_edit::gutterWidth(m_lineCount); }
    bool isColoured() const;
    bool isDegraded() const { return m_params.degraded; }
    // The editor's own text (every break "\n") and its selection in that text.
    const QString &editorText() const override;
    QString editorMid(int start, int length) const override;
    qsizetype editorLength() const;
    TextSelection editorSelection() const override;
    // The same selection in the host's offsets.
    TextSelection hostSelection() const;
    void undo();
    void redo();

    // The font of the text and the gutter.
    static QFont codeFont(qreal pixelSize) { return codeEditorFont(pixelSize); }
    static constexpr int kColourLimit = 100000;

Q_SIGNALS:
    void findBarRequested(bool withReplace);
    // After every text change made inside the control (the completion trigger listens).
    void textEdited();
    void scrolled();
    void currentLineChanged(int line);
    void lineCountChanged(int count);

private:
    friend class CodeTextArea;
    friend class CodeGutter;

    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    bool wantsKey(int key, Qt::KeyboardModifiers modifiers) const;
    code_edit::KeyContext keyContext() const;
    void applyRule(const std::optional<TextEditResult> &result);
    // The features follow every change of the text or the selection.
    void valueChanged();
    void selectionMoved();
    void revealCursor();
    void replaceText(const QString &old, const QString &text, std::optional<TextSelection> selection);
    void bindController(CodeTextController *controller);
    void onContentsChange(int position, int removed, int added);
    void onInternalChange();
    void onExternalChange();
    void updateLineCount();
    void updateCurrentLine();
    void updateColouring();
    void applyTheme();
    void updateGeometries();
    void refreshSelections();
    QString documentText() const;

    Params m_params;
    SyntaxCodeEditorFeatures m_features;
    QPointer<CodeTextController> m_controller;
    CodeScrollController *m_scroll = nullptr;
    bool m_ownsScroll = false;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_findBar;
    class CodeTextArea *m_area = nullptr;
    class CodeGutter *m_gutter = nullptr;
    SyntaxBlockHighlighter *m_highlighter = nullptr;
    QPropertyAnimation *m_scrollAnimation = nullptr;
    CodeFindBar *m_find = nullptr;
    CodeCompletion *m_completion = nullptr;
    CodeDefinitionLink *m_link = nullptr;
    EditorThemeData m_theme;
    LineEndingMap m_breaks;
    // The document's text, kept span by span from its change signal. When every break of the
    // host's text is "\n" the two texts are one: the host's is used and m_text stays empty.
    QString m_text;
    bool m_sharesHost = false;
    quint64 m_hostRevision = 0; // the host text's revision this control last saw or made
    bool m_textDirty = false; // m_text changed since the last notification
    bool m_hostWhole = false; // the host gets the whole text at the next notification
    int m_lineCount = 1;
    int m_currentLine = 0;
    bool m_syncing = false;
    bool m_deferSync = false;
    std::map<int, QList<QTextEdit::ExtraSelection>> m_layers;
};
