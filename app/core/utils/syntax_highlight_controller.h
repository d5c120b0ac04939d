#pragma once
// The light highlighting text controller of a plain multi-line field (the code runner's source
// field): a text document the host shows in its own QPlainTextEdit (setDocument), coloured by
// the highlighter with a ready-made map of text formats per class.
//
// Unlike the code editor control it has no cache and no size limit: every change of the text
// parses the whole text once; classes are looked up exactly (no fall-back to the part before a
// "-", none to "root"), and a run takes the formats of its enclosing classes, inner over outer.
// "plaintext" is parsed like any other id. A text that fails to parse is shown uncoloured.
// The host owns the controller; the document is the controller's.
#include <QHash>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <memory>

class QTextDocument;

class SyntaxHighlightController : public QObject {
    Q_OBJECT
public:
    using StyleMap = QHash<QString, QTextCharFormat>;

    SyntaxHighlightController(const QString &text, const QString &language, StyleMap theme, QObject *parent = nullptr);
    ~SyntaxHighlightController() override;

    QTextDocument *document() const;
    QString text() const;
    void setText(const QString &text);

    QString language() const { return m_language; }
    // Notifies (and restyles) only when the id differs.
    void setLanguage(const QString &id);
    const StyleMap &theme() const { return m_theme; }
    // Notifies and restyles every time.
    void setTheme(StyleMap theme);

    // Whole-text parses so far (tests).
    int parseCount() const;

Q_SIGNALS:
    // Listeners restyle: the language or the style map was set.
    void changed();

private:
    class Highlighter;
    QString m_language;
    StyleMap m_theme;
    QTextDocument *m_document;
    Highlighter *m_highlighter;
};
