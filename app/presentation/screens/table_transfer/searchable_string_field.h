#pragma once
// A drop-down-like field for one text out of a list that may be long (the databases or schemas
// of a server), and the dialog it opens: a search that narrows the list as the user types, a
// choice by tap only (Enter picks nothing). The text counterpart of SearchableConnDropdown,
// with the same look. Texts are fixed Indonesian texts.
#include <QFrame>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/widgets/search_list_overlay.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace stringpick {
// The items whose lower-cased text holds the lower-cased, trimmed query, in order; all of them
// for a blank query.
QStringList filter(const QStringList &items, const QString &query);
// "Tidak ada yang cocok \"" + the trimmed query as typed + "\"".
QString noMatchText(const QString &query);
} // namespace stringpick

// The dialog over the whole window: at most 480 x 540, 24 free at the sides, 64 above and below.
// Closes itself; onClosed gets the chosen text, or nothing when closed without a choice.
class StringSearchDialog : public SearchListOverlay {
    Q_OBJECT
public:
    using ClosedCallback = std::function<void(const std::optional<QString> &)>;

    StringSearchDialog(QStringList items, std::optional<QString> selected, QString title, QPalette colors, QWidget *window,
                       ClosedCallback onClosed);

    const QStringList &listed() const { return m_listed; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *countLabel() const { return m_count; }
    QWidget *panel() const { return m_panel; }
    // The no-match text while nothing is listed, else empty.
    QString emptyText() const;
    // The listed row shown marked as the selected one, or -1.
    int markedRow() const { return m_marked; }
    // As a tap on the listed row at that position.
    void choose(int row);
    void dismiss() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void finishWith(const std::optional<QString> &result);

    QStringList m_items;
    std::optional<QString> m_selected;
    QPalette m_colors;
    ClosedCallback m_onClosed;
    QString m_query;
    QStringList m_listed;
    int m_marked = -1;

    QLineEdit *m_search = nullptr;
    QLabel *m_count = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_empty = nullptr;
};

// The field: 38 high with a rounded outline, the value (or the hint, muted), a search icon and
// a drop-down arrow. A tap opens the dialog while enabled.
class SearchableStringField : public QFrame {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const QString &)>;

    SearchableStringField(QString title, ChangeCallback onChanged, QWidget *parent = nullptr);

    // What the field shows and offers; its user sets them after every change.
    void setState(std::optional<QString> value, QStringList items, QString hint, bool enabled);
    const std::optional<QString> &value() const { return m_value; }
    const QStringList &items() const { return m_items; }
    QString shownText() const { return m_value.value_or(m_hint); }
    bool isOpenable() const { return m_enabled; }
    // Opens the dialog (nullptr when the field is disabled).
    StringSearchDialog *open();
    StringSearchDialog *openDialog() const { return m_dialog; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QString m_title;
    ChangeCallback m_onChanged;
    std::optional<QString> m_value;
    QStringList m_items;
    QString m_hint;
    bool m_enabled = false;
    QLabel *m_text = nullptr;
    StringSearchDialog *m_dialog = nullptr;
};
