#pragma once
// The text field of one condition value in the clause panel. It keeps what the user types: a
// new value replaces its text only when the value differs both from the one it was last given
// and from the text it holds, which happens when the condition changed by other means (SQL read
// back into the builder), never while typing.
#include <QLineEdit>
#include <QString>
#include <functional>

class _CondValueField : public QLineEdit {
    Q_OBJECT
public:
    _CondValueField(const QString &value, const QString &hint, std::function<void(const QString &)> changed,
                    const QString &key, QWidget *parent = nullptr);
    // A redraw with the condition's current value and callback.
    void refresh(const QString &value, const QString &hint, std::function<void(const QString &)> changed);
    const QString &key() const { return m_key; }

private:
    QString m_key;
    QString m_given;
    std::function<void(const QString &)> m_changed;
};
