#include "presentation/screens/dependency_audit/dependency_audit_screen.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

const QString kDaRecentsKey = QStringLiteral("local_dev_recents");

// The Material palette shades the audit names.
const QColor kDaDeepOrange(0xFF5722);
const QColor kDaOrange(0xFF9800);
const QColor kDaAmber700(0xFFA000);
const QColor kDaAmber800(0xFF8F00);
const QColor kDaGreen(0x4CAF50);
const QColor kDaRed900(0xB71C1C);

QColor daGapColor(VersionGap gap) {
    switch (gap) {
    case VersionGap::major: return kDaDeepOrange;
    case VersionGap::minor: return kDaOrange;
    case VersionGap::patch: return kDaAmber700;
    case VersionGap::upToDate: return kDaGreen;
    case VersionGap::unknown: break;
    }
    return AppTheme::colors().secondaryText;
}

QString daGapWord(VersionGap gap) {
    switch (gap) {
    case VersionGap::major: return QStringLiteral("major");
    case VersionGap::minor: return QStringLiteral("minor");
    case VersionGap::patch: return QStringLiteral("patch");
    case VersionGap::upToDate: return QStringLiteral("ok");
    case VersionGap::unknown: break;
    }
    return {};
}

QColor daSeverityColor(const QString &severity) {
    const QString s = severity.toUpper();
    if (s == QLatin1String("CRITICAL")) return kDaRed900;
    if (s == QLatin1String("HIGH")) return AppTheme::colors().error;
    if (s == QLatin1String("MODERATE") || s == QLatin1String("MEDIUM")) return kDaOrange;
    if (s == QLatin1String("LOW")) return kDaAmber800;
    return AppTheme::colors().secondaryText;
}

QString daEcoId(PkgEcosystem e) {
    switch (e) {
    case PkgEcosystem::npm: return QStringLiteral("npm");
    case PkgEcosystem::composer: return QStringLiteral("composer");
    case PkgEcosystem::pub: return QStringLiteral("pub");
    }
    return {};
}

// A row that reacts to a click (only rows with vulnerabilities get a handler).
class DaClickRow : public QFrame {
public:
    std::function<void()> onClick;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (onClick && event->button() == Qt::LeftButton) onClick();
        QFrame::mouseReleaseEvent(event);
    }
};

QLabel *daMono(const QString &text, const QColor &color, int weight = QFont::Normal) {
    QFont f = AppTheme::monospaceFont(9.5);
    f.setWeight(QFont::Weight(weight));
    return Kit::label(text, color, f);
}

} // namespace

DependencyAuditScreen::DependencyAuditScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dependencyAuditScreen"));
    m_shownDark = AppTheme::isDark();
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(60);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(8);
    buildHeader(root);
    root->addWidget(Kit::divider(this));

    m_progress = new QWidget(this);
    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    m_bar = new QProgressBar(m_progress);
    m_bar->setObjectName(QStringLiteral("daProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    m_caption = Kit::label(QString(), AppTheme::colors().secondaryText, Kit::pt(9), QFont::Normal, m_progress);
    m_caption->setObjectName(QStringLiteral("daCaption"));
    progress->addWidget(m_bar);
    progress->addWidget(m_caption);
    root->addWidget(m_progress);

    m_summary = new QVBoxLayout;
    root->addLayout(m_summary);
    m_errorLine = Kit::label(QString(), AppTheme::colors().error, Kit::pt(9.5), QFont::Normal, this);
    m_errorLine->setObjectName(QStringLiteral("daError"));
    m_errorLine->setWordWrap(true);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(m_errorLine);
    m_filters = new QHBoxLayout;
    root->addLayout(m_filters);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("daBodyScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    loadProjects();
    refresh();
}

DependencyAuditScreen::~DependencyAuditScreen() = default;

void DependencyAuditScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) {
        m_shownDark = AppTheme::isDark();
        refresh();
    }
}

// ---- state changes ----

void DependencyAuditScreen::loadProjects() {
    const QStringList stored = Preferences::instance().getStringList(kDaRecentsKey).value_or(QStringList());
    m_projects.clear();
    for (const QString &p : stored)
        if (QFileInfo(p).isDir()) m_projects << p;
    if (!m_projects.isEmpty()) pickProject(m_projects.first());
    fillProjectPicker();
}

void DependencyAuditScreen::pickProject(const QString &folder) {
    m_ecosystems = DependencyAuditService::detect(folder);
    m_project = folder;
    m_ecosystem = m_ecosystems.isEmpty() ? std::nullopt : std::optional(m_ecosystems.first());
    m_result.reset();
    m_error = m_ecosystems.isEmpty() ? AppStrings::of(QStringLiteral("da_no_manifest")) : QString();
    m_expanded.clear();
    m_selected.clear();
    fillProjectPicker();
    refresh();
}

void DependencyAuditScreen::pickEcosystem(PkgEcosystem ecosystem) {
    m_ecosystem = ecosystem;
    m_result.reset();
    refresh();
}

void DependencyAuditScreen::browse() {
    QPointer<DependencyAuditScreen> self(this);
    table_tools::onSettled(
        this, FilePicker::chooseFolder(this, AppStrings::of(QStringLiteral("da_browse")), m_project),
        [self](const std::optional<QString> &picked) {
            if (!self || !picked || picked->isEmpty()) return;
            const QString folder = QDir::cleanPath(*picked);
            const QStringList recents = Preferences::instance().getStringList(kDaRecentsKey).value_or(QStringList());
            if (const auto updated = DependencyAuditView::withBrowsedFolder(recents, folder)) {
                (void)Preferences::instance().setStringList(kDaRecentsKey, updated->mid(0, 20));
                self->m_projects = *updated;
            }
            self->pickProject(folder);
        },
        [](const QString &) {});
}

void DependencyAuditScreen::scan() {
    if (!m_ecosystem || m_project.isEmpty() || m_scanning) return;
    const int token = ++m_scanToken;
    const QString folder = m_project;
    const PkgEcosystem ecosystem = *m_ecosystem;
    m_scanning = true;
    m_error.clear();
    m_result.reset();
    m_expanded.clear();
    m_selected.clear();
    m_stage = AppStrings::of(QStringLiteral("da_stage_read"));
    m_done = m_total = 0;
    refresh();
    try {
        m_result = DependencyAuditService::scan(folder, ecosystem);
    } catch (const std::exception &e) {
        return endScan(token, displayMessage(e));
    }
    m_stage = AppStrings::of(QStringLiteral("da_stage_registry"));
    m_total = int(m_result->deps.size());
    refresh();
    const DependencyList deps = m_result->deps;
    QPointer<DependencyAuditScreen> self(this);
    auto progress = [self, token, folder, ecosystem](int done, int) {
        if (!self || !self->scanStillChosen(token, folder, ecosystem)) return;
        self->m_done = done;
        self->scheduleRefresh();
    };
    m_running = m_service.fillLatest(deps, progress);
    table_tools::onSettled(
        this, m_running,
        [self, token, folder, ecosystem, deps] {
            if (!self || !self->scanStillChosen(token, folder, ecosystem)) return;
            self->m_stage = AppStrings::of(QStringLiteral("da_stage_osv"));
            self->refresh();
            self->m_running = self->m_service.fillVulnerabilities(deps);
            table_tools::onSettled(
                self, self->m_running,
                [self, token, folder, ecosystem] {
                    if (self && self->scanStillChosen(token, folder, ecosystem)) self->endScan(token, QString());
                },
                [self, token, folder, ecosystem](const QString &error) {
                    if (self && self->scanStillChosen(token, folder, ecosystem)) self->endScan(token, error);
                });
        },
        [self, token, folder, ecosystem](const QString &error) {
            if (self && self->scanStillChosen(token, folder, ecosystem)) self->endScan(token, error);
        });
}

void DependencyAuditScreen::cancelScan() {
    if (!m_scanning) return;
    m_running.cancel();
    ++m_scanToken; // the cancelled steps' endings are ignored
    m_scanning = false;
    refresh();
}

bool DependencyAuditScreen::scanStillChosen(int token, const QString &folder, PkgEcosystem ecosystem) {
    if (token != m_scanToken || !m_scanning) return false;
    if (m_project == folder && m_ecosystem == ecosystem) return true;
    // Another folder or ecosystem was chosen meanwhile: this scan ends without showing anything.
    ++m_scanToken;
    m_scanning = false;
    refresh();
    return false;
}

void DependencyAuditScreen::endScan(int token, const QString &error) {
    if (token != m_scanToken) return;
    m_scanning = false;
    m_running = QFuture<void>();
    m_error = error;
    m_refreshTimer->stop();
    refresh();
}

void DependencyAuditScreen::copyUpgrade() {
    if (!m_result) return;
    const DependencyList targets = DependencyAuditView::upgradeTargets(*m_result, m_selected);
    if (targets.isEmpty()) return;
    if (QClipboard *clip = QGuiApplication::clipboard()) clip->setText(DependencyAuditService::upgradeCommand(targets));
    toast(AppStrings::of(QStringLiteral("da_cmd_copied")) + QStringLiteral(" (") + QString::number(targets.size()) + u')');
}

void DependencyAuditScreen::toast(const QString &message) {
    FloatingMessage::show(this, message, 4000, std::nullopt, std::nullopt, std::nullopt, 460);
}

void DependencyAuditScreen::setFilter(DepAuditFilter filter) {
    m_filter = filter;
    refresh();
}

void DependencyAuditScreen::setHideDev(bool on) {
    m_hideDev = on;
    refresh();
}

void DependencyAuditScreen::setTicked(const QString &name, bool on) {
    if (on)
        m_selected.insert(name);
    else
        m_selected.remove(name);
    refresh();
}

void DependencyAuditScreen::toggleExpanded(const QString &name) {
    if (!m_expanded.remove(name)) m_expanded.insert(name);
    refresh();
}

// ---- drawing ----

void DependencyAuditScreen::scheduleRefresh() {
    if (!m_refreshTimer->isActive()) m_refreshTimer->start();
}

void DependencyAuditScreen::refresh() {
    m_refreshTimer->stop();
    fillHeaderChips();
    fillProgress();
    fillSummary();
    m_errorLine->setVisible(!m_error.isEmpty());
    m_errorLine->setText(m_error);
    Kit::setTextColor(m_errorLine, AppTheme::colors().error);
    fillFilters();
    fillBody();
}

void DependencyAuditScreen::buildHeader(QVBoxLayout *root) {
    const auto &c = AppTheme::colors();
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(Kit::iconLabel(QStringLiteral("inventory_2"), c.primary, 22, this));
    auto *title = Kit::label(AppStrings::of(QStringLiteral("nav_dep_audit")), c.mainText, Kit::pt(13), QFont::DemiBold, this);
    title->setObjectName(QStringLiteral("daTitle"));
    header->addWidget(title);
    header->addSpacing(8);
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("daProjectPicker"));
    m_picker->setFixedWidth(300);
    m_picker->setPlaceholderText(AppStrings::of(QStringLiteral("da_pick_project")));
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QString folder = m_picker->itemData(index).toString();
        if (!folder.isEmpty()) pickProject(folder);
    });
    header->addWidget(m_picker);
    auto *browseButton = Kit::iconButton(QStringLiteral("folder_open"), c.onSurfaceVariant, AppStrings::of(QStringLiteral("da_browse")), 18, this);
    browseButton->setObjectName(QStringLiteral("daBrowse"));
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    header->addWidget(browseButton);
    m_chips = new QHBoxLayout;
    m_chips->setSpacing(6);
    header->addLayout(m_chips);
    header->addStretch(1);
    m_copy = Kit::outlinedButton(c.primary, QStringLiteral("content_copy"), QString(), this);
    m_copy->setObjectName(QStringLiteral("daCopy"));
    connect(m_copy, &QPushButton::clicked, this, [this] { copyUpgrade(); });
    header->addWidget(m_copy);
    m_scan = Kit::filledButton(c.primary, QStringLiteral("shield"), AppStrings::of(QStringLiteral("da_scan")), this);
    m_scan->setObjectName(QStringLiteral("daScan"));
    connect(m_scan, &QPushButton::clicked, this, [this] { scan(); });
    header->addWidget(m_scan);
    m_cancel = Kit::textButton(AppStrings::of(QStringLiteral("btn_cancel")), this);
    m_cancel->setObjectName(QStringLiteral("daCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelScan(); });
    header->addWidget(m_cancel);
    root->addLayout(header);
}

void DependencyAuditScreen::fillProjectPicker() {
    if (!m_picker) return;
    const QSignalBlocker block(m_picker);
    m_picker->clear();
    for (const QString &p : m_projects) {
        const QString name = DependencyAuditView::folderName(p);
        m_picker->addItem(QFontMetrics(m_picker->font()).elidedText(name, Qt::ElideRight, 260), p);
        m_picker->setItemData(m_picker->count() - 1, p, Qt::ToolTipRole);
    }
    m_picker->setCurrentIndex(int(m_projects.indexOf(m_project)));
}

void DependencyAuditScreen::fillHeaderChips() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_chips);
    for (const PkgEcosystem e : m_ecosystems) {
        auto *chip = new _FilterChip(PkgEcosystemX::label(e), c.primary, this);
        chip->setObjectName(QStringLiteral("daEco_") + daEcoId(e));
        chip->setSelected(m_ecosystem == e);
        connect(chip, &QAbstractButton::clicked, this, [this, e] { pickEcosystem(e); });
        m_chips->addWidget(chip);
    }
    m_copy->setVisible(m_result.has_value());
    m_copy->setText(m_selected.isEmpty() ? AppStrings::of(QStringLiteral("da_copy_all_cmd"))
                                         : AppStrings::of(QStringLiteral("da_copy_cmd")) + QStringLiteral(" (") +
                                               QString::number(m_selected.size()) + u')');
    m_scan->setEnabled(!m_scanning && m_ecosystem.has_value());
    m_cancel->setVisible(m_scanning);
    Kit::setButtonIcon(m_scan, m_scanning ? QStringLiteral("hourglass_top") : QStringLiteral("shield"), c.onPrimary);
}

void DependencyAuditScreen::fillProgress() {
    m_progress->setVisible(m_scanning);
    if (!m_scanning) return;
    if (m_done >= 1 && m_total >= 1) {
        m_bar->setRange(0, m_total);
        m_bar->setValue(m_done);
    } else {
        m_bar->setRange(0, 0);
    }
    m_caption->setText(DependencyAuditView::caption(m_stage, m_done, m_total));
    Kit::setTextColor(m_caption, AppTheme::colors().secondaryText);
}

void DependencyAuditScreen::fillSummary() {
    Kit::clearLayout(m_summary);
    if (!m_result) return;
    const auto &c = AppTheme::colors();
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    const struct {
        const char *id, *icon, *key;
        int number;
        QColor color;
    } items[] = {
        {"total", "inventory_2", "da_total", int(m_result->deps.size()), c.primary},
        {"outdated", "update", "da_outdated", m_result->outdated(), kDaOrange},
        {"major", "keyboard_double_arrow_up", "da_major", m_result->majorBehind(), kDaDeepOrange},
        {"vulnerable", "gpp_maybe", "da_vulnerable", m_result->vulnerable(), c.error},
    };
    for (const auto &item : items) {
        auto *chip = new QFrame(this);
        chip->setObjectName(QStringLiteral("daSummary_") + QString::fromLatin1(item.id));
        chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                .arg(chip->objectName(), AppTheme::css(AppTheme::withAlpha(item.color, 0.10)),
                                     AppTheme::css(AppTheme::withAlpha(item.color, 0.35))));
        auto *l = new QHBoxLayout(chip);
        l->setContentsMargins(10, 4, 10, 4);
        l->setSpacing(6);
        l->addWidget(Kit::iconLabel(QString::fromLatin1(item.icon), item.color, 16, chip));
        auto *number = Kit::label(QString::number(item.number), item.color, Kit::pt(11), QFont::Bold, chip);
        number->setObjectName(QStringLiteral("daSummaryNumber"));
        l->addWidget(number);
        l->addWidget(Kit::label(AppStrings::of(QString::fromLatin1(item.key)), c.mainText, Kit::pt(9.5), QFont::Normal, chip));
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    m_summary->addLayout(chips);
    if (!m_result->hasLock) {
        auto *notice = new QHBoxLayout;
        notice->addWidget(Kit::iconLabel(QStringLiteral("info"), kDaOrange, 16, this));
        const QString lock = m_ecosystem ? PkgEcosystemX::lockFile(*m_ecosystem) : QString();
        auto *text = Kit::label(AppStrings::of(QStringLiteral("da_no_lock")) + QStringLiteral(" (") + lock + u')', kDaOrange, Kit::pt(9),
                                QFont::Normal, this);
        text->setObjectName(QStringLiteral("daNoLock"));
        text->setWordWrap(true);
        notice->addWidget(text, 1);
        m_summary->addLayout(notice);
    }
}

void DependencyAuditScreen::fillFilters() {
    Kit::clearLayout(m_filters);
    if (!m_result) return;
    const auto &c = AppTheme::colors();
    const struct {
        DepAuditFilter filter;
        const char *id, *key;
    } segments[] = {
        {DepAuditFilter::all, "all", "da_f_all"},
        {DepAuditFilter::outdated, "outdated", "da_f_outdated"},
        {DepAuditFilter::major, "major", "da_f_major"},
        {DepAuditFilter::vulnerable, "vuln", "da_f_vuln"},
    };
    auto *segmentsRow = new QHBoxLayout;
    segmentsRow->setSpacing(0);
    for (const auto &s : segments) {
        auto *b = new QPushButton(AppStrings::of(QString::fromLatin1(s.key)), this);
        b->setObjectName(QStringLiteral("daFilter_") + QString::fromLatin1(s.id));
        b->setCheckable(true);
        b->setChecked(m_filter == s.filter);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 4px 12px; background: transparent; color: %2; }"
                                        "QPushButton:checked { background: %3; color: %4; }")
                             .arg(AppTheme::css(c.outline), AppTheme::css(c.mainText), AppTheme::css(c.secondaryContainer),
                                  AppTheme::css(c.onSecondaryContainer)));
        const DepAuditFilter f = s.filter;
        connect(b, &QPushButton::clicked, this, [this, f] { setFilter(f); });
        segmentsRow->addWidget(b);
    }
    m_filters->addLayout(segmentsRow);
    m_filters->addSpacing(12);
    auto *hide = new _FilterChip(AppStrings::of(QStringLiteral("da_hide_dev")), c.primary, this);
    hide->setObjectName(QStringLiteral("daHideDev"));
    hide->setSelected(m_hideDev);
    connect(hide, &QAbstractButton::clicked, this, [this] { setHideDev(!m_hideDev); });
    m_filters->addWidget(hide);
    m_filters->addStretch(1);
}

void DependencyAuditScreen::fillBody() {
    Kit::clearLayout(m_body);
    const auto &c = AppTheme::colors();
    if (!m_result) {
        auto *intro = new QWidget(this);
        auto *l = new QVBoxLayout(intro);
        l->setAlignment(Qt::AlignCenter);
        auto *icon = Kit::iconLabel(QStringLiteral("inventory_2"), c.outline, 64, intro);
        icon->setAlignment(Qt::AlignCenter);
        l->addWidget(icon, 0, Qt::AlignHCenter);
        auto *text = Kit::paragraph(AppStrings::of(QStringLiteral("da_intro")), c.secondaryText, Kit::pt(10), QFont::Normal, intro);
        text->setObjectName(QStringLiteral("daIntro"));
        text->setAlignment(Qt::AlignCenter);
        text->setMaximumWidth(460);
        l->addWidget(text, 0, Qt::AlignHCenter);
        m_body->addWidget(intro, 1);
        return;
    }
    const DependencyList rows = DependencyAuditView::visible(&*m_result, m_filter, m_hideDev);
    if (rows.isEmpty()) {
        auto *nothing = Kit::label(AppStrings::of(QStringLiteral("da_nothing_here")), c.secondaryText, Kit::pt(10), QFont::Normal, this);
        nothing->setObjectName(QStringLiteral("daNothing"));
        nothing->setAlignment(Qt::AlignCenter);
        m_body->addWidget(nothing, 1);
        return;
    }
    for (const auto &d : rows) m_body->addWidget(row(d));
    m_body->addStretch(1);
}

QWidget *DependencyAuditScreen::row(const DependencyPtr &dep) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("daRowBox"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    auto *line = new DaClickRow(box);
    line->setObjectName(QStringLiteral("daRow"));
    line->setProperty("depName", dep->name);
    line->setStyleSheet(QStringLiteral("#daRow { border-bottom: 1px solid %1; }").arg(AppTheme::css(c.outlineVariant)));
    auto *l = new QHBoxLayout(line);
    l->setContentsMargins(4, 6, 8, 6);
    l->setSpacing(8);
    auto *tick = new QCheckBox(line);
    tick->setObjectName(QStringLiteral("daRowTick"));
    tick->setChecked(m_selected.contains(dep->name));
    const QString name = dep->name;
    connect(tick, &QCheckBox::toggled, this, [this, name](bool on) {
        // Redrawn on the next turn: the box that sent this is among the rows rebuilt.
        QTimer::singleShot(0, this, [this, name, on] { setTicked(name, on); });
    });
    l->addWidget(tick);
    auto *nameBox = new QHBoxLayout;
    nameBox->setSpacing(6);
    auto *nameLabel = new ElidedLabel(dep->name, line);
    nameLabel->setObjectName(QStringLiteral("daRowName"));
    QFont nameFont = AppTheme::monospaceFont(9.5);
    nameFont.setWeight(QFont::DemiBold);
    nameLabel->setFont(nameFont);
    Kit::setTextColor(nameLabel, c.mainText);
    nameBox->addWidget(nameLabel);
    if (dep->dev) {
        auto *dev = Kit::badge(QStringLiteral("dev"), c.secondaryText, Kit::pt(8), QFont::Medium, {}, line);
        dev->setObjectName(QStringLiteral("daRowDev"));
        nameBox->addWidget(dev);
    }
    nameBox->addStretch(1);
    l->addLayout(nameBox, 4);
    const VersionGap gap = dep->gap();
    const QColor gapColor = daGapColor(gap);
    auto *installed = daMono(dep->installed.isEmpty() ? QStringLiteral("—") : dep->installed, c.mainText);
    installed->setObjectName(QStringLiteral("daRowInstalled"));
    l->addWidget(installed, 2);
    l->addWidget(Kit::iconLabel(QStringLiteral("arrow_forward"), c.secondaryText, 14, line));
    const bool outdated = DependencyAuditView::isOutdated(gap);
    auto *latest = daMono(dep->latest.isEmpty() ? QStringLiteral("?") : dep->latest, outdated ? gapColor : c.mainText,
                          outdated ? QFont::Bold : QFont::Normal);
    latest->setObjectName(QStringLiteral("daRowLatest"));
    l->addWidget(latest, 2);
    auto *gapCell = new QWidget(line);
    gapCell->setFixedWidth(74);
    auto *gapLayout = new QHBoxLayout(gapCell);
    gapLayout->setContentsMargins(0, 0, 0, 0);
    if (gap != VersionGap::unknown) {
        auto *badge = Kit::badge(daGapWord(gap), gapColor, Kit::pt(8.5), QFont::Bold, {}, gapCell);
        badge->setObjectName(QStringLiteral("daRowGap"));
        gapLayout->addWidget(badge, 0, Qt::AlignLeft);
    }
    l->addWidget(gapCell);
    auto *vulnCell = new QWidget(line);
    vulnCell->setFixedWidth(108);
    auto *vulnLayout = new QHBoxLayout(vulnCell);
    vulnLayout->setContentsMargins(0, 0, 0, 0);
    vulnLayout->setSpacing(4);
    vulnLayout->addStretch(1);
    const bool open = m_expanded.contains(dep->name);
    if (dep->vulnerable()) {
        vulnLayout->addWidget(Kit::iconLabel(QStringLiteral("gpp_maybe"), c.error, 16, vulnCell));
        auto *count = Kit::label(QString::number(dep->vulns.size()) + u' ' + AppStrings::of(QStringLiteral("da_cve")), c.error, Kit::pt(9),
                                 QFont::DemiBold, vulnCell);
        count->setObjectName(QStringLiteral("daRowVulns"));
        vulnLayout->addWidget(count);
        vulnLayout->addWidget(Kit::iconLabel(open ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("keyboard_arrow_down"), c.error, 16, vulnCell));
        line->setCursor(Qt::PointingHandCursor);
        line->onClick = [this, name] { QTimer::singleShot(0, this, [this, name] { toggleExpanded(name); }); };
    }
    l->addWidget(vulnCell);
    boxLayout->addWidget(line);
    if (open && dep->vulnerable()) {
        auto *list = new QFrame(box);
        list->setObjectName(QStringLiteral("daVulnList"));
        list->setStyleSheet(QStringLiteral("QFrame#daVulnList { background: %1; border-radius: 6px; }")
                                .arg(AppTheme::css(AppTheme::withAlpha(c.error, 0.06))));
        auto *ll = new QVBoxLayout(list);
        ll->setContentsMargins(36, 6, 12, 6);
        ll->setSpacing(8);
        for (const auto &v : dep->vulns) ll->addWidget(vulnTile(v));
        boxLayout->addWidget(list);
    }
    return box;
}

QWidget *DependencyAuditScreen::vulnTile(const Vulnerability &v) {
    const auto &c = AppTheme::colors();
    auto *tile = new QWidget(this);
    tile->setObjectName(QStringLiteral("daVulnTile"));
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    if (!v.severity.isEmpty()) {
        auto *sev = Kit::badge(v.severity, daSeverityColor(v.severity), Kit::pt(8), QFont::Bold, {}, tile);
        sev->setObjectName(QStringLiteral("daVulnSeverity"));
        head->addWidget(sev);
    }
    const QString url = v.url(m_service.endpoints());
    auto *link = daMono(QString(), c.primary);
    link->setObjectName(QStringLiteral("daVulnLink"));
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration: underline;\">%3</a>")
                      .arg(url.toHtmlEscaped(), AppTheme::css(c.primary), v.id.toHtmlEscaped()));
    link->setProperty("url", url);
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, [](const QString &href) {
        try {
            (void)UrlLauncher::open(QUrl(href));
        } catch (const std::exception &) {
            // A browser that does not start is not reported.
        }
    });
    head->addWidget(link);
    if (!v.fixedIn.isEmpty()) {
        auto *fixed = daMono(AppStrings::of(QStringLiteral("da_fixed_in")) + u' ' + v.fixedIn, kDaGreen);
        fixed->setObjectName(QStringLiteral("daVulnFixed"));
        head->addWidget(fixed);
    }
    head->addStretch(1);
    col->addLayout(head);
    if (!v.summary.isEmpty()) {
        auto *summary = Kit::paragraph(DependencyAuditView::shortSummary(v.summary), c.secondaryText, Kit::pt(9), QFont::Normal, tile);
        summary->setObjectName(QStringLiteral("daVulnSummary"));
        col->addWidget(summary);
    }
    return tile;
}

WF_TOOL_SCREEN(dep_audit, [](const ToolScreenContext &) -> QWidget * { return new DependencyAuditScreen; });
