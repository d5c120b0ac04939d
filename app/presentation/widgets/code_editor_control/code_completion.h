#pragma once
// Completion in the code editor. While the user types an identifier, a list floats at the word
// with the language's built-in snippets first and then the longer words of the text that start
// with it, at most 8. Choosing an entry (Tab or Enter, or a click) replaces the typed word in
// one undoable change; a snippet's later lines take the line's indentation and the caret goes
// to its "$1". The list is recomputed 90 ms after the last change that leaves a word character
// before a collapsed caret, and closes on any other change, on Escape, on a click outside it and
// when the editor goes.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "presentation/widgets/code_editor_control/code_snippets.h"
#include "presentation/widgets/code_editor_control/code_suggestion_list.h"

class CodeEditorSurface;

class CodeCompletion : public QObject {
    Q_OBJECT
public:
    CodeCompletion(CodeEditorSurface &editor, QObject *parent);
    ~CodeCompletion() override;

    // After every change of the editor's text or selection.
    void onTextChangedForSnippet();
    // The word of [A-Za-z0-9_] that ends at a collapsed caret, or empty.
    QString currentWord() const;
    void computeSuggestions();
    void showSuggestionOverlay();
    void move(int step);
    void applySelected();
    void applySnippet(const CodeSnippet &snippet);
    void dismissSuggestions();

    const QList<CodeSnippet> &suggestions() const { return m_suggestions; }
    int selectedSuggestion() const { return m_selected; }
    CodeSuggestionList *list() const { return m_list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CodeEditorSurface &m_editor;
    QList<CodeSnippet> m_suggestions;
    int m_selected = 0;
    QTimer m_timer;
    QPointer<CodeSuggestionList> m_list;
};
