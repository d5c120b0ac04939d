#pragma once
// The prompt engineer's chips: the brief's choices and the options of a question. Selected:
// violet text in a heavier weight on violet at 18 % with a violet border at 70 %; not
// selected: muted text on the surface colour inside the outline colour. A hint shows as a
// tooltip once the pointer has rested on the chip for 400 ms.
#include <QAbstractButton>
#include <QString>

class QTimer;

class PromptChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHintDelayMs = 400;

    explicit PromptChip(const QString &text, const QString &hint = {}, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    const QString &hint() const { return m_hint; }
    // The timer that shows the hint (tests).
    QTimer *hintTimer() const { return m_hintTimer; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_hint;
    bool m_selected = false;
    QTimer *m_hintTimer;
};
