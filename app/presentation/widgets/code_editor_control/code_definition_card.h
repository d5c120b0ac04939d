#pragma once
// The card the code editor floats under or over a linked word: a header with the first
// declaration's kind, its qualified name and (from 2 on) the number of declarations, one row per
// declaration for the first 6 (file and line, then the source line in the code face on at most
// two lines), and the hint to Cmd/Ctrl-click. 340 wide, at most 220 high; the rows scroll when
// they do not fit. Clicking a row asks for that declaration.
#include <QColor>
#include <QFrame>
#include <QList>

#include "domain/services/code_editor/code_symbol.h"

class CodeDefinitionCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;
    static constexpr int kMaxHeight = 220;
    static constexpr int kMaxRows = 6;

    CodeDefinitionCard(const QList<CodeSymbol> &results, bool isDark, const QColor &accent, QWidget *window);

    // The badge text of a kind: "function", "method", "class", "interface", "enum", "variable",
    // "const", "type".
    static QString badgeText(CodeSymbolKind kind);
    int rowCount() const { return m_rows; }

Q_SIGNALS:
    void chosen(const CodeSymbol &symbol);
    void entered();
    void left();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_rows = 0;
};
