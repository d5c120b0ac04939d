#pragma once
// The code editor's find and replace bar, above the gutter and the text. It searches the
// editor's whole text with three options (match case, whole word, regular expression), counts
// and steps through the matches with wrap-around, and replaces the current match or all of
// them, each replacement one undoable edit. Its texts are fixed English words; only the message
// after replacing all is Indonesian. The query, the replacement and the options last as long as
// the editor and are stored nowhere.
//
// The matches are recomputed at every change of the query or an option, when the bar opens,
// after replacing the current match, and (without moving the selection) after every other change
// of the editor's text while the bar is open, so a range that no longer fits is never used.
#include <QList>
#include <QTimer>
#include <QWidget>

#include "presentation/widgets/code_editor_control/code_find_engine.h"

class CodeEditorSurface;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

class CodeFindBar : public QWidget {
    Q_OBJECT
public:
    CodeFindBar(CodeEditorSurface &editor, QWidget *parent);

    // Opens (or re-opens) the bar, with the replace row exactly when asked; a one-line selection
    // becomes the query.
    void openFindBar(bool withReplace);
    void closeFindBar();
    bool isOpen() const { return m_findOpen; }
    bool replaceOpen() const { return m_replaceOpen; }
    void setReplaceOpen(bool open);

    void recomputeMatches();
    void selectCurrentMatch();
    void findNext();
    void findPrev();
    void replaceCurrent();
    void replaceAll();

    FindOptions options() const { return m_options; }
    void setOptions(FindOptions options);
    const QList<MatchRange> &matches() const { return m_matches; }
    int matchIndex() const { return m_matchIndex; }
    // "2 of 7", "No results", or empty while the query is.
    QString counterText() const;

    QLineEdit *findField() const { return m_findField; }
    QLineEdit *replaceField() const { return m_replaceField; }
    QToolButton *button(const QString &tooltip) const;

    // The editor's text changed (not by the bar itself).
    void editorTextChanged();
    // isDark or the accent changed.
    void refreshLook();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void compute(bool select);
    // A pending search after an edit of a large text runs now (before the matches are used).
    void flushRefind();
    void updateControls();
    QToolButton *makeButton(const QString &icon, const QString &tooltip, bool checkable);
    void paintButton(QToolButton *button, const QString &icon);

    CodeEditorSurface &m_editor;
    bool m_findOpen = false;
    bool m_replaceOpen = false;
    FindOptions m_options;
    QList<MatchRange> m_matches;
    int m_matchIndex = -1;
    bool m_ownEdit = false;
    QTimer m_refind; // in a large text the matches follow the typing after a pause

    QGridLayout *m_grid = nullptr;
    QWidget *m_findBox = nullptr;
    QWidget *m_replaceBox = nullptr;
    QLineEdit *m_findField = nullptr;
    QLineEdit *m_replaceField = nullptr;
    QLabel *m_counter = nullptr;
    QToolButton *m_toggle = nullptr;
    QToolButton *m_matchCase = nullptr;
    QToolButton *m_wholeWord = nullptr;
    QToolButton *m_regex = nullptr;
    QToolButton *m_prev = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_close = nullptr;
    QToolButton *m_replaceOne = nullptr;
    QToolButton *m_replaceEvery = nullptr;
    QList<QPair<QToolButton *, QString>> m_icons;
};
