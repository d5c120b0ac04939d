#pragma once
// "New Request" of the collection menu: one of five methods (GET first) and a name ("New
// Request" at first). Create trims the name; a blank one keeps the dialog open, otherwise it
// closes and the request is stored at the collection root with headers "{}", an empty URL and
// body. Enter in the field does not create.
#include <QString>

#include "presentation/widgets/card_dialog.h"

class ApiWorkspaceProvider;
class QComboBox;
class QLineEdit;
class QPushButton;

class RestAddRequestDialog : public CardDialog {
    Q_OBJECT
public:
    RestAddRequestDialog(QWidget *host, ApiWorkspaceProvider &store, const QString &collectionId);

    QComboBox *methodBox() const { return m_method; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *createButton() const { return m_create; }
    void create();

private:
    ApiWorkspaceProvider &m_store;
    QString m_collectionId;
    QComboBox *m_method;
    QLineEdit *m_name;
    QPushButton *m_create;
};
