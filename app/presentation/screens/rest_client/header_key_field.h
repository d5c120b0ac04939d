#pragma once
// The name field of one header row: typing stores the key and opens a completion list of the
// known header names under the field (at most 300 × 220), narrowed by a prefix match on the
// lower-cased text. The list is chosen by pointer only; it closes on a choice, on a focus
// loss while the pointer is not over it, on the next open and with the field.
#include <QLineEdit>
#include <QPointer>
#include <functional>

class QFrame;
struct FormRow;

class HeaderKeyField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 300;
    static constexpr int kMaxHeight = 220;
    HeaderKeyField(FormRow &row, const QString &hint, std::function<void()> onChanged, QWidget *parent = nullptr);
    ~HeaderKeyField() override;

    void openOverlay(const QString &query);
    void closeOverlay();
    void choose(const QString &name);

    QFrame *overlay() const { return m_overlay; }
    bool overlayHovered() const { return m_overlayHovered; }
    // The names the shown list offers, and the one drawn highlighted (empty when none).
    QStringList shownNames() const { return m_shown; }
    QString highlightedName() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FormRow &m_row;
    std::function<void()> m_onChanged;
    QPointer<QFrame> m_overlay;
    QStringList m_shown;
    bool m_overlayHovered = false;
};
