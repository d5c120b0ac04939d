#pragma once
// Import by URL: the receiving end of a shared collection. The link is fetched, the share text
// decoded and the bundle added through ApiWorkspaceProvider::importBundle, which adds all of it
// or nothing. While loading both buttons are disabled; a failure leaves the dialog open with
// the link and shows "Import failed: " and the error's text form; a success closes it and
// names the new collection. Enter in the field does nothing.
#include <QFuture>
#include <QString>

#include "presentation/widgets/card_dialog.h"

class ApiWorkspaceProvider;
class QLineEdit;
class QPushButton;
class QWidget;

class RestImportByUrlDialog : public CardDialog {
    Q_OBJECT
public:
    RestImportByUrlDialog(QWidget *host, ApiWorkspaceProvider &store);

    QLineEdit *field() const { return m_field; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool isLoading() const { return m_loading; }
    // Finishes when the outcome has been shown (at once for an empty link).
    QFuture<void> startImport();

private:
    void setLoading(bool on);

    ApiWorkspaceProvider &m_store;
    QWidget *m_host;
    QLineEdit *m_field;
    QPushButton *m_import;
    QPushButton *m_cancel;
    QWidget *m_loadingRow;
    bool m_loading = false;
};
