#pragma once
// A frame with a dashed rounded border around one child (file-drop areas and the like).
#include <QColor>
#include <QWidget>

class DottedBorderBox : public QWidget {
    Q_OBJECT
public:
    explicit DottedBorderBox(QWidget *child, QColor borderColor, QWidget *parent = nullptr);

    QColor borderColor() const { return m_color; }
    void setBorderColor(const QColor &color);
    QWidget *child() const { return m_child; }

    static constexpr qreal kRadius = 16;
    static constexpr qreal kStroke = 1.6;
    static constexpr qreal kDash = 6;
    static constexpr qreal kGap = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
    QColor m_color;
};
