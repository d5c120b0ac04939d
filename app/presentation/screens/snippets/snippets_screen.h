#pragma once
// The snippet library tool: the snippets of SnippetProvider as cards, narrowed by a search
// text and a category, copied, opened in the editor (pushed on the tool's page stack) and
// deleted after a confirmation. It redraws on every change of the store.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/snippet.h"

class QLabel;
class QLineEdit;
class QAction;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class SnippetCard;
class SnippetChip;
class SnippetProvider;

class SnippetsScreen : public QWidget {
    Q_OBJECT
public:
    // `onBack`: what the back control does (the desktop's Home); empty: backRequested().
    explicit SnippetsScreen(std::function<void()> onBack = {}, QWidget *parent = nullptr);
    ~SnippetsScreen() override;

    // The store's search for a query that is not empty (blanks count), else every snippet;
    // then only the category when one is given. Store order.
    static QList<Snippet> filtered(const SnippetProvider &store, const QString &query, std::optional<SnippetCategory> category);
    // Whether filtered() keeps the snippet.
    static bool shows(const Snippet &s, const QString &query, std::optional<SnippetCategory> category);
    // The string table's "<builtInKey>_title" / "_desc" for a built-in, else the stored text.
    static QString localizedTitle(const Snippet &s);
    static QString localizedDesc(const Snippet &s);

    const QString &query() const { return m_query; }
    std::optional<SnippetCategory> categoryFilter() const { return m_category; }
    // A tap on a filter chip: nullopt is "ALL"; the selected category clears the filter.
    void tapCategory(std::optional<SnippetCategory> category);
    // The cards shown now, in list order.
    // The cards shown now, in list order.
    QList<SnippetCard *> cards() const;

    // Pushes the editor: new without a snippet, edit with one.
    void openEditor(const std::optional<Snippet> &snippet);
    // Asks whether to delete the card's snippet; yes removes it, no slides the card back.
    void confirmDelete(SnippetCard *card);
    void goBack();

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    // The cards of every snippet (after a change of the store), then the filter.
    void rebuild();
    // Shows the cards the query and category keep; the cards themselves stay.
    void applyFilter();
    void rebuildChips();
    void placeFab();

    SnippetProvider &m_store;
    std::function<void()> m_onBack;
    QString m_query;
    std::optional<SnippetCategory> m_category;
    bool m_dark = false;
    bool m_queued = false;

    QWidget *m_root = nullptr;
    QLabel *m_count = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QList<QPair<std::optional<SnippetCategory>, SnippetChip *>> m_chips;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptySub = nullptr;
    QPushButton *m_fab = nullptr;
};
