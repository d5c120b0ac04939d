#pragma once
// The request section strip (44 pixels, scrolling sideways when narrow): Params with the count
// of counting parameter rows, Headers with the count of counting header rows (a badge only
// above 0), Body with an accent dot unless the body kind is "none", and Auth. The entry of the
// active tab's reqTab is selected (accent tint and underline, bold label); a tap selects it.
#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <optional>

class QScrollArea;
class RestClientState;

// One entry of the strip.
class PmTab : public QAbstractButton {
    Q_OBJECT
public:
    PmTab(const QString &key, const QString &label, QWidget *parent = nullptr);
    void setLook(bool selected, std::optional<int> badge, bool dot);
    const QString &key() const { return m_key; }
    bool isSelected() const { return m_selected; }
    // The badge shown, none when hidden.
    std::optional<int> shownBadge() const { return m_badge && *m_badge > 0 ? m_badge : std::nullopt; }
    bool showsDot() const { return m_dot; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_key;
    bool m_selected = false;
    std::optional<int> m_badge;
    bool m_dot = false;
};

class RestRequestStrip : public QWidget {
    Q_OBJECT
public:
    explicit RestRequestStrip(RestClientState &state, QWidget *parent = nullptr);
    void refresh();
    PmTab *entry(const QString &key) const;
    const QList<PmTab *> &entries() const { return m_entries; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RestClientState &m_state;
    QScrollArea *m_scroll;
    QList<PmTab *> m_entries;
};
