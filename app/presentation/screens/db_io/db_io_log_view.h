#pragma once
// The console of the explorer's import and export dialogs: a dark panel that lists log lines
// in a monospaced face, each coloured by its leading mark, and the status mark of a title row
// (spinner while running, a check, an error or a warning sign when done).
//
// The console is a plain text view that only ever appends: an import of a million rows logs
// some twenty thousand progress lines, which a list view would lay out again on every line.
#include <QColor>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

class BusySpinner;
class QLabel;

class DbIoLogView : public QPlainTextEdit {
    Q_OBJECT
public:
    // How lines are coloured: by their first mark ("❌" light red, "✅" green, "⚠" amber,
    // others light grey), or alerts only ("❌" and "⚠" light red, others light).
    enum class Colours { marks, alerts };

    DbIoLogView(int height, Colours colours, QWidget *parent = nullptr);
    // Adds one entry (a chunk of output with several lines stays one entry) at the end; a view
    // showing its end follows it, one the user has scrolled up stays where it is.
    void append(const QString &line);
    QStringList lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }

    static QColor colourOf(const QString &line, Colours colours);

private:
    Colours m_colours;
    QStringList m_lines;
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
