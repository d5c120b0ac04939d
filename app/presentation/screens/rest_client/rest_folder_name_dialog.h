#pragma once
// The small name dialog of the collection tree and of naming a request before it is saved: a
// title, one text field (focused, labelled with the given label or rest_folder_name) starting
// with the initial name, Cancel and the confirm button. Confirm and Enter trim the text; a
// blank name keeps the dialog open, any other is handed to the submit action and the dialog
// closes.
#include <QString>
#include <functional>

#include "presentation/widgets/card_dialog.h"

class QLineEdit;
class QPushButton;

class RestFolderNameDialog : public CardDialog {
    Q_OBJECT
public:
    RestFolderNameDialog(QWidget *host, const QString &title, const QString &confirmLabel, const QString &initialName,
                         const QString &fieldLabel, std::function<void(const QString &)> submit);

    QLineEdit *field() const { return m_field; }
    QPushButton *confirmButton() const { return m_confirm; }
    void submit();

private:
    QLineEdit *m_field;
    QPushButton *m_confirm;
    std::function<void(const QString &)> m_submit;
};
