#pragma once
// The selectable chips of the snippet screens: the library's category filter, the editor's
// category picker and its two type segments. Selected: a 15 % fill of the colour, a 1.5 px
// border and label in the colour; not selected: the look the screen gives. The change between
// them fades over 150 ms.
#include <QAbstractButton>
#include <QColor>
#include <QString>

class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

// What both snippet screens build their page from.
namespace SnippetPage {
// A new page root in place of `root` (which is hidden and deleted) in the host's layout;
// answers the root's column.
QVBoxLayout *replaceRoot(QWidget *host, QWidget *&root);
// The top bar at the head of the column: a flat icon button (its object name given), then
// what the caller adds to the returned row.
QHBoxLayout *topBar(QVBoxLayout *column, const QString &icon, const char *buttonName, QToolButton **button);
// Roboto Mono at a pixel size.
QFont codeFont(int pixelSize);
// The filled buttons (add, save): the theme's primary colour with its own text colour, which
// stays readable on the dark theme's light primary.
QPushButton *primaryButton(const QString &icon, const QString &text, QWidget *parent);
} // namespace SnippetPage

class SnippetChip : public QAbstractButton {
    Q_OBJECT
public:
    struct Idle {
        QColor fill = Qt::transparent;
        QColor border;
        QColor label;
    };
    // `icon`: a Material icon before the label, empty for none.
    SnippetChip(const QString &text, const QColor &color, Idle idle, const QString &icon = {}, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    const QColor &color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    Idle m_idle;
    QString m_icon;
    bool m_selected = false;
    qreal m_progress = 0; // 0 idle .. 1 selected
    QVariantAnimation *m_fade;
};
