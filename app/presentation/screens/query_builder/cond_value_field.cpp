#include "presentation/screens/query_builder/cond_value_field.h"

_CondValueField::_CondValueField(const QString &value, const QString &hint, std::function<void(const QString &)> changed,
                                 const QString &key, QWidget *parent)
    : QLineEdit(value, parent), m_key(key), m_given(value), m_changed(std::move(changed)) {
    setObjectName(QStringLiteral("qbValue"));
    setProperty("conditionKey", key);
    setPlaceholderText(hint);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_changed) m_changed(text);
    });
}

void _CondValueField::refresh(const QString &value, const QString &hint, std::function<void(const QString &)> changed) {
    m_changed = std::move(changed);
    setPlaceholderText(hint);
    if (value != m_given && value != text()) setText(value);
    m_given = value;
}
