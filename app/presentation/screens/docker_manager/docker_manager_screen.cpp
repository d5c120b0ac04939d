#include "presentation/screens/docker_manager/docker_manager_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QButtonGroup>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "domain/services/docker/docker_engine.h"
#include "presentation/screens/docker_manager/docker_generator_tab.h"
#include "presentation/screens/docker_manager/images_tab.h"
#include "presentation/screens/docker_manager/monitor_tab.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/route_stack.h"

QFuture<QString> dockerVersionText() {
    auto promise = async::startedPromise<QString>();
    auto finish = [promise](const QString &text) {
        promise->addResult(text);
        promise->finish();
    };
    DockerApi::isAvailable().then([finish](bool available) {
        if (available) {
            DockerApi::version().then([finish](QFuture<QString> f) {
                try {
                    finish(f.result());
                } catch (...) {
                    finish(QString());
                }
            });
            return;
        }
        DockerBin::runOnce(DockerCommands::version()).then([finish](QFuture<DockerRunResult> f) {
            try {
                finish(DockerAnswers::versionFromProgram(f.result().stdOut));
            } catch (...) {
                finish(QString());
            }
        });
    });
    return promise->future();
}

DockerManagerScreen::DockerManagerScreen(QWidget *parent) : QWidget(parent), m_dark(AppTheme::isDark()) {
    setObjectName(QStringLiteral("dockerManagerScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#dockerManagerScreen { background: %1; }")
                      .arg(AppTheme::css(m_dark ? QColor(0x0D1117) : QColor(0xF8FAFC))));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(header());

    const QColor bar = m_dark ? QColor(0x161B22) : QColor(Qt::white);
    const auto &c = AppTheme::colors();
    auto *tabsHolder = new QWidget;
    tabsHolder->setObjectName(QStringLiteral("dockerTabBarHolder"));
    tabsHolder->setAttribute(Qt::WA_StyledBackground);
    tabsHolder->setStyleSheet(QStringLiteral("QWidget#dockerTabBarHolder { background: %1; }").arg(AppTheme::css(bar)));
    auto *th = new QHBoxLayout(tabsHolder);
    th->setContentsMargins(12, 0, 12, 0);
    // Each tab an icon above its label; the selected one in the accent colour, bold, underlined.
    const struct {
        const char *icon, *key;
    } tabs[] = {{"auto_fix_high", "dk_tab_generator"}, {"monitor_heart", "dk_tab_monitor"}, {"layers", "dk_tab_images"}};
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        auto *tab = new QToolButton;
        tab->setObjectName(QStringLiteral("dockerTab_%1").arg(i));
        tab->setCheckable(true);
        tab->setText(AppStrings::of(QString::fromLatin1(tabs[i].key)));
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tab->setIconSize(QSize(20, 20));
        tab->setCursor(Qt::PointingHandCursor);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_tabs->addButton(tab, i);
        th->addWidget(tab, 1);
    }
    m_tabs->button(0)->setChecked(true);
    m_tabIcons = {QString::fromLatin1(tabs[0].icon), QString::fromLatin1(tabs[1].icon), QString::fromLatin1(tabs[2].icon)};
    m_muted = c.onSurfaceVariant;
    v->addWidget(tabsHolder);

    m_tabArea = new QVBoxLayout;
    m_tabArea->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_tabArea, 1);
    connect(m_tabs, &QButtonGroup::idClicked, this, &DockerManagerScreen::showTab);
    showTab(0);
}

QWidget *DockerManagerScreen::header() {
    const auto &c = AppTheme::colors();
    auto *h = new QWidget;
    h->setObjectName(QStringLiteral("dockerHeader"));
    h->setAttribute(Qt::WA_StyledBackground);
    h->setStyleSheet(QStringLiteral("QWidget#dockerHeader { background: %1; }")
                         .arg(AppTheme::css(m_dark ? QColor(0x161B22) : QColor(Qt::white))));
    auto *row = new QHBoxLayout(h);
    row->setContentsMargins(12, 12, 16, 10);
    row->setSpacing(12);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20);
    back->setObjectName(QStringLiteral("dockerBack"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (RouteStack *stack = RouteStack::nearest(this)) stack->pop();
    });
    row->addWidget(back);
    auto *tile = new QLabel;
    tile->setObjectName(QStringLiteral("dockerTile"));
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(MaterialIcons::pixmap(QStringLiteral("sailing"), Qt::white, 22, devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("QLabel#dockerTile { border-radius: 10px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                       " stop:0 #2496ED, stop:1 #0D6EFD); }"));
    row->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(Kit::label(QStringLiteral("Docker Manager"), c.onSurface, 17, QFont::Bold));
    titles->addWidget(Kit::label(AppStrings::of(QStringLiteral("dk_subtitle")), c.onSurfaceVariant, 12));
    row->addLayout(titles, 1);
    m_version = Kit::badge(QString(), kAccent, 11, QFont::Bold, {.tint = 0.14, .radius = 8, .padY = 3, .padX = 8});
    m_version->setObjectName(QStringLiteral("dockerVersionBadge"));
    m_version->setFont(AppTheme::monospaceFont(9));
    QFont f = m_version->font();
    f.setBold(true);
    m_version->setFont(f);
    m_version->hide();
    row->addWidget(m_version);
    lookUpVersion();
    return h;
}

void DockerManagerScreen::lookUpVersion() {
    QPointer<QLabel> badge(m_version);
    dockerVersionText().then(this, [this, badge](const QString &text) {
        if (!badge) return;
        badge->setText(text);
        badge->setVisible(!text.isEmpty());
        Q_EMIT versionLookedUp(text);
    });
}

QString DockerManagerScreen::versionText() const { return m_version->isVisible() ? m_version->text() : QString(); }

int DockerManagerScreen::currentTab() const { return m_tabs->checkedId(); }

void DockerManagerScreen::styleTabs() {
    for (int i = 0; i < 3; ++i) {
        auto *tab = qobject_cast<QToolButton *>(m_tabs->button(i));
        const bool on = i == m_tabs->checkedId();
        const QColor color = on ? kAccent : m_muted;
        tab->setIcon(MaterialIcons::icon(m_tabIcons.value(i), color, 20));
        tab->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; border-bottom: 2px solid %2;"
                                          " padding: 6px 10px; font-weight: %3; }")
                               .arg(AppTheme::css(color), on ? AppTheme::css(kAccent) : QStringLiteral("transparent"),
                                    on ? QStringLiteral("bold") : QStringLiteral("normal")));
    }
}

void DockerManagerScreen::showTab(int index) {
    if (QAbstractButton *b = m_tabs->button(index)) b->setChecked(true);
    styleTabs();
    if (m_current) {
        m_tabArea->removeWidget(m_current);
        if (m_current == m_generator) {
            m_current->hide();
        } else {
            delete m_current.data(); // the monitor's log follower goes with it
        }
    }
    QWidget *tab = nullptr;
    if (index == 0) {
        if (!m_generator) m_generator = new DockerGeneratorTab(kAccent, m_dark, this);
        tab = m_generator;
    } else if (index == 1) {
        tab = new _MonitorTab(kAccent, m_dark, this);
    } else {
        tab = new _ImagesTab(kAccent, m_dark, this);
    }
    m_current = tab;
    m_tabArea->addWidget(tab);
    tab->show();
}

WF_TOOL_SCREEN(docker_manager, [](const ToolScreenContext &) -> QWidget * { return new DockerManagerScreen; });
