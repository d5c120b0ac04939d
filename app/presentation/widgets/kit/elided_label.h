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
    const QString &fullText() const { return m_full; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    QString m_full;
    mutable QSize m_hint;
};
