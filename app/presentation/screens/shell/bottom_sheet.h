#pragma once
// A modal sheet that rises from the bottom of the window over a dimmed veil: a grab handle,
// rounded top corners, closed by a click outside it or Escape.
#include <QWidget>

#include "presentation/widgets/modal_overlay.h"

class QVariantAnimation;
class QVBoxLayout;

class BottomSheet : public ModalOverlay {
    Q_OBJECT
public:
    // `heightFraction` of the window's height; 0 sizes the sheet to its content.
    BottomSheet(QWidget *host, qreal heightFraction, int maxWidth = 760);
    // The sheet's body, below the grab handle.
    QWidget *body() const { return m_body; }
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }
    void openAnimated();

protected:
    QRect panelGeometry(const QRect &area) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    qreal m_fraction;
    int m_maxWidth;
    qreal m_slide = 0;  // 1: below the window, 0: in place
    QWidget *m_frame = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QVariantAnimation *m_anim = nullptr;
};
