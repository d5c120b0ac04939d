#pragma once
// Go-to-definition in the code editor, on when the host gives both a resolver and a jump.
// Resting the mouse on an identifier for 320 ms asks the resolver (once per pause) where it is
// declared; with an answer the word is underlined in the accent and a card lists the
// declarations. Cmd- or Ctrl-click on the underlined word jumps to the first, a click on a row of
// the card to that one. The link goes when the text scrolls, changes or the caret moves, and
// 220 ms after the pointer left both the word and the card.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <optional>
#include <utility>

#include "domain/services/code_editor/code_symbol.h"
#include "presentation/widgets/code_editor_control/code_definition_card.h"

class CodeEditorSurface;
class QMouseEvent;

struct DefinitionLink {
    QString word;
    QRect rect; // the word's box in the text field's viewport
    QList<CodeSymbol> results;
    int start = 0;
    int end = 0;
};

class CodeDefinitionLink : public QObject {
    Q_OBJECT
public:
    CodeDefinitionLink(CodeEditorSurface &editor, QObject *parent);
    ~CodeDefinitionLink() override;

    bool enabled() const;
    const std::optional<DefinitionLink> &link() const { return m_link; }
    CodeDefinitionCard *card() const { return m_card; }

    void onTextHover(const QPoint &viewportPos);
    // True when the press jumped (it then goes no further).
    bool onTextPointerDown(const QPoint &viewportPos, Qt::KeyboardModifiers modifiers);
    void scheduleLinkDismiss();
    void resolveHoverAt(const QPoint &viewportPos);
    void clearLink();
    void goTo(const CodeSymbol &symbol);

    // The word around `offset` (a word character at it, else just before it): [start, end).
    static std::optional<std::pair<int, int>> wordRangeAt(const QString &text, int offset);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showDefOverlay();
    void removeDefOverlay();
    void updateUnderline();

    CodeEditorSurface &m_editor;
    std::optional<DefinitionLink> m_link;
    QPointer<CodeDefinitionCard> m_card;
    QTimer m_hoverTimer;
    QTimer m_dismissTimer;
    QPoint m_hoverPos;
};
