#pragma once
// The schema script dialog: the statements cut from the generated script, each with a check
// box, run on the compared target one after another, with a log of every outcome. Three
// states: idle (Run Selected), running (the close button and the boxes disabled) and done
// (the summary, Reset and Done). A click outside does not close it. Nothing is saved; closing
// it during a run lets the run finish without recording anything.
#include <QList>
#include <QPair>
#include <QHash>
#include <QStringList>

#include "domain/models/connection_profile.h"
#include "presentation/widgets/card_dialog.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class SessionPool;

class _ExecuteScriptDialog : public CardDialog {
    Q_OBJECT
public:
    // `profile` and `database`: the target the comparison was made with.
    _ExecuteScriptDialog(QWidget *host, QString script, QStringList statements, ConnectionProfile profile, QString database,
                         SessionPool *pool = nullptr);

    const QStringList &statements() const { return m_statements; }
    bool running() const { return _running; }
    bool done() const { return _done; }
    int okCount() const { return _okCount; }
    int failCount() const { return _failCount; }
    // The outcomes in recording order: (statement index, success).
    const QList<QPair<int, bool>> &results() const { return _results; }
    QString errorOf(int index) const { return _errors.value(index); }
    bool isSelected(int index) const { return _selected.value(index); }
    void setSelected(int index, bool on);
    void selectAll(bool on);
    // Run Selected; the run goes on after the dialog closes.
    void _runSelected();
    void reset();
    void copyScript();
    QString summaryText() const;
    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *closeButton() const { return m_close; }

    // _badge: the text in 11-point bold in the colour, on a pill at 15 % outlined at 40 %.
    static QLabel *_badge(const QString &text, const QColor &color, QWidget *parent = nullptr);

protected:
    QRect panelGeometry(const QRect &area) const override;

private:
    void buildPreview();
    void refresh();
    void refreshLog();
    void record(int index, bool ok, const QString &error);

    QString m_script;
    QStringList m_statements;
    ConnectionProfile m_profile;
    QString m_database;
    SessionPool *m_pool;
    bool m_open = true;

    bool _running = false;
    QList<bool> _selected;
    int _okCount = 0;
    int _failCount = 0;
    bool _done = false;
    QList<QPair<int, bool>> _results;
    QHash<int, QString> _errors;

    QHBoxLayout *m_badges = nullptr;
    QPushButton *m_close = nullptr;
    QTabWidget *m_tabs = nullptr;
    struct StatementRow {
        QWidget *row = nullptr;
        QCheckBox *box = nullptr;
        QLabel *ok = nullptr;
        QLabel *error = nullptr;
        QWidget *busy = nullptr;
    };
    QList<StatementRow> m_rows;
    QLabel *m_countLine = nullptr;
    QVBoxLayout *m_log = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_run = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_doneButton = nullptr;
};
