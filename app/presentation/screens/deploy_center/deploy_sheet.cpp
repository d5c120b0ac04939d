#include "presentation/screens/deploy_center/deploy_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/screens/deploy_center/deploy_center_rules.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"

_DeploySheet::_DeploySheet(QWidget *host, const QString &name, qreal maxHeight)
    : OverlayPanel(host, Placement::bottomSheet, QSize(760, 4000), maxHeight, 20), m_maxHeight(maxHeight) {
    setObjectName(name);
    setFitContent(true);
    QVBoxLayout *outer = bodyLayout();
    outer->setContentsMargins(20, 8, 20, 20);
    outer->setSpacing(8);
    outer->addWidget(new SheetHandle(this, 0.3, maxHeight), 0, Qt::AlignHCenter);
}

_DeployDialog::_DeployDialog(QWidget *host, const QString &name, int width, const QString &title)
    : OverlayPanel(host, Placement::centred, QSize(width, 640), 0.5, 20) {
    setObjectName(name);
    setFitContent(true);
    setEnterConfirms(false);
    QVBoxLayout *col = bodyLayout();
    col->setContentsMargins(22, 20, 22, 16);
    col->setSpacing(6);
    col->addWidget(Kit::label(title, AppTheme::colors().onSurface, Kit::pt(13), QFont::Bold));
    col->addSpacing(6);
}

_DeployPickerSheet::_DeployPickerSheet(QWidget *host, const QString &name, const QString &prefix, const QString &icon,
                                       qreal maxHeight)
    : _DeploySheet(host, name, maxHeight), m_prefix(prefix) {
    const auto &c = AppTheme::colors();
    QVBoxLayout *outer = bodyLayout();
    m_header = new QHBoxLayout;
    m_header->setSpacing(8);
    m_backButton = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20);
    m_backButton->setObjectName(prefix + QStringLiteral("Back"));
    connect(m_backButton, &QPushButton::clicked, this, &_DeployPickerSheet::_back);
    m_header->addWidget(m_backButton);
    m_header->addWidget(Kit::iconLabel(icon, c.primary, 22));
    m_title = Kit::label(QString(), c.onSurface, Kit::pt(13), QFont::Bold);
    m_title->setObjectName(prefix + QStringLiteral("Title"));
    m_header->addWidget(m_title, 1);
    outer->addLayout(m_header);
    m_errorLine = Kit::label(QString(), c.error, Kit::pt(9.5));
    m_errorLine->setObjectName(prefix + QStringLiteral("Error"));
    m_errorLine->setWordWrap(true);
    outer->addWidget(m_errorLine);

    connect(this, &ModalOverlay::closed, this, [this] { m_done = true; });
}

void _DeployPickerSheet::addList() {
    QVBoxLayout *outer = bodyLayout();
    const Kit::ScrollPage scroll = Kit::scrollPage(this, m_prefix + QStringLiteral("Scroll"));
    m_scroll = scroll.area;
    m_body = new QVBoxLayout(scroll.page);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(2);
    outer->addWidget(m_scroll);
    outer->addStretch(1);
}

int _DeployPickerSheet::startLoading() {
    m_loading = true;
    m_error.clear();
    return ++m_generation;
}

void _DeployPickerSheet::_back() {
    if (atFirstStep()) return;
    ++m_generation; // a listing still running for the step we leave is dropped
    stepBack();
    m_error.clear();
    m_loading = false;
    rebuild();
}

void _DeployPickerSheet::rebuild() {
    const auto &c = AppTheme::colors();
    m_backButton->setVisible(!atFirstStep());
    showStep();
    m_errorLine->setText(m_error);
    m_errorLine->setVisible(!m_error.isEmpty());
    Kit::clearLayout(m_body, Kit::ClearMode::Later);
    if (m_loading) {
        auto *spin = new BusySpinner(28, c.primary);
        spin->setObjectName(m_prefix + QStringLiteral("Loading"));
        m_body->addWidget(spin, 0, Qt::AlignCenter);
    } else {
        fillBody();
    }
    deployFitScroll(m_scroll, this, maxHeight());
}

void _DeployPickerSheet::addMuted(const QString &text) {
    QLabel *l = Kit::label(text, AppTheme::colors().secondaryText, Kit::pt(10));
    l->setObjectName(m_prefix + QStringLiteral("Empty"));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    m_body->addSpacing(12);
    m_body->addWidget(l);
}
