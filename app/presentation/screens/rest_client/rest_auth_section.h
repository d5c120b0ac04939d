#pragma once
// The Auth section of the request pane: the kind drop-down (icon, colour, description), the
// kind's panel over the active tab's editors, and "Apply to Request", which writes the kind's
// credential into a header or query row. Texts of the token, user and password editors stay
// in their editors; the other fields copy every edit into the tab.
#include <QColor>
#include <QString>
#include <QWidget>

class QComboBox;
class QPushButton;
class RestClientState;

namespace RestAuthKinds {
QString description(const QString &kind); // "" for "No Auth" and unknown kinds
QString icon(const QString &kind);
QColor color(const QString &kind);
} // namespace RestAuthKinds

class RestAuthSection : public QWidget {
    Q_OBJECT
public:
    explicit RestAuthSection(RestClientState &state, QWidget *parent = nullptr);
    QComboBox *kindPicker() const { return m_kind; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *applyButton() const { return m_apply; }
    // Runs the kind's apply action and shows its message.
    void apply();
    // The paste buttons: the clipboard's text, trimmed, into the token field of the kind.
    void pasteToken();

private:
    QWidget *buildPanel();

    RestClientState &m_state;
    QComboBox *m_kind = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_apply = nullptr;
};
