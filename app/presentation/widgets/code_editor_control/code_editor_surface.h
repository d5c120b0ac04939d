#pragma once
// What the code editor's features (the find bar, completion, the definition link) see of the
// control: its text and selection in the editor's own offsets (every line break one "\n"), one
// undoable way to change them, its text field and box, its colours, and its go-to-definition
// pair. SyntaxCodeEditor implements it and owns the features, which never include the control.
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextEdit>

#include "domain/services/code_editor/code_symbol.h"
#include "presentation/widgets/code_editor_control/code_edit_rules.h"

class QPlainTextEdit;
class QWidget;

class CodeEditorSurface {
public:
    virtual ~CodeEditorSurface() = default;

    virtual QPlainTextEdit *textArea() const = 0;
    virtual QWidget *editorBox() = 0; // the whole control
    virtual const QString &editorText() const = 0;
    // A piece of the text, read without gathering the whole text (empty past its end).
    virtual QString editorMid(int start, int length) const = 0;
    virtual TextSelection editorSelection() const = 0;
    // Sets the selection without moving focus or scrolling.
    virtual void setEditorSelection(TextSelection selection) = 0;
    // Replaces the text (only the span that differs) as one undoable edit, then selects.
    virtual void applyEdit(const QString &text, TextSelection selection) = 0;
    // Animates the first visible line to `line` (0-based, clamped to the scroll range).
    virtual void animateScrollTo(int line, int durationMs) = 0;
    // Pixels from one line's top to the next one's.
    virtual qreal linePitch() const = 0;
    virtual void setExtraSelections(int layer, const QList<QTextEdit::ExtraSelection> &selections) = 0;

    virtual bool isDark() const = 0;
    virtual QColor accentColor() const = 0;
    virtual QString completionLanguage() const = 0;
    virtual const DefinitionResolver &definitionResolver() const = 0;
    virtual const GoToDefinition &goToDefinition() const = 0;
};

// The extra-selection layers, painted in this order over the current-line band.
enum CodeEditorLayer { kDefinitionLinkLayer = 1 };

// The delays of the features; tests shorten them so they need not sleep.
struct CodeEditorTimings {
    int completionDelayMs = 90;
    int hoverDelayMs = 320;
    int linkDismissMs = 220;
    int findScrollMs = 120;
    int jumpScrollMs = 180;
    int replaceMessageMs = 2000;
};
CodeEditorTimings &codeEditorTimings();

// JetBrains Mono at a pixel size, laid out without shaping (no ligatures).
QFont codeEditorFont(qreal pixelSize);
