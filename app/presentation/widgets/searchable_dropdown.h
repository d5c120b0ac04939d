#pragma once
// The chooser field of the compare tools and the search dialog it opens. The field shows the
// current choice (or a placeholder made from the hint) and holds no choice of its own: its
// screen sets what it shows after every change. A tap opens a new dialog, with an empty search,
// listing every item; the search narrows the list to the labels that hold it, ignoring case.
// The three texts of the dialog's count line and empty text come from string-table keys, so
// each tool passes its own (`schemadiff_…`, `datadiff_…`).
//
// Items are anything: the field takes them with their label and badge functions
// (setItems<T>) and hands the chosen one back through onSelected.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/widgets/modal_overlay.h"

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The string-table keys of the dialog's count line ("3 of 12 items") and of its empty text.
struct DropdownTextKeys {
    QString of;
    QString items;
    QString notFound;
};

// The modal list with its search. Closes itself; chosen() carries the index into the items it
// was given, a dismissal (a click outside, Escape) emits nothing but closed().
class _SearchableDropdownDialog : public ModalOverlay {
    Q_OBJECT
public:
    _SearchableDropdownDialog(QWidget *host, QString hint, QStringList labels, QStringList badges, DropdownTextKeys keys);

    // The indices of the labels that hold `query`, lower-cased, anywhere (no trimming), in order.
    static QList<int> matching(const QStringList &labels, const QString &query);

    const QString &query() const { return m_query; }
    const QList<int> &listed() const { return m_listed; }
    QLineEdit *searchField() const { return m_search; }
    QAction *clearButton() const { return m_clear; }
    QString countText() const;
    // The "not found" text while nothing matches, else empty.
    QString emptyText() const;
    // As a tap on the row at that position of the listed items.
    void choose(int row);

Q_SIGNALS:
    void chosen(int index);

protected:
    QRect panelGeometry(const QRect &area) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    QString m_hint;
    QStringList m_labels;
    QStringList m_badges;
    DropdownTextKeys m_keys;
    QString m_query;
    QList<int> m_listed;
    QWidget *m_card = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QLabel *m_count = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
};

// The field: 36 high, icon, choice or placeholder, badge, clear icon or chevron.
class _SearchableDropdown : public QWidget {
    Q_OBJECT
public:
    _SearchableDropdown(QString hint, QString icon, DropdownTextKeys keys, QWidget *parent = nullptr);

    // The hint without "Cari " and "...": "Cari koneksi..." shows "koneksi".
    static QString placeholderOf(const QString &hint);

    // What the field shows: the chosen item's text (none: nothing chosen) and its tag.
    void setSelected(const std::optional<QString> &label, const std::optional<QString> &badge = std::nullopt);
    // The choices; onSelected gets the tapped one.
    template <typename T>
    void setItems(const QList<T> &items, const std::function<QString(const T &)> &labelOf,
                  const std::function<std::optional<QString>(const T &)> &badgeOf, std::function<void(const T &)> onSelected) {
        QStringList labels, badges;
        for (const T &item : items) {
            labels << labelOf(item);
            badges << (badgeOf ? badgeOf(item).value_or(QString()) : QString());
        }
        setChoices(labels, badges, [items, onSelected = std::move(onSelected)](int i) {
            if (onSelected && i >= 0 && i < items.size()) onSelected(items[i]);
        });
    }
    void setChoices(QStringList labels, QStringList badges, std::function<void(int)> onSelected);
    // Offered while something is chosen; none hides the clear icon.
    void setOnClear(std::function<void()> onClear);

    bool isChosen() const { return m_selected.has_value(); }
    QString shownText() const;
    QToolButton *clearButton() const { return m_clear; }
    // _openDialog: the dialog over the window; the open one, or null.
    _SearchableDropdownDialog *openDialog();
    _SearchableDropdownDialog *dialog() const { return m_dialog; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_hint;
    QString m_iconName;
    DropdownTextKeys m_keys;
    std::optional<QString> m_selected;
    std::optional<QString> m_badgeText;
    QStringList m_labels;
    QStringList m_badges;
    std::function<void(int)> m_onSelected;
    std::function<void()> m_onClear;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_badge = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_chevron = nullptr;
    QPointer<_SearchableDropdownDialog> m_dialog;
};
