#pragma once
// The top of a notes page: the cover values (ten gradients, or an image file) and the page
// icons offered, the cover band that paints them, and the page title field.
#include <QColor>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>


namespace PageHeader {
struct Gradient {
    QColor from; // top-left
    QColor to;   // bottom-right
    bool operator==(const Gradient &) const = default;
};
const std::array<Gradient, 10> &gradients();
// "g:" + n: row n mod 10 (never negative; 0 when n is no number). Other values: none.
std::optional<Gradient> _coverGradient(const std::optional<QString> &cover);
// "i:" + path: the image when a readable file is there now. Other values: none.
std::optional<QImage> _coverImage(const std::optional<QString> &cover);
// The 54 icons of the icon sheet, as stored.
const QStringList &icons();
} // namespace PageHeader

// The cover band: the gradient and/or the image scaled to cover it (cropped, aspect kept), the
// not-found text for an image cover whose file is gone, and the two buttons at its bottom right.
class CoverBand : public QWidget {
    Q_OBJECT
public:
    CoverBand(const QString &cover, int height, QWidget *parent = nullptr);
    QPushButton *changeButton() const { return m_change; }
    QPushButton *removeButton() const { return m_remove; }
    bool showsNotFound() const { return m_notFound; }
    const std::optional<PageHeader::Gradient> &gradient() const { return m_gradient; }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<PageHeader::Gradient> m_gradient;
    QImage m_image;
    bool m_notFound = false;
    QPushButton *m_change;
    QPushButton *m_remove;
};

// One gradient of the cover sheet, 1.6 times as wide as high; the chosen one has an accent
// border.
class CoverTile : public QPushButton {
    Q_OBJECT
public:
    CoverTile(const PageHeader::Gradient &gradient, bool chosen, QWidget *parent = nullptr);
    bool chosen() const { return m_chosen; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PageHeader::Gradient m_gradient;
    bool m_chosen;
};

// The page title: plain text that grows from one to three lines and scrolls beyond.
class PageTitleField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PageTitleField(QWidget *parent = nullptr);
    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
};
