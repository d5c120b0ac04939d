#pragma once
// A container that lays its child widgets out left to right and wraps them into rows.
#include <QList>
#include <QWidget>

class FlowBox : public QWidget {
    Q_OBJECT
public:
    explicit FlowBox(int spacing = 8, QWidget *parent = nullptr);
    void addWidget(QWidget *w);
    void clear();
    QList<QWidget *> items() const { return m_items; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;

    int m_spacing;
    QList<QWidget *> m_items;
};
