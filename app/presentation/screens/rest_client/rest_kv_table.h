#pragma once
// The key/value table of parameters, headers and form bodies: a header line, one line per row
// (enable box, key or header-name field, the Type drop-down with form data, the value or the
// file line of a File row, the description with form data, remove) and the add line, whose
// tap or typed text appends a row. Edits go into the rows at once; switched-off rows are
// dimmed. The caller's actions decide what an edit does beyond that.
#include <QList>
#include <QWidget>
#include <functional>

#include "presentation/screens/rest_client/rest_tab_snapshot.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class RestKvTable : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString keyHint = QStringLiteral("key");
        bool formColumns = false;     // the Type and Description columns
        bool showAutocomplete = false; // header-name fields in the key column
        std::function<void()> onAdd;
        std::function<void()> onChanged;
        std::function<void(int index)> onRemove;
        // A type choice or a chosen file: the line itself must change.
        std::function<void()> onLineChanged;
    };
    struct Line {
        QWidget *widget = nullptr;
        QCheckBox *enabled = nullptr;
        QLineEdit *key = nullptr;
        QComboBox *type = nullptr;
        QLineEdit *value = nullptr;      // none on a File row of form data
        QPushButton *fileLine = nullptr; // a File row of form data only
        QLineEdit *description = nullptr;
        QPushButton *remove = nullptr;
    };

    RestKvTable(FormRows &rows, Options options, QWidget *parent = nullptr);
    const QList<Line> &lines() const { return m_lines; }
    QLineEdit *addLine() const { return m_addLine; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Line buildLine(FormRow &row, int index);
    void restyle(const Line &line, const FormRow &row);
    void changed();
    void lineChanged();

    FormRows &m_rows;
    Options m_options;
    QList<Line> m_lines;
    QLineEdit *m_addLine = nullptr;
};
