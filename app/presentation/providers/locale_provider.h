#pragma once
// Minimal language store until the view-preference stores land: language code only.
#include <QFuture>
#include "core/utils/store.h"

class LocaleProvider : public Store {
    Q_OBJECT
public:
    const QString &languageCode() const { return m_code; }
    QFuture<void> load();
    void setLanguage(const QString &code);

private:
    QString m_code = QStringLiteral("en");
};
