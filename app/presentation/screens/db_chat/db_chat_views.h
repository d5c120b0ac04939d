#pragma once
// The chat's private views: the collapsible SQL block, one turn (the question's bubble and the
// answer's bubble, whose content follows the turn's stage) and the result table.
#include <QColor>
#include <QFrame>
#include <QWidget>
#include <memory>

struct DbChatTurn;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The query of an answer behind a header; collapsed when made, whatever happens later
// (copying leaves it as it is).
class DbChatCollapsibleSql : public QFrame {
    Q_OBJECT
public:
    DbChatCollapsibleSql(const QString &sql, const QColor &accent, QWidget *parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void toggle();
    void copy();

private:
    void sync();
    QString m_sql;
    bool m_expanded = false;
    QLabel *m_arrow;
    QLabel *m_code;
    QColor m_accent;
};

class DbChatTurnView : public QWidget {
    Q_OBJECT
public:
    DbChatTurnView(std::shared_ptr<DbChatTurn> turn, const QColor &accent, QWidget *parent = nullptr);
    // Shows the turn's stage; busy disables the retry.
    void refresh(bool busy);
    DbChatCollapsibleSql *sqlBlock() const { return m_sql; }
    QTableWidget *resultTable() const { return m_table; }

signals:
    void retryRequested();

private:
    std::shared_ptr<DbChatTurn> m_turn;
    QColor m_accent;
    QVBoxLayout *m_content;
    QWidget *m_writing;
    QLabel *m_explain;
    DbChatCollapsibleSql *m_sql = nullptr;
    QWidget *m_running;
    QTableWidget *m_table = nullptr;
    QLabel *m_noRows;
    QWidget *m_summarizing;
    QFrame *m_summary;
    QLabel *m_summaryText;
    QWidget *m_errorRow;
    QLabel *m_errorText;
    QPushButton *m_retry;
};
