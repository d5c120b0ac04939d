#pragma once
// A box with a dashed, rounded border around what its layout holds: the drop zones of the
// import dialogs. A click anywhere in it emits clicked().
#include <QColor>
#include <QWidget>

namespace Kit {

class DottedBorderBox : public QWidget {
    Q_OBJECT
public:
    explicit DottedBorderBox(const QColor &color, int radius = 12, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_color;
    int m_radius;
};

} // namespace Kit
