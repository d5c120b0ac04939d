#pragma once
// Building blocks shared by the explorer's import and export wizards and dialogs: the tinted
// header band, summary lines, selectable format cards, switch rows and section labels.
#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>

#include "core/theme/accent_colors.h"

class QHBoxLayout;
class QPushButton;

class QLabel;
class QLayout;
class QCheckBox;
class QWidget;

namespace DbIoUi {

using AccentColors::kAmber;
using AccentColors::kBlue;
using AccentColors::kGreen;

// The band at the top of a wizard step or dialog, tinted with the colour: the icon in a
// tinted rounded square, the title in bold and under it the subtitle in a monospaced face in
// the colour (cut with an ellipsis when too long); `trailing` (a status mark) at the right.
QWidget *wizardHeader(const QColor &colour, const QString &icon, const QString &title, const QString &subtitle,
                      QWidget *trailing = nullptr);
// One summary line: the label in grey in a column 80 pixels wide, the value monospaced.
QWidget *summaryRow(const QString &label, const QString &value);
// A tinted box with an icon and a wrapped text.
QWidget *infoBox(const QColor &colour, const QString &icon, const QString &text);

// A frame that acts as a button: clicked() on a click or on Space / Enter when focused.
class TapFrame : public QFrame {
    Q_OBJECT
public:
    explicit TapFrame(QWidget *parent = nullptr);
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A selectable card with an icon, a title and a two-line description; selected: tinted with
// a 1.5-wide accent border, else a plain 1.0 border; the change fades over 150 ms.
class FormatCard : public QFrame {
    Q_OBJECT
public:
    FormatCard(const QString &value, const QString &title, const QString &icon, const QString &description, const QColor &accent,
               QWidget *parent = nullptr);
    QString value() const { return m_value; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

Q_SIGNALS:
    void chosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_value;
    QColor m_accent;
    bool m_selected = false;
    qreal m_highlight = 0;
};

// The wizard's action row: a stretch, then "← Back" ("wizardBack") running onBack. Returns the row
// for the step's own forward button.
QHBoxLayout *backAction(QHBoxLayout *actions, QObject *context, std::function<void()> onBack);
// The last step's start button ("wizardStart"), added to the row.
QPushButton *startAction(QHBoxLayout *actions, QObject *context, const QColor &colour, const QString &icon, const QString &text,
                         std::function<void()> onStart);

// A dense switch row: title, subtitle, and a check box at the right, on a lightly tinted
// rounded background.
QWidget *switchTile(const QString &title, const QString &subtitle, bool value, std::function<void(bool)> onChange,
                    QCheckBox **box = nullptr);

} // namespace DbIoUi
