#pragma once
// A board's information: its name, its description (every change stored at once, untrimmed),
// counts of its cards, and its activity log with relative times. The counts and the log are
// rebuilt whenever either store notifies; the description field stays as the user types.
#include <QDateTime>
#include <QString>

#include "presentation/screens/projects/board_dialog_frame.h"

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class FlowLayout;

class ProjectInfoDialog : public BoardDialogFrame {
    Q_OBJECT
public:
    ProjectInfoDialog(QWidget *host, const QString &projectId);
    QPlainTextEdit *descriptionField() const { return m_description; }
    // The chips' texts ("3 cards", "1 done", …), in order.
    QStringList statTexts() const;
    // The activity rows' texts and times, in order; empty when the log is.
    QStringList activityTexts() const;

    // "now", "5m", "3h", "6d", else "day/month", from whole units of now − time.
    static QString _relTime(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());

private:
    void rebuild();

    QString m_projectId;
    QLabel *m_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QWidget *m_statsHost = nullptr;
    FlowLayout *m_stats = nullptr;
    QVBoxLayout *m_activity = nullptr;
};
