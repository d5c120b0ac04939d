#pragma once
#include <QLabel>
#include <QString>

// A one-line label that asks for its full text's width but may be narrowed to nothing, showing
// the text cut with an ellipsis (and the full text as tooltip), so a tight window never pushes
// a page wider than its view.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);
    void setFullText(const QString &text);
    // Where the ellipsis goes (the end unless set).
    void setElideMode(Qt::TextElideMode mode);
    // The narrowest the label lets a layout make it (0 unless set).
    void setMinimumVisibleWidth(int pixels);
    const QString &fullText() const { return m_full; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    QString m_full;
    Qt::TextElideMode m_mode = Qt::ElideRight;
    int m_minimumWidth = 0;
    mutable QSize m_hint;
};
