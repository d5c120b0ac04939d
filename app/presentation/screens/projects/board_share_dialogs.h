#pragma once
// Handing a board to a friend and taking one in. Sharing asks first (the text stays on a public
// service for 30 days, readable by anyone with the link), then shows a progress card that a tap
// outside does not close, uploads (file drop, else paste) and shows the URL with a copy button.
// The import dialog downloads a URL, reads it all and only then adds the project, its columns
// and its cards; a failure shows its line and adds nothing.
#include <QPointer>
#include <QString>

#include "presentation/widgets/card_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class BusySpinner;

namespace BoardShareFlow {
// The confirmation, and on its "Share" the upload and the result; `board` is the board
// screen, whose going away stops the flow.
void start(QWidget *board, const QString &projectId);
// The card the URL is shown in.
CardDialog *showResult(QWidget *board, const QString &url);
} // namespace BoardShareFlow

class BoardImportDialog : public CardDialog {
    Q_OBJECT
public:
    // `screen` is the projects screen: once it is gone nothing is added.
    explicit BoardImportDialog(QWidget *screen);
    QLineEdit *urlField() const { return m_field; }
    QPushButton *importButton() const { return m_import; }
    QString errorText() const { return m_error; }
    bool isBusy() const { return m_busy; }
    void startImport();

private:
    void setBusy(bool busy, const QString &error = {});
    void fail(const QString &error) { setBusy(false, error); }

    QPointer<QWidget> m_screen;
    QLineEdit *m_field = nullptr;
    QLabel *m_errorLine = nullptr;
    QPushButton *m_import = nullptr;
    BusySpinner *m_spinner = nullptr;
    QString m_error;
    bool m_busy = false;
};
