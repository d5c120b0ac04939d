#include "presentation/screens/notes/page_header.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/screens/notes/block_page_editor.h"
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

namespace PageHeader {

const std::array<Gradient, 10> &gradients() {
    static const std::array<Gradient, 10> table{{
        {QColor(0x66, 0x7E, 0xEA), QColor(0x76, 0x4B, 0xA2)},
        {QColor(0xF0, 0x93, 0xFB), QColor(0xF5, 0x57, 0x6C)},
        {QColor(0x4F, 0xAC, 0xFE), QColor(0x00, 0xF2, 0xFE)},
        {QColor(0x43, 0xE9, 0x7B), QColor(0x38, 0xF9, 0xD7)},
        {QColor(0xFA, 0x70, 0x9A), QColor(0xFE, 0xE1, 0x40)},
        {QColor(0x30, 0xCF, 0xD0), QColor(0x33, 0x08, 0x67)},
        {QColor(0xA8, 0xED, 0xEA), QColor(0xFE, 0xD6, 0xE3)},
        {QColor(0x2C, 0x3E, 0x50), QColor(0x4C, 0xA1, 0xAF)},
        {QColor(0xFF, 0x9A, 0x9E), QColor(0xFA, 0xD0, 0xC4)},
        {QColor(0x0F, 0x20, 0x27), QColor(0x2C, 0x53, 0x64)},
    }};
    return table;
}

std::optional<Gradient> _coverGradient(const std::optional<QString> &cover) {
    if (!cover || !cover->startsWith(QLatin1String("g:"))) return std::nullopt;
    bool ok = false;
    const qlonglong n = QStringView(*cover).mid(2).toLongLong(&ok);
    const qlonglong row = ok ? ((n % 10) + 10) % 10 : 0;
    return gradients()[size_t(row)];
}

std::optional<QImage> _coverImage(const std::optional<QString> &cover) {
    if (!cover || !cover->startsWith(QLatin1String("i:"))) return std::nullopt;
    const QString path = cover->mid(2);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    QImage image(path);
    if (image.isNull()) return std::nullopt;
    return image;
}

const QStringList &icons() {
    static const QStringList list = [] {
        QStringList out;
        for (const char16_t *s : {
u"\U0001F4C4", u"\U0001F4DD", u"\U0001F5D2", u"\U0001F4CB", u"\U0001F4CC", u"\U0001F4CE", u"\U0001F50D", u"\U0001F512", u"\U0001F511",
u"\U0001F4A1", u"\U0001F3AF", u"\u2B50", u"\U0001F525", u"\u2705", u"\u274C", u"\u26A0\uFE0F", u"\U0001F4CA", u"\U0001F4C8",
u"\U0001F5C2", u"\U0001F4C1", u"\U0001F4C2", u"\U0001F5BC", u"\U0001F5A5", u"\u2699\uFE0F", u"\U0001F6E0", u"\U0001F527", u"\U0001F528",
u"\U0001F680", u"\U0001F31F", u"\U0001F48E", u"\U0001F389", u"\U0001F3A8", u"\U0001F4DA", u"\U0001F4D6", u"\u270F\uFE0F", u"\U0001F58A",
u"\U0001F3D7", u"\U0001F3E0", u"\U0001F310", u"\U0001F4E1", u"\U0001F517", u"\U0001F4AC", u"\U0001F4E7", u"\U0001F4DE", u"\U0001F4F1",
u"\U0001F9E9", u"\U0001F3AE", u"\U0001F9E0", u"\U0001F4BB", u"\U0001F5B1", u"\u2328\uFE0F", u"\U0001F5A8", u"\U0001F4F7", u"\U0001F3A5"
             })
            out << QString::fromUtf16(s);
        return out;
    }();
    return list;
}

} // namespace PageHeader

namespace {

QPushButton *coverActionBtn(const QString &icon, const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setIcon(MaterialIcons::icon(icon, Qt::white, 14));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(0,0,0,0.45); border: none; border-radius: 6px; "
                                    "padding: 4px 10px; font-size: 12px; } QPushButton:hover { background: rgba(0,0,0,0.6); }"));
    return b;
}

} // namespace

CoverBand::CoverBand(const QString &cover, int height, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("coverBand"));
    setFixedHeight(height);
    m_gradient = PageHeader::_coverGradient(cover);
    if (std::optional<QImage> img = PageHeader::_coverImage(cover)) m_image = *img;
    m_notFound = cover.startsWith(QLatin1String("i:")) && m_image.isNull();
    if (m_notFound) {
        auto *v = new QVBoxLayout(this);
        QLabel *l = Kit::label(tr_("noteed_cover_image_not_found"), QColor(255, 255, 255, 200), 13);
        l->setObjectName(QStringLiteral("coverNotFound"));
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
    }
    m_change = coverActionBtn(QStringLiteral("swap_horiz"), tr_("noteed_change"), this);
    m_change->setObjectName(QStringLiteral("coverChange"));
    m_remove = coverActionBtn(QStringLiteral("close"), tr_("noteed_remove"), this);
    m_remove->setObjectName(QStringLiteral("coverRemove"));
}

void CoverBand::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_remove->adjustSize();
    m_change->adjustSize();
    const int y = height() - 10 - m_remove->height();
    m_remove->move(width() - 16 - m_remove->width(), y);
    m_change->move(m_remove->x() - 6 - m_change->width(), y);
}

void CoverBand::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    if (m_gradient) {
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, m_gradient->from);
        g.setColorAt(1, m_gradient->to);
        p.fillRect(rect(), g);
    } else {
        p.fillRect(rect(), m_notFound ? QColor(0x47, 0x55, 0x69) : AppTheme::withOpacity(cs.outlineVariant, 0.5));
    }
    if (!m_image.isNull()) {
        // Scaled to cover the band, centred, the rest cropped.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(rect());
        p.drawImage(target, m_image);
    }
}

PageTitleField::PageTitleField(QWidget *parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("noteTitle"));
    setFrameShape(QFrame::NoFrame);
    setPlaceholderText(QStringLiteral("Untitled"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // No ImhNoAutoUppercase: input methods that capitalise sentences may do so here.
    setInputMethodHints(Qt::ImhNone);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    QFont f = Kit::bodyFont(40, QFont::Black);
    setFont(f);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitHeight(); });
    fitHeight();
}

QSize PageTitleField::sizeHint() const {
    const int line = fontMetrics().lineSpacing();
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
    lines = std::clamp(lines, 1, 3);
    // Room below the last line for the descenders of the heavy face.
    return {200, lines * line + 16};
}

void PageTitleField::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void PageTitleField::fitHeight() {
    const int h = sizeHint().height();
    if (height() != h) setFixedHeight(h);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// ---------------------------------------------------------------------------------------------
// The editor's header parts.

QWidget *BlockPageEditor::_buildCover() {
    const bool wide = width() >= 600 || !isVisible();
    const int inset = width() >= 600 ? 56 : 16;
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    if (_cover && !_cover->isEmpty()) {
        auto *band = new CoverBand(*_cover, width() >= 600 ? 170 : 120, box);
        connect(band->changeButton(), &QPushButton::clicked, this, [this] { _showCoverPicker(); });
        connect(band->removeButton(), &QPushButton::clicked, this, [this] {
            _cover.reset();
            _rebuild();
            _scheduleSave();
        });
        v->addWidget(band);
    } else {
        (void)wide;
        v->setContentsMargins(inset, 16, inset, 0);
        const AppTheme::ColorScheme &cs = AppTheme::colors();
        auto *add = new QPushButton(tr_("noteed_add_cover"), box);
        add->setObjectName(QStringLiteral("addCover"));
        add->setIcon(MaterialIcons::icon(QStringLiteral("image"), cs.secondaryText, 16));
        add->setFlat(true);
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 4px 6px; "
                                          "font-size: 13px; } QPushButton:hover { background: %2; border-radius: 6px; }")
                               .arg(AppTheme::css(cs.secondaryText), AppTheme::css(AppTheme::withOpacity(cs.onSurface, 0.06))));
        connect(add, &QPushButton::clicked, this, [this] { _showCoverPicker(); });
        v->addWidget(add, 0, Qt::AlignLeft);
    }
    return box;
}

void BlockPageEditor::_buildPageHeader() {
    const bool wide = width() >= 600;
    const bool hasCover = _cover && !_cover->isEmpty();
    const int inset = wide ? 56 : 16;
    m_headerBox->layout()->setContentsMargins(inset, hasCover ? 8 : (wide ? 28 : 12), inset, 0);
    QFont f = m_iconButton->font();
    f.setPixelSize(wide ? 52 : 40);
    m_iconButton->setFont(f);
    m_iconButton->setFixedHeight(wide ? 60 : 48);
    m_iconButton->setText(_icon);
}

OverlayPanel *BlockPageEditor::_showCoverPicker() {
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *sheet = new OverlayPanel(window(), OverlayPanel::Placement::bottomSheet, QSize(720, 640), 0.45);
    sheet->setObjectName(QStringLiteral("coverSheet"));
    sheet->setFitContent(true);
    QVBoxLayout *v = sheet->bodyLayout();
    v->addWidget(new SheetHandle(sheet, 0.3, 0.8), 0, Qt::AlignHCenter);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(tr_("noteed_page_cover"), cs.onSurface, 15, QFont::DemiBold));
    head->addStretch(1);
    auto *upload = new QPushButton(tr_("noteed_upload_image"));
    upload->setObjectName(QStringLiteral("coverUpload"));
    upload->setFlat(true);
    upload->setIcon(MaterialIcons::icon(QStringLiteral("upload"), cs.primary, 16));
    upload->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(AppTheme::css(cs.primary)));
    head->addWidget(upload);
    v->addLayout(head);
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    QPointer<OverlayPanel> guard(sheet);
    for (int n = 0; n < 10; ++n) {
        auto *tile = new CoverTile(PageHeader::gradients()[size_t(n)], _cover == QStringLiteral("g:%1").arg(n));
        tile->setObjectName(QStringLiteral("coverTile%1").arg(n));
        connect(tile, &QPushButton::clicked, this, [this, guard, n] {
            if (guard) guard->close();
            _cover = QStringLiteral("g:%1").arg(n);
            _rebuild();
            _scheduleSave();
        });
        grid->addWidget(tile, n / 5, n % 5);
    }
    v->addLayout(grid);
    connect(upload, &QPushButton::clicked, this, [this, guard] {
        if (guard) guard->close();
        _uploadCoverImage();
    });
    sheet->open();
    m_coverSheet = sheet;
    return sheet;
}

QFuture<void> BlockPageEditor::_uploadCoverImage() {
    QPointer<BlockPageEditor> self(this);
    auto promise = async::startedPromise<void>();
    auto fail = [this, self, promise] {
        if (self && !m_disposed) _showMessage(tr_("noteed_cover_save_failed"), true);
        promise->finish();
    };
    FilePicker::openFile(this, tr_("noteed_pick_cover_image"),
                         {QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"), QString()})
        .then(this,
              [this, self, promise, fail](const std::optional<QString> &path) {
                  if (!self || m_disposed || !path || path->isEmpty()) {
                      promise->finish();
                      return;
                  }
                  _storage.importImage(*path)
                      .then(this,
                            [this, self, promise](const QString &copy) {
                                if (self && !m_disposed) {
                                    _cover = QStringLiteral("i:") + copy;
                                    _rebuild();
                                    _scheduleSave();
                                }
                                promise->finish();
                            })
                      .onFailed(this, fail);
              })
        .onFailed(this, fail);
    return promise->future();
}

OverlayPanel *BlockPageEditor::_showIconPicker() {
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    QWidget *host = window();
    auto *sheet = new OverlayPanel(host, OverlayPanel::Placement::bottomSheet, QSize(720, 640),
                                   std::min(1.0, 300.0 / std::max(1, host->height())));
    sheet->setObjectName(QStringLiteral("iconSheet"));
    QVBoxLayout *v = sheet->bodyLayout();
    v->addWidget(new SheetHandle(sheet, 0.3, 0.8), 0, Qt::AlignHCenter);
    v->addWidget(Kit::label(tr_("noteed_choose_icon"), cs.onSurface, 15, QFont::DemiBold));
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    QPointer<OverlayPanel> guard(sheet);
    const QStringList &all = PageHeader::icons();
    for (int i = 0; i < all.size(); ++i) {
        const QString emoji = all[i];
        auto *b = new QToolButton;
        b->setObjectName(QStringLiteral("iconChoice"));
        b->setText(emoji);
        b->setAutoRaise(true);
        b->setFixedSize(40, 40);
        QFont f = b->font();
        f.setPixelSize(22);
        b->setFont(f);
        const bool current = emoji == _icon;
        b->setProperty("current", current);
        if (current)
            b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 8px; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(cs.primary, 0.18))));
        connect(b, &QToolButton::clicked, this, [this, guard, emoji] {
            if (guard) guard->close();
            _icon = emoji;
            _rebuild();
            _scheduleSave();
        });
        grid->addWidget(b, i / 9, i % 9);
    }
    v->addLayout(grid);
    v->addStretch(1);
    sheet->open();
    m_iconSheet = sheet;
    return sheet;
}

CoverTile::CoverTile(const PageHeader::Gradient &gradient, bool chosen, QWidget *parent)
    : QPushButton(parent), m_gradient(gradient), m_chosen(chosen) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumSize(48, 30);
}

int CoverTile::heightForWidth(int w) const { return int(w / 1.6); }

void CoverTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, m_gradient.from);
    g.setColorAt(1, m_gradient.to);
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    p.fillPath(path, g);
    if (m_chosen) {
        p.setPen(QPen(AppTheme::colors().primary, 2.5));
        p.drawPath(path);
    }
}
