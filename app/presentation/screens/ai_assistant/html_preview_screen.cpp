#include "presentation/screens/ai_assistant/html_preview_screen.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/web_view/web_view.h"

namespace {

QToolButton *previewBarButton(const QString &icon, const QString &tooltip, const QString &name, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    b->setIcon(MaterialIcons::icon(icon, AppTheme::colors().onSurface, 20));
    b->setIconSize(QSize(20, 20));
    return b;
}

} // namespace

HtmlPreviewScreen::HtmlPreviewScreen(const QString &html, QWidget *parent) : QWidget(parent), m_html(html) {
    setObjectName(QStringLiteral("htmlPreviewScreen"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(4);
    auto *close = previewBarButton(QStringLiteral("close"), QString(), QStringLiteral("previewClose"), this);
    connect(close, &QToolButton::clicked, this, &HtmlPreviewScreen::closeRequested);
    bar->addWidget(close);
    auto *title = Kit::label(QStringLiteral("HTML Preview"), c.onSurface, 16, QFont::DemiBold, this);
    title->setObjectName(QStringLiteral("previewTitle"));
    bar->addWidget(title, 1);
    auto *copyButton = previewBarButton(QStringLiteral("content_copy"), tr_("aiasst_copy_html_tooltip"), QStringLiteral("previewCopy"), this);
    connect(copyButton, &QToolButton::clicked, this, &HtmlPreviewScreen::copy);
    bar->addWidget(copyButton);
    auto *refreshButton = previewBarButton(QStringLiteral("refresh"), QStringLiteral("Refresh"), QStringLiteral("previewRefresh"), this);
    connect(refreshButton, &QToolButton::clicked, this, &HtmlPreviewScreen::refresh);
    bar->addWidget(refreshButton);
    col->addLayout(bar);
    col->addWidget(Kit::divider(this));

    auto *area = new QWidget(this);
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    m_view = WebViews::create({}, area);
    grid->addWidget(m_view, 0, 0);
    m_cover = new QWidget(area);
    m_cover->setObjectName(QStringLiteral("previewCover"));
    m_cover->setAttribute(Qt::WA_StyledBackground);
    m_cover->setStyleSheet(QStringLiteral("#previewCover { background: %1; }").arg(AppTheme::css(AppTheme::withOpacity(c.surface, 0.82))));
    auto *coverCol = new QVBoxLayout(m_cover);
    coverCol->addStretch(1);
    coverCol->addWidget(new BusySpinner(32, AccentColors::kBlue, m_cover), 0, Qt::AlignHCenter);
    auto *rendering = Kit::label(tr_("aiasst_rendering_html"), c.onSurfaceVariant, 13, QFont::Normal, m_cover);
    rendering->setObjectName(QStringLiteral("previewRendering"));
    coverCol->addWidget(rendering, 0, Qt::AlignHCenter);
    coverCol->addStretch(1);
    grid->addWidget(m_cover, 0, 0);
    col->addWidget(area, 1);

    connect(m_view, &WebView::loadFinished, this, [this](bool ok) {
        setLoading(false);
        Q_EMIT pageFinished(ok);
    });
    m_view->loadHtml(m_html);
}

void HtmlPreviewScreen::setLoading(bool loading) {
    m_loading = loading;
    m_cover->setVisible(loading);
    if (loading) m_cover->raise();
}

void HtmlPreviewScreen::copy() {
    QGuiApplication::clipboard()->setText(m_html);
    FloatingMessage::show(this, tr_("aiasst_html_copied"), kSnackMs);
}

void HtmlPreviewScreen::refresh() {
    setLoading(true);
    m_view->reload();
}
