#include "presentation/screens/quick_utils/qr_generator_panel.h"

#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "platform/durable_file.h"
#include "presentation/screens/quick_utils/quick_panel_parts.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"

namespace QuickUtils {

namespace {
constexpr int kQrWide = 500;
constexpr int kQrNarrowSize = 180;
constexpr int kQrCardMargin = 20;
constexpr int kQrShadow = 12;

const QRgb kQrPalette[] = {0xFF000000, 0xFFFFFFFF, 0xFF6366F1, 0xFF10B981, 0xFFEF4444,
                           0xFFF59E0B, 0xFF0EA5E9, 0xFFEC4899, 0xFF8B5CF6, 0xFF1E1E2E};

// The samples: a reserved domain, and a telephone number reserved for fiction.
const char *const kQrEmail = "nama@example.com";
const char *const kQrTel = "+15555550100";

QString qrPresetText(int index) {
    switch (index) {
    case 0:
        return QStringLiteral("https://");
    case 1:
        return QStringLiteral("mailto:") + QLatin1String(kQrEmail);
    case 2:
        return QStringLiteral("tel:") + QLatin1String(kQrTel);
    case 3:
        return QStringLiteral("WIFI:T:WPA;S:NamaWiFi;P:marbleox907;;");
    default:
        return QStringList{QStringLiteral("BEGIN:VCARD"), QStringLiteral("VERSION:3.0"), QStringLiteral("FN:Nama Lengkap"),
                           QStringLiteral("ORG:Perusahaan"), QStringLiteral("TEL:") + QLatin1String(kQrTel),
                           QStringLiteral("EMAIL:") + QLatin1String(kQrEmail), QStringLiteral("END:VCARD")}
            .join(QLatin1Char('\n'));
    }
}

QLabel *qrCaption(const QString &text) {
    return Kit::label(text, AppTheme::colors().secondaryText, Kit::labelFont(Kit::pt(9), QFont::Bold, 1.0));
}

QString qrChipCss(bool selected) {
    const auto &c = AppTheme::colors();
    QColor tint(kQrAccent);
    tint.setAlphaF(0.15f);
    return selected ? QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %2;border-radius:14px;padding:4px 10px;font-weight:bold;}")
                          .arg(AppTheme::css(tint), AppTheme::css(QColor(kQrAccent)))
                    : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:14px;padding:4px 10px;}")
                          .arg(AppTheme::css(c.mainText), AppTheme::css(c.outlineVariant));
}

// A colour chip: its label over an 80 × 32 swatch with radius 8 and a faint outline.
QPushButton *qrColourChip(const QString &name) {
    auto *b = new QPushButton;
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(80, 32);
    return b;
}

void qrPaintSwatch(QPushButton *chip, QColor colour) {
    chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid rgba(128,128,128,0.35);border-radius:8px;}")
                            .arg(AppTheme::css(colour)));
}
} // namespace

QrCardView::QrCardView(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("qrCard")); }

void QrCardView::setCode(const QString &content, const std::optional<QrCode::Matrix> &matrix, int drawnSize, QColor fg, QColor bg) {
    m_content = content;
    m_matrix = matrix;
    m_size = drawnSize;
    m_fg = fg;
    m_bg = bg;
    setFixedSize(sizeHint());
    update();
}

QSize QrCardView::sizeHint() const {
    const int side = m_size + 2 * kQrCardMargin + 2 * kQrShadow;
    return {side, side};
}

void QrCardView::paintCard(QPainter &p, const QPointF &origin) const {
    const QRectF card(origin, QSizeF(m_size + 2 * kQrCardMargin, m_size + 2 * kQrCardMargin));
    QPainterPath path;
    path.addRoundedRect(card, 16, 16);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(path, m_bg);
    const QRectF square(card.topLeft() + QPointF(kQrCardMargin, kQrCardMargin), QSizeF(m_size, m_size));
    if (m_content.isEmpty()) {
        MaterialIcons::paint(p, QRectF(square.center() - QPointF(60, 60), QSizeF(120, 120)), QStringLiteral("qr_code_2"),
                             QColor(0xFF9E9E9E));
        return;
    }
    if (m_matrix) QrCode::paintModules(p, square, *m_matrix, m_fg);
}

void QrCardView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A soft shadow on screen only: a few widening translucent outlines under the card.
    const QRectF card(kQrShadow, kQrShadow, m_size + 2 * kQrCardMargin, m_size + 2 * kQrCardMargin);
    for (int i = kQrShadow; i > 0; i -= 2) {
        QPainterPath shadow;
        shadow.addRoundedRect(card.adjusted(-i, -i + 4, i, i + 4), 16 + i, 16 + i);
        p.fillPath(shadow, QColor(0, 0, 0, 4));
    }
    paintCard(p, card.topLeft());
}

QImage QrCardView::render(int scale) const {
    const int side = (m_size + 2 * kQrCardMargin) * scale;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(scale, scale);
    paintCard(p, QPointF(0, 0));
    p.end();
    return image;
}

QrGeneratorPanel::QrGeneratorPanel(bool, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("qrGeneratorPanel"));
    const auto &c = AppTheme::colors();
    const QColor accent(kQrAccent);
    m_split = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_split->setContentsMargins(0, 0, 0, 0);

    m_controls = new QWidget;
    m_controls->setObjectName(QStringLiteral("qrControls"));
    auto *col = new QVBoxLayout(m_controls);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(8);
    col->addWidget(qrCaption(tr_("qu_qr_content")));
    m_field = panelInput(QStringLiteral("qrContent"), tr_("qu_qr_input_hint"), 5);
    col->addWidget(m_field);
    auto *presets = new QWidget;
    auto *flow = new FlowLayout(presets, 6);
    static const char *const presetNames[] = {"URL", "Email", "Tel", "WiFi", "vCard"};
    for (int i = 0; i < 5; ++i) {
        auto *chip = new QPushButton(QString::fromLatin1(presetNames[i]));
        chip->setObjectName(QStringLiteral("qrPreset%1").arg(i));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(qrChipCss(false));
        connect(chip, &QPushButton::clicked, this, [this, i] { applyPreset(i); });
        flow->addWidget(chip);
    }
    col->addWidget(presets);
    col->addWidget(qrCaption(tr_("qu_size")));
    auto *sizeRow = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("qrSize"));
    m_slider->setRange(150, 600);
    m_slider->setSingleStep(50);
    m_slider->setPageStep(50);
    m_slider->setTickInterval(50);
    m_slider->setValue(m_size);
    m_slider->setMinimumWidth(120);
    sizeRow->addWidget(m_slider, 1);
    m_sizeLabel = Kit::label(QString(), c.mainText, Kit::labelFont(Kit::pt(10), QFont::Bold));
    m_sizeLabel->setMinimumWidth(56);
    sizeRow->addWidget(m_sizeLabel);
    col->addLayout(sizeRow);
    // Nine divisions: the slider moves in steps of 50.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        const int snapped = 150 + int(std::lround((v - 150) / 50.0)) * 50;
        if (snapped != v) {
            m_slider->setValue(snapped);
            return;
        }
        setSize(snapped);
    });
    col->addWidget(qrCaption(QStringLiteral("ERROR CORRECTION")));
    auto *levelBox = new QWidget;
    auto *levels = new FlowLayout(levelBox, 4);
    for (int i = 0; i < 4; ++i) {
        auto *chip = new QPushButton(QString::fromUtf8(QrCode::kLevelLabels[size_t(i)]));
        chip->setObjectName(QStringLiteral("qrLevel%1").arg(i));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, i] { setLevel(i); });
        m_levelChips << chip;
        levels->addWidget(chip);
    }
    col->addWidget(levelBox);
    col->addWidget(qrCaption(tr_("qu_color")));
    auto *colours = new QHBoxLayout;
    for (bool fg : {true, false}) {
        auto *box = new QVBoxLayout;
        box->addWidget(Kit::label(fg ? QStringLiteral("Foreground") : QStringLiteral("Background"), c.secondaryText, Kit::pt(9)));
        QPushButton *chip = qrColourChip(fg ? QStringLiteral("qrForeground") : QStringLiteral("qrBackground"));
        connect(chip, &QPushButton::clicked, this, [this, fg] { pickColor(fg); });
        (fg ? m_fgChip : m_bgChip) = chip;
        box->addWidget(chip);
        colours->addLayout(box);
    }
    colours->addStretch();
    col->addLayout(colours);
    m_save = Kit::filledButton(accent, QStringLiteral("save"), tr_("qu_qr_save_png"));
    m_save->setObjectName(QStringLiteral("qrSave"));
    connect(m_save, &QPushButton::clicked, this, &QrGeneratorPanel::saveQr);
    col->addWidget(m_save);
    auto *copy = Kit::outlinedButton(accent, QStringLiteral("content_copy"), tr_("qu_copy_text"));
    copy->setObjectName(QStringLiteral("qrCopyText"));
    connect(copy, &QPushButton::clicked, this, &QrGeneratorPanel::copyText);
    col->addWidget(copy);
    col->addStretch();

    m_preview = new QWidget;
    m_preview->setObjectName(QStringLiteral("qrPreview"));
    auto *pv = new QVBoxLayout(m_preview);
    pv->setContentsMargins(20, 18, 20, 18);
    pv->addStretch();
    pv->addWidget(qrCaption(QStringLiteral("PREVIEW")), 0, Qt::AlignHCenter);
    m_card = new QrCardView;
    pv->addWidget(m_card, 0, Qt::AlignHCenter);
    m_count = Kit::label(QString(), c.secondaryText, Kit::pt(9));
    m_count->setObjectName(QStringLiteral("qrCount"));
    pv->addWidget(m_count, 0, Qt::AlignHCenter);
    pv->addStretch();

    m_field->setPlainText(m_content);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_field->toPlainText() == m_content) return;
        m_content = m_field->toPlainText();
        redraw();
    });
    refreshChips();
    applyLayout();
    redraw();
}

void QrGeneratorPanel::applyLayout() {
    m_narrow = width() < kQrWide;
    m_controls->setParent(nullptr);
    m_preview->setParent(nullptr);
    while (QLayoutItem *item = m_split->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto wrap = [this](QWidget *w, const QString &name) {
        auto *area = new QScrollArea(this);
        area->setObjectName(name);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(w);
        return area;
    };
    if (m_narrow) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_preview);
        column->addWidget(m_controls);
        m_split->addWidget(wrap(page, QStringLiteral("qrNarrowScroll")), 1);
    } else {
        QScrollArea *left = wrap(m_controls, QStringLiteral("qrControlsScroll"));
        left->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        left->setFixedWidth(320);
        m_split->addWidget(left);
        m_split->addWidget(wrap(m_preview, QStringLiteral("qrPreviewScroll")), 1);
    }
    m_controls->show();
    m_preview->show();
}

void QrGeneratorPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if ((width() < kQrWide) != m_narrow) {
        applyLayout();
        redraw();
    }
}

void QrGeneratorPanel::redraw() {
    m_matrix = QrCode::encode(m_content, m_levelIndex);
    const int drawn = m_narrow ? kQrNarrowSize : std::clamp(m_size, 150, 600);
    m_card->setCode(m_content, m_matrix, drawn, m_fg, m_bg);
    m_count->setText(countText());
    m_save->setEnabled(!m_content.isEmpty());
    m_sizeLabel->setText(QString::number(m_size) + QStringLiteral(" px"));
}

QString QrGeneratorPanel::countText() const { return QString::number(m_content.size()) + QLatin1Char(' ') + tr_("qu_characters"); }

void QrGeneratorPanel::setSize(int size) {
    m_size = std::clamp(size, 150, 600);
    if (m_slider->value() != m_size) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(m_size);
    }
    redraw();
}

void QrGeneratorPanel::setLevel(int index) {
    m_levelIndex = std::clamp(index, 0, 3);
    refreshChips();
    redraw();
}

void QrGeneratorPanel::applyPreset(int index) {
    m_content = qrPresetText(index);
    m_field->setPlainText(m_content);
    redraw();
}

void QrGeneratorPanel::setColour(bool foreground, QColor colour) {
    (foreground ? m_fg : m_bg) = colour;
    refreshChips();
    redraw();
}

void QrGeneratorPanel::refreshChips() {
    // Tighter than the preset chips, so the four levels share one row of the 320-wide column.
    for (int i = 0; i < m_levelChips.size(); ++i)
        m_levelChips[i]->setStyleSheet(qrChipCss(i == m_levelIndex).replace(QStringLiteral("padding:4px 10px"), QStringLiteral("padding:4px 5px")));
    qrPaintSwatch(m_fgChip, m_fg);
    qrPaintSwatch(m_bgChip, m_bg);
}

QDialog *QrGeneratorPanel::pickColor(bool foreground) {
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("qrColorDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr_("qu_pick_color"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(dialog);
    col->addWidget(Kit::label(tr_("qu_pick_color"), c.mainText, Kit::labelFont(Kit::pt(12), QFont::Bold)));
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    const QColor current = foreground ? m_fg : m_bg;
    for (int i = 0; i < int(std::size(kQrPalette)); ++i) {
        const QColor colour(kQrPalette[i]);
        auto *swatch = new QPushButton;
        swatch->setObjectName(QStringLiteral("qrSwatch%1").arg(i));
        swatch->setFixedSize(44, 44);
        swatch->setCursor(Qt::PointingHandCursor);
        const bool isCurrent = colour.rgba() == current.rgba();
        swatch->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:%2px solid %3;border-radius:22px;}")
                                  .arg(AppTheme::css(colour), isCurrent ? QStringLiteral("3") : QStringLiteral("1"),
                                       isCurrent ? AppTheme::css(QColor(kQrAccent)) : QStringLiteral("rgba(128,128,128,0.4)")));
        if (isCurrent) {
            // The glow marks the colour in use.
            auto *glow = new QGraphicsDropShadowEffect(swatch);
            glow->setColor(QColor(kQrAccent));
            glow->setBlurRadius(16);
            glow->setOffset(0, 0);
            swatch->setGraphicsEffect(glow);
        }
        connect(swatch, &QPushButton::clicked, dialog, [this, dialog, foreground, colour] {
            setColour(foreground, colour);
            dialog->accept();
        });
        grid->addWidget(swatch, i / 5, i % 5);
    }
    col->addLayout(grid);
    auto *close = Kit::textButton(tr_("qu_close"));
    close->setObjectName(QStringLiteral("qrColorClose"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    col->addWidget(close, 0, Qt::AlignRight);
    dialog->open();
    return dialog;
}

void QrGeneratorPanel::copyText() { QGuiApplication::clipboard()->setText(m_content); }

void QrGeneratorPanel::saveQr() {
    if (m_content.isEmpty()) return;
    FilePicker::Options options;
    options.filter = QStringLiteral("PNG (*.png)");
    options.startIn = QStringLiteral("qrcode.png");
    const QImage image = m_card->render(3);
    QPointer<QrGeneratorPanel> self(this);
    table_tools::onSettled(this, FilePicker::saveFile(this, tr_("qu_qr_save_dialog"), options),
                           [self, image](const std::optional<QString> &path) {
                               if (!self || !path) return;
                               QByteArray bytes;
                               QBuffer buffer(&bytes);
                               buffer.open(QIODevice::WriteOnly);
                               QString error;
                               if (!image.save(&buffer, "PNG") || !DurableFile::write(*path, bytes, &error)) {
                                   FloatingMessage::show(self, error.isEmpty() ? tr_("qu_csv_save_failed") : error, 4000,
                                                         AppTheme::colors().error);
                                   return;
                               }
                               FloatingMessage::show(self, QStringLiteral("✅ ") + tr_("qu_qr_saved") + QStringLiteral(": ") + *path,
                                                     3000, QColor(kQrAccent));
                           },
                           [self](const QString &error) {
                               if (self && error != QLatin1String("cancelled"))
                                   FloatingMessage::show(self, error, 4000, AppTheme::colors().error);
                           });
}

} // namespace QuickUtils
