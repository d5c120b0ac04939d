#pragma once
// The building blocks of the backup screen's forms: the unfolding picker (header, chevron,
// search field, list of at most 220 pixels, footer), the section title, the labelled switch,
// the option chip, the path row and the error-mode card. The Restore and Schema Diff tabs take
// the same blocks.
#include <QColor>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "core/theme/app_theme.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ToggleSwitch;
namespace Kit {
class LayoutButton;
}

namespace db_backup {

// An arrow that turns half a turn (180 ms) while its picker is open.
class Chevron : public QWidget {
public:
    explicit Chevron(QColor color, QWidget *parent = nullptr);
    void setOpen(bool open);
    qreal turn() const { return m_turn; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_turn = 0; // 0 closed .. 1 open
    QVariantAnimation m_animation;
};

// A header that unfolds a panel: the header's content is the caller's, the panel holds the
// search field (when given and shown), the rows and a footer.
class PickerBox : public QWidget {
public:
    PickerBox(const QString &objectName, QLineEdit *search, const AppTheme::ColorScheme &colors, QWidget *parent = nullptr);
    Kit::LayoutButton *header() const { return m_header; }
    QLineEdit *search() const { return m_search; }
    QFrame *panel() const { return m_panel; }
    Chevron *chevron() const { return m_chevron; }
    // Replaces the header's content (left of the chevron).
    void setHeaderContent(QWidget *content);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    void setSearchShown(bool shown);
    // Replaces the rows (the old ones go on a later turn: one of them may be the row clicked).
    void setRows(const QList<QWidget *> &rows);
    void setFooter(QWidget *footer);
    QList<QWidget *> rows() const { return m_rows; }

private:
    AppTheme::ColorScheme m_colors;
    Kit::LayoutButton *m_header;
    QHBoxLayout *m_headerRow;
    QWidget *m_headerContent = nullptr;
    Chevron *m_chevron;
    QFrame *m_panel;
    QLineEdit *m_search;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rowsLayout;
    QVBoxLayout *m_footerLayout;
    QList<QWidget *> m_rows;
    QWidget *m_footer = nullptr;
    bool m_open = false;
};

// One row of a picker list: `lead` (an icon or a badge), the title (bold when selected), an
// optional second line in monospace and a check mark when selected.
Kit::LayoutButton *pickerRow(QWidget *lead, const QString &title, const QString &subtitle, bool selected,
                             const AppTheme::ColorScheme &colors);
// The row shown when nothing matches.
QWidget *emptyRow(const QString &text, const AppTheme::ColorScheme &colors);
// The engine badge: blue for PostgreSQL, amber for every other engine.
QLabel *engineBadge(const QString &engine);

// `_sectionTitle`: upper-cased, small and bold.
QLabel *sectionTitle(const QString &text, const AppTheme::ColorScheme &colors);
// `_switch`: a compact switch and its label; `onChange` gets the new value.
QWidget *labelledSwitch(const QString &label, bool value, std::function<void(bool)> onChange,
                        const AppTheme::ColorScheme &colors, ToggleSwitch **made = nullptr);
// `_optionChip`: a rounded label, in the accent colour when selected.
QPushButton *optionChip(const QString &label, bool selected, const AppTheme::ColorScheme &colors, std::function<void()> onTap);
void setChipSelected(QPushButton *chip, bool selected, const AppTheme::ColorScheme &colors);
// `_pathRow`: the path in one line ("-" when empty) and a folder button.
QWidget *pathRow(const QString &path, const AppTheme::ColorScheme &colors, std::function<void()> onBrowse, QLabel **pathLabel);
// `_errorModeOption`: a card with a round mark, an icon, a title and a subtitle.
QWidget *errorModeOption(const QColor &color, const AppTheme::ColorScheme &colors, const QString &icon, const QString &title,
                         std::function<void()> onTap, bool selected, const QString &subtitle);

} // namespace db_backup
