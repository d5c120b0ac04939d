#pragma once
// A compact field that shows the chosen connection; a tap opens a search dialog over the
// window listing the given profiles. The picker never reads the connection store: callers
// pass the profiles to offer. Its texts are fixed Indonesian texts.
#include <QColor>
#include <QFrame>
#include <QList>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/connection_profile.h"
#include "presentation/widgets/search_list_overlay.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace connpicker {
// Alias, or host when the alias is empty; with the engine in brackets when asked.
QString label(const ConnectionProfile &p, bool showEngine);
// Material icon name and colour for an engine, by its lower-case name.
QString engineIcon(const QString &engine);
QColor engineColor(const QString &engine, const QColor &primary);
// The profiles whose "alias host engine username" contains the trimmed, lower-cased query,
// in the given order; all of them for an empty query.
QList<ConnectionProfile> filter(const QList<ConnectionProfile> &profiles, const QString &query);
} // namespace connpicker

// The dialog: a barrier over the whole window with a panel in it. Closes itself; onClosed
// gets the chosen profile, or nothing when closed without a choice.
class ConnSearchDialog : public SearchListOverlay {
    Q_OBJECT
public:
    using ClosedCallback = std::function<void(const std::optional<ConnectionProfile> &)>;

    ConnSearchDialog(QList<ConnectionProfile> profiles, std::optional<ConnectionProfile> selected, bool showEngine,
                     QPalette colors, QWidget *window, ClosedCallback onClosed);

    QString query() const { return m_query; }
    const QList<ConnectionProfile> &listed() const { return m_listed; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *countLabel() const { return m_count; }
    // The empty-result text, empty while something is listed.
    QString emptyText() const;
    // As a tap on the row at that position of the listed profiles.
    void choose(int row);
    // As the close button, the barrier or Escape.
    void dismiss() override;

private:
    void rebuild();
    void finishWith(const std::optional<ConnectionProfile> &result);

    QList<ConnectionProfile> m_profiles;
    std::optional<ConnectionProfile> m_selected;
    bool m_showEngine;
    QPalette m_colors;
    ClosedCallback m_onClosed;
    QString m_query;
    QList<ConnectionProfile> m_listed;

    QLineEdit *m_search = nullptr;
    QLabel *m_count = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_empty = nullptr;
};

class SearchableConnDropdown : public QFrame {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const ConnectionProfile &)>;

    SearchableConnDropdown(QList<ConnectionProfile> profiles, std::optional<ConnectionProfile> selected, ChangeCallback onChanged,
                           QString hint, bool showEngine = false, qreal labelFontSize = 12, QWidget *parent = nullptr);

    void setProfiles(QList<ConnectionProfile> profiles);
    void setSelected(std::optional<ConnectionProfile> selected);
    const QList<ConnectionProfile> &profiles() const { return m_profiles; }
    const std::optional<ConnectionProfile> &selected() const { return m_selected; }
    // The full text the field shows (before eliding).
    QString shownText() const;
    // Opens the dialog; nullptr when there is nothing to offer.
    ConnSearchDialog *openPicker();
    ConnSearchDialog *openDialog() const { return m_dialog; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QList<ConnectionProfile> m_profiles;
    std::optional<ConnectionProfile> m_selected;
    ChangeCallback m_onChanged;
    QString m_hint;
    bool m_showEngine;
    qreal m_fontSize;
    QLabel *m_text = nullptr;
    QLabel *m_searchIcon = nullptr;
    QLabel *m_arrow = nullptr;
    ConnSearchDialog *m_dialog = nullptr;
};
