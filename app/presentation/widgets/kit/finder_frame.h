#pragma once
// The frame of the in-window finders (the command palette, the tab switcher): a rounded surface
// with a search row (an icon, the field, then what the finder adds), a divider, the scrolling
// list and a footer the finder fills.
#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

class FinderFrame : public QWidget {
public:
    struct Look {
        int radius = 14;
        bool accentLine = false; // a gradient line along the top edge
        QString icon;
        QColor iconColor;
        int iconSize = 20;
        int fieldPixelSize = 15;
        QMargins searchMargins{14, 10, 12, 10};
        bool footerDivider = false; // a line between the list and the footer too
    };
    explicit FinderFrame(const Look &look, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    // The search row, for the controls after the field.
    QHBoxLayout *searchRow() const { return m_searchRow; }
    QScrollArea *scroll() const { return m_scroll; }
    // Shows `list` in place of the one before, which is deleted on a later turn (it may hold
    // the row whose click asked for the new list).
    void setList(QWidget *list);
    void setFooter(QWidget *footer);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    QVBoxLayout *m_column;
    QHBoxLayout *m_searchRow;
    QLineEdit *m_field;
    QScrollArea *m_scroll;
};
