#pragma once
// The code runner's screen, as other tools open it: initial code and a language id (compared
// lower-cased with the runner's languages; empty or unknown selects python).
// Placeholder until the code runner is built: it shows the code and the language it would run.
#include <QString>
#include <QWidget>

class CodeRunnerScreen : public QWidget {
    Q_OBJECT
public:
    explicit CodeRunnerScreen(const QString &initialCode = {}, const QString &languageId = {}, QWidget *parent = nullptr);
    QString languageId() const { return m_languageId; }
    QString code() const { return m_code; }

Q_SIGNALS:
    void backRequested();

private:
    QString m_code;
    QString m_languageId;
};
