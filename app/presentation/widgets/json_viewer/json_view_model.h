#pragma once
// What the JSON response viewer shows, without a widget: the decoded body, which containers
// are open, the rows of the tree, the search and the texts that copying puts on the
// clipboard. JsonResponseViewer draws it.
//
// Paths name every value: "$" is the root, ".name" a member, "[3]" an element
// ($.data.items[0].name). A member name holding ".", "[", "]" or a double quote is written
// ["…"] with \ and " escaped ($["a.b"]), so every path names one value and valueAt finds it.
//
// A body is JSON when it decodes to an object or an array nested at most kMaxDepth deep;
// anything else is shown as text in raw mode. A body with more than 4000 values below the
// root starts with every container below the root closed (large()) until expandAll().
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <string>

#include "core/utils/json.h"

enum class JsonViewMode { tree, pretty, raw };

namespace jsonview {

enum class RowKind { mapOpen, mapClose, listOpen, listClose, leaf };

struct Row {
    QString path;                     // closing rows carry their container's path
    const std::string *key = nullptr; // the member name; null for elements, the root and closing rows
    int depth = 0;
    RowKind kind = RowKind::leaf;
    const Json *node = nullptr; // the value of a leaf, the container of the other rows
    bool trailingComma = false;
    int childCount = 0; // members or elements of an opening row
    bool collapsed = false;

    bool isOpening() const { return kind == RowKind::mapOpen || kind == RowKind::listOpen; }
    bool isClosing() const { return kind == RowKind::mapClose || kind == RowKind::listClose; }
    QString keyText() const { return key ? QString::fromStdString(*key) : QString(); }
};

// Classes of the coloured pieces of a row or of the pretty text.
enum class Tone { plain, key, string, number, boolean, null, punct, muted };

struct Span {
    QString text;
    Tone tone = Tone::plain;
    bool strong = false; // the member name (weight 600)
    bool hit = false;    // a search hit (bold on amber)
};

// One coloured token of the pretty text: [start, start + length) of the line.
struct Token {
    int start = 0;
    int length = 0;
    Tone tone = Tone::plain;
};

class JsonViewModel {
public:
    static constexpr int kLargeCount = 4000;
    static constexpr int kMaxDepth = 1000;

    JsonViewModel();
    ~JsonViewModel();
    JsonViewModel(JsonViewModel &&) noexcept;
    JsonViewModel &operator=(JsonViewModel &&) noexcept;

    // A body other than the one shown resets the open containers and the search and decodes
    // it; the mode stays (raw after a body that is not JSON). Returns false for the same body.
    bool setBody(const QString &body);
    const QString &body() const { return m_body; }

    JsonViewMode mode() const { return m_mode; }
    void setMode(JsonViewMode mode) { m_mode = mode; }
    bool isJson() const { return m_isJson; }
    const QString &prettyText() const { return m_prettyText; }
    bool large() const { return m_large; }
    const Json *decoded() const { return m_decoded.get(); }

    // ---- open and closed containers ----
    bool isOpen(const QString &path) const;
    bool isCollapsed(const QString &path) const;
    // Opens a closed container, else closes it (also when the search held it open).
    void toggle(const QString &path);
    void expandAll();
    void collapseAll();

    // The rows of the tree, walking only into open containers.
    QList<Row> buildRows() const;

    // ---- search ----
    // Trimmed and lower-cased; an empty query clears it.
    void runSearch(const QString &text);
    const QString &query() const { return m_query; }
    int matchCount() const { return m_matchCount; }
    const QSet<QString> &searchOpenPaths() const { return m_searchOpen; }

    // ---- copying ----
    const Json *valueAt(const QString &path) const;
    // Objects and arrays as two-space JSON, strings bare, other values as text; "null" when
    // the path names nothing.
    QString copyValueText(const QString &path) const;

    // ---- texts ----
    static QString memberPath(const QString &parent, const std::string &name);
    static QString elementPath(const QString &parent, qsizetype index);
    static QString leafText(const Json &value);
    // The deepest nesting of brackets outside strings; stops counting once past `limit`.
    static int nestingDepth(const std::string &text, int limit);
    // Values below the root, stopping as soon as the count passes 4001.
    static int countNodes(const Json &value, int count);
    // The pieces of a row's text, with the query's hits marked.
    static QList<Span> rowSpans(const Row &row, const QString &query);
    // `text` split at the query's case-insensitive hits (none for an empty query).
    static void highlight(const QString &text, Tone tone, bool strong, const QString &query, QList<Span> &out);
    // The coloured tokens of one line of the pretty text.
    static QList<Token> colorize(QStringView line);

private:
    void decode();

    QString m_body;
    bool m_hasBody = false;
    JsonViewMode m_mode = JsonViewMode::tree;
    std::unique_ptr<Json> m_decoded;
    bool m_isJson = false;
    QString m_prettyText;
    bool m_large = false;
    // Closed containers: the paths in m_toggled when !m_allClosed; every container below the
    // root except the paths in m_toggled when m_allClosed (what "collapse all" leaves, kept
    // without listing every container of a large body).
    bool m_allClosed = false;
    QSet<QString> m_toggled;
    QString m_query;
    QSet<QString> m_searchOpen;
    int m_matchCount = 0;
};

} // namespace jsonview
