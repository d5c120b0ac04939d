#pragma once
// The data sync dialog: three switches choose which kinds of change the script holds (inserts
// and updates on, deletes off), every switch regenerates it, and the whole script runs on the
// compared target one statement after another, going on after failures, with a log in order.
// Idle, running (close and switches inert) and done (summary, Reset, Done). A click outside
// does not close it; nothing is saved.
//
// A partial comparison keeps DELETE off and inert: keys outside the shorter window would
// delete target rows the source does have.
#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QStringList>
#include <functional>

#include "domain/models/connection_profile.h"
#include "domain/services/db/compare/database_diff_service.h"
#include "presentation/widgets/card_dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QVariantAnimation;
class SessionPool;

// One switch pill: tinted and outlined 1.5 px in its colour with a ticked mark while on,
// plain while off; the look fades over 150 ms. Without onChanged a tap does nothing.
class _SyncToggle : public QAbstractButton {
    Q_OBJECT
public:
    _SyncToggle(QString label, QColor color, QWidget *parent = nullptr);
    void setValue(bool on);
    bool value() const { return m_value; }
    void setOnChanged(std::function<void(bool)> onChanged);
    bool inert() const { return !m_onChanged; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_value = false;
    qreal m_mix = 0;
    QVariantAnimation *m_anim;
    std::function<void(bool)> m_onChanged;
};

struct ExecLog {
    QString statement; // as cut, without an added ";"
    bool success = false;
    QString error;
};

class _DataSyncDialog : public CardDialog {
    Q_OBJECT
public:
    // `profile` and `database`: the target the comparison was made with.
    _DataSyncDialog(QWidget *host, QString initialScript, TableDataDiffResult result, ConnectionProfile profile, QString database,
                    QString pkColumn, QString engine, SessionPool *pool = nullptr);

    const QString &script() const { return _script; }
    QStringList statements() const;
    bool includeInserts() const { return _includeInserts; }
    bool includeUpdates() const { return _includeUpdates; }
    bool includeDeletes() const { return _includeDeletes; }
    // As a tap on the pill: 0 INSERT, 1 UPDATE, 2 DELETE; inert pills ignore it.
    void tapToggle(int which);
    _SyncToggle *toggle(int which) const { return m_toggles[which]; }
    bool running() const { return _running; }
    bool done() const { return _done; }
    int okCount() const { return _okCount; }
    int failCount() const { return _failCount; }
    const QList<ExecLog> &logs() const { return _logs; }
    QString summaryText() const;
    QStringList badgeTexts() const;
    QString countText() const;
    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *executeButton() const { return m_run; }
    QPushButton *closeButton() const { return m_close; }
    void _execute();
    void reset();

    // _syncBadge: the text in 10-point bold in the colour, on a pill at 15 % outlined at 40 %.
    static QLabel *_syncBadge(const QString &text, const QColor &color, QWidget *parent = nullptr);

protected:
    QRect panelGeometry(const QRect &area) const override;

private:
    void _regenerateScript();
    void refresh();
    void refreshLog();
    void record(const QString &statement, bool ok, const QString &error);

    TableDataDiffResult m_result;
    ConnectionProfile m_profile;
    QString m_database;
    QString m_pkColumn;
    QString m_engine;
    SessionPool *m_pool;
    bool m_open = true;

    bool _includeInserts = true;
    bool _includeUpdates = true;
    bool _includeDeletes = false;
    bool _running = false;
    bool _done = false;
    int _okCount = 0;
    int _failCount = 0;
    QString _script;
    QList<ExecLog> _logs;

    QHBoxLayout *m_badges = nullptr;
    QPushButton *m_close = nullptr;
    _SyncToggle *m_toggles[3] = {};
    QLabel *m_count = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_scriptView = nullptr;
    QVBoxLayout *m_log = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_run = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_doneButton = nullptr;
};
