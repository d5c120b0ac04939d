#pragma once
// Invites the user to support the author and opens the donation page in the browser. A full
// card (settings and about pages) or a compact pill (desktop home header).
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class DonateButton : public QWidget {
    Q_OBJECT
public:
    explicit DonateButton(bool compact, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    // Opens the donation page; a failure shows a floating message.
    void open();

    // The donation page: the preference "donate_url", else the author's page.
    static QString pageAddress();
    // How a page is opened in the browser; tests replace it. Answers whether it was opened and
    // may throw AppException with a reason.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_compact;
};
