#pragma once
// The console of the explorer's import and export dialogs: a dark panel that lists log lines
// in a monospaced face, each coloured by its leading mark, and the status mark of a title row
// (spinner while running, a check, an error or a warning sign when done).
#include <QColor>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QWidget>

class BusySpinner;
class QLabel;

class DbIoLogView : public QListWidget {
    Q_OBJECT
public:
    // How lines are coloured: by their first mark ("❌" light red, "✅" green, "⚠" amber,
    // others light grey), or alerts only ("❌" and "⚠" light red, others light).
    enum class Colours { marks, alerts };

    DbIoLogView(int height, Colours colours, QWidget *parent = nullptr);
    void append(const QString &line);
    QStringList lines() const;

    static QColor colourOf(const QString &line, Colours colours);

private:
    Colours m_colours;
};

class DbIoStatusMark : public QWidget {
    Q_OBJECT
public:
    enum class State { running, succeeded, failed, warning };
    explicit DbIoStatusMark(const QColor &spinnerColour, QWidget *parent = nullptr);
    void setState(State state);
    State state() const { return m_state; }

private:
    State m_state = State::running;
    BusySpinner *m_spinner;
    QLabel *m_icon;
};
