#pragma once
// A panel under the chat's header that opens and closes with a 250 ms size animation
// (ease-in-out). Collapsed it takes no room and its content is hidden.
#include <QWidget>

class QVariantAnimation;

class ExpandingPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 250;
    ExpandingPanel(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // Whether it is open or opening.
    bool isExpanded() const { return m_expanded; }
    // Whether the animation has finished.
    bool isSettled() const;
    void setExpanded(bool expanded);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int contentHeight() const;
    void apply(qreal openness);

    QWidget *m_content;
    QVariantAnimation *m_animation;
    bool m_expanded = false;
    qreal m_openness = 0; // 0 closed, 1 open
};
