#pragma once
// The two label dialogs of the diagram editor: a node's label in a multi-line field (Enter
// starts a new line, Ctrl+Enter saves) and a connector's label in a one-line field (Enter
// saves). Cancel closes with no result; Save closes with the field's text, an empty one too.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

class DiagramLabelDialog : public QDialog {
    Q_OBJECT
public:
    using Done = std::function<void(const std::optional<QString> &)>;
    // Opens the dialog (window-modal, deleted on close) and calls `done` once it closes.
    static DiagramLabelDialog *ask(QWidget *parent, const QString &title, const QString &text, const QString &hint, bool multiLine,
                                   Done done);
    QString text() const;
    // Still open, and the field no longer holds the text it opened with.
    bool edited() const { return isVisible() && text() != m_initial; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DiagramLabelDialog(QWidget *parent, const QString &title, const QString &text, const QString &hint, bool multiLine);

    QPlainTextEdit *m_multi = nullptr;
    QLineEdit *m_line = nullptr;
    QString m_initial;
};
