#pragma once
// The tint a manager panel lays over its list while a drop hovers: a child widget raised
// above the list and its viewport, so the list's own painting never covers it, and
// transparent for the pointer, so the drag events still reach the list.
#include <QColor>
#include <QString>
#include <QWidget>

class SftpDropOverlay : public QWidget {
public:
    // Covers `over` (a sibling or child of `host`) and follows its geometry.
    SftpDropOverlay(QWidget *host, QWidget *over);
    void showWith(const QColor &color, double tint, const QString &icon, const QString &title, const QString &line);
    void hideOverlay() { hide(); }
    const QString &title() const { return m_title; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    QWidget *m_over;
    QColor m_color;
    double m_tint = 0.08;
    QString m_icon, m_title, m_line;
};
