#pragma once
// The format question of a collection's documentation export: four formats in a fixed order,
// "openapi_json" marked at first; "Export" answers the marked key, "Cancel" or any other way of
// closing answers nothing. The answer is given once.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "presentation/widgets/card_dialog.h"

class RestApiDocFormatDialog : public CardDialog {
    Q_OBJECT
public:
    struct Format {
        QString key, title, description, icon;
    };
    static const QList<Format> &formats();

    RestApiDocFormatDialog(QWidget *host, std::function<void(std::optional<QString>)> answer);
    const QString &selected() const { return m_selected; }
    void select(const QString &key);
    void confirm();

private:
    void restyleRows();
    QString m_selected = QStringLiteral("openapi_json");
    QList<QWidget *> m_rows;
    std::function<void(std::optional<QString>)> m_answer;
};
