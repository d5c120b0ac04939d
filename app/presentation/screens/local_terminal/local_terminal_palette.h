#pragma once
// The local terminal's command palette ("ltermPalette"): a search field over the screen's
// actions, saved layouts, SSH targets and snippets, in 44-pixel rows. Every term of the query
// (trimmed, lower-cased, split at white space) must be a substring of an entry's label, group
// and keywords; the arrows move the highlight round the filtered list, Enter or a click takes
// an entry, Escape or a click outside takes none. Entries that arrive after opening (the
// snippets) are appended without moving the highlight or the query.
#include <QColor>
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "presentation/widgets/overlay_panel.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace lterm {

struct PaletteItem {
    QString label;
    QString icon;
    QColor color;
    std::function<QFuture<void>()> action;
    QString group;    // shown at the right and searched
    QString keywords; // searched, not shown
    // label, group and keywords joined by blanks, lower-cased.
    QString searchText() const;
};

QList<PaletteItem> filterPalette(const QList<PaletteItem> &all, const QString &query);

class PaletteDialog : public OverlayPanel {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;

    PaletteDialog(QWidget *host, QList<PaletteItem> items, QFuture<QList<PaletteItem>> moreItems);
    // The chosen entry once the dialog closes; none for Escape or a click outside.
    static QFuture<std::optional<PaletteItem>> ask(QWidget *host, QList<PaletteItem> items, QFuture<QList<PaletteItem>> moreItems);

    const QList<PaletteItem> &all() const { return m_all; }
    QList<PaletteItem> filtered() const { return filterPalette(m_all, m_query); }
    int selected() const { return m_selected; }
    QLineEdit *field() const { return m_field; }
    QScrollArea *list() const { return m_scroll; }
    // Wraps round the filtered entries and scrolls the highlight about two rows below the top.
    void move(int step);
    // Closes with the highlighted entry; nothing on an empty list.
    void accept();
    // Closes with the filtered entry at `index` (a click).
    void choose(int index);

signals:
    void chosen(const lterm::PaletteItem &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildRows();
    void restyleRows();
    QList<PaletteItem> m_all;
    QString m_query;
    int m_selected = 0;
    QLineEdit *m_field = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QLabel *m_empty = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;
    QList<QWidget *> m_rowWidgets;
};

} // namespace lterm
