#pragma once
// The view of an HTTP response body: a toolbar over a tree of collapsible rows (the default),
// the body re-indented and coloured (pretty) or the body as received (raw). The tree offers
// expand and collapse of every container, a search over member names and values that opens
// the way to every hit, and copying of a row's value or path (with a short toast). A body
// that is not a JSON object or array is shown as text with a "Bukan JSON" badge.
//
// All of it is view state (JsonViewModel); nothing is stored. setBody with another body
// clears the open containers and the search and keeps the mode, except that a body that is
// not JSON switches to raw, and later JSON bodies stay raw until the user picks a mode.
#include <QString>
#include <QWidget>

#include "presentation/widgets/json_viewer/json_view_model.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class JsonTreeView;
class JsonTextView;
class JsonModeSegments;

class JsonResponseViewer : public QWidget {
    Q_OBJECT
public:
    // `trailing` (optional) goes at the right end of the toolbar and is owned by the viewer.
    explicit JsonResponseViewer(const QString &body, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    void setBody(const QString &body);
    const jsonview::JsonViewModel &model() const { return m_model; }

    void setMode(JsonViewMode mode);
    void expandAll();
    void collapseAll();
    void setSearchOpen(bool open);
    bool isSearchOpen() const { return m_searchOpen; }
    // Tap on a row of the tree (by index into tree()->rows()).
    void toggleRow(int row);
    void copyValue(int row);
    void copyPath(int row);

    JsonTreeView *tree() const { return m_tree; }
    JsonTextView *textView() const { return m_text; }
    QLineEdit *searchField() const { return m_searchField; }
    // The "N cocok" text, empty when no query is in force.
    QString matchText() const;

private:
    void rebuild();
    void refreshTree();
    void toast(const QString &message);

    jsonview::JsonViewModel m_model;
    bool m_searchOpen = false;
    QWidget *m_toolbarModes;
    JsonModeSegments *m_segments;
    QPushButton *m_expandAll;
    QPushButton *m_collapseAll;
    QLabel *m_notJson;
    QPushButton *m_searchButton;
    QLineEdit *m_searchField;
    QLabel *m_matchCount;
    QLabel *m_largeIcon;
    QStackedWidget *m_stack;
    JsonTreeView *m_tree;
    JsonTextView *m_text;
    QLabel *m_empty;
};
