#pragma once
// The hub's QR generator: the content field with presets, size, the four levels, the two
// colours (a ten-swatch dialog), Save as PNG and Copy Text, beside (or, below 500, under) the
// preview card. The code comes from QrCode; the saved PNG is the card painted straight into a
// 3× image, so it needs no display.
#include <QImage>
#include <QWidget>
#include <optional>

#include "domain/services/quick_utils/qr_code.h"

class QBoxLayout;
class QDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

namespace QuickUtils {

inline constexpr QRgb kQrAccent = 0xFF6366F1;
inline constexpr const char *kQrSampleContent = "https://example.com";

// The card: background, margin 20, radius 16, the code (or the placeholder) at `drawnSize`.
class QrCardView : public QWidget {
    Q_OBJECT
public:
    explicit QrCardView(QWidget *parent = nullptr);
    void setCode(const QString &content, const std::optional<QrCode::Matrix> &matrix, int drawnSize, QColor fg, QColor bg);
    int drawnSize() const { return m_size; }
    // The card alone, without the shadow, at `scale` × its size, transparent outside the corners.
    QImage render(int scale) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintCard(QPainter &p, const QPointF &origin) const;

    QString m_content;
    std::optional<QrCode::Matrix> m_matrix;
    int m_size = 300;
    QColor m_fg, m_bg;
};

class QrGeneratorPanel : public QWidget {
    Q_OBJECT
public:
    explicit QrGeneratorPanel(bool dark, QWidget *parent = nullptr);
    const QString &content() const { return m_content; }
    int size() const { return m_size; }
    int levelIndex() const { return m_levelIndex; }
    QColor foreground() const { return m_fg; }
    QColor background() const { return m_bg; }
    QPlainTextEdit *contentField() const { return m_field; }
    QrCardView *card() const { return m_card; }
    const std::optional<QrCode::Matrix> &matrix() const { return m_matrix; }
    QString countText() const;
    QPushButton *saveButton() const { return m_save; }
    void setSize(int size);
    void setLevel(int index);
    void applyPreset(int index);
    void setColour(bool foreground, QColor colour);
    // Opens the colour dialog (not modal: tests find it as a child named "qrColorDialog").
    QDialog *pickColor(bool foreground);
    void copyText();
    void saveQr();
    bool isNarrow() const { return m_narrow; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void redraw();
    void applyLayout();
    void refreshChips();

    QString m_content = QString::fromLatin1(kQrSampleContent);
    int m_size = 300;
    int m_levelIndex = 0;
    QColor m_fg{0xFF000000u};
    QColor m_bg{0xFFFFFFFFu};
    std::optional<QrCode::Matrix> m_matrix;
    bool m_narrow = false;
    QBoxLayout *m_split = nullptr;
    QWidget *m_controls = nullptr;
    QWidget *m_preview = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QList<QPushButton *> m_levelChips;
    QPushButton *m_fgChip = nullptr;
    QPushButton *m_bgChip = nullptr;
    QPushButton *m_save = nullptr;
    QrCardView *m_card = nullptr;
    QLabel *m_count = nullptr;
};

} // namespace QuickUtils
