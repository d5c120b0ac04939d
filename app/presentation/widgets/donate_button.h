#pragma once
// Invites the user to support the author and opens the donation page in the browser. A full
// card (settings and about pages) or a compact pill (desktop home header).
#include <QString>
#include <QWidget>

class DonateButton : public QWidget {
    Q_OBJECT
public:
    explicit DonateButton(bool compact, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    // Opens the donation page; a failure shows a floating message.
    void open();

    // The donation page: the preference "donate_url", else the author's page.
    static QString pageAddress();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_compact;
};
