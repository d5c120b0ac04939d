#pragma once
// The board's own dialogs (card editor, trash, project information): a rounded card over the
// dimmed window, at most a given size, with a header (its × closes), a divider, a scrolling
// body and, when used, a divider and a footer row. It follows its content's height.
#include <QWidget>

#include "presentation/widgets/modal_overlay.h"

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

class BoardDialogFrame : public ModalOverlay {
    Q_OBJECT
public:
    BoardDialogFrame(QWidget *host, int maxWidth, int maxHeight, const QString &objectName);
    QHBoxLayout *header() const { return m_header; }
    QVBoxLayout *body() const { return m_body; }
    QHBoxLayout *footer();
    QPushButton *closeButton() const { return m_close; }
    // Adds the × at the header's end (after whatever the caller put in).
    void finishHeader();

protected:
    QRect panelGeometry(const QRect &area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_maxWidth, m_maxHeight;
    QWidget *m_card;
    QVBoxLayout *m_outer;
    QHBoxLayout *m_header;
    QWidget *m_bodyHost;
    QWidget *m_scroll;
    QVBoxLayout *m_body;
    QWidget *m_footerHost = nullptr;
    QHBoxLayout *m_footer = nullptr;
    QPushButton *m_close = nullptr;
};
