#pragma once
// The cURL sheet: rises from the bottom of the window with the command built when it opened
// (selectable, monospaced) and a copy button that puts the command on the clipboard, closes
// the sheet and shows "✓ cURL copied to clipboard!" for 2 seconds.
#include "presentation/widgets/modal_overlay.h"

class QPlainTextEdit;
class QPushButton;

class RestCurlSheet : public ModalOverlay {
    Q_OBJECT
public:
    RestCurlSheet(QWidget *host, const QString &command);
    QPlainTextEdit *commandView() const { return m_command; }
    QPushButton *copyButton() const { return m_copy; }

protected:
    QRect panelGeometry(const QRect &area) const override;

private:
    QWidget *m_sheet;
    QPlainTextEdit *m_command;
    QPushButton *m_copy;
};
