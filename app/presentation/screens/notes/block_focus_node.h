#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

// A block's focus: whether its field has it, a request that waits for the field to exist, and
// a signal when it is lost.
class BlockFocusNode : public QObject {
    Q_OBJECT
public:
    explicit BlockFocusNode(QObject *parent = nullptr);
    ~BlockFocusNode() override;
    bool hasFocus() const { return m_hasFocus; }
    // Focus was asked for and waits for a field.
    bool isPending() const { return m_pending; }
    void requestFocus();
    void bind(QWidget *field);
    void unbind(QWidget *field);
    QWidget *field() const { return m_field; }
    void setFocused(bool on);
    static int instances();
Q_SIGNALS:
    void lostFocus();
    void focusChanged(bool focused);
    // Focus was asked for while no field is bound.
    void fieldWanted();

private:
    QPointer<QWidget> m_field;
    bool m_hasFocus = false;
    bool m_pending = false;
};
