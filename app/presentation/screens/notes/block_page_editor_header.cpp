// The page editor's header parts: cover band, cover and icon pickers, the cover upload.
#include "presentation/screens/notes/block_page_editor.h"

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
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/screens/notes/page_header.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"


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
