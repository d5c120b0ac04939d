#include "presentation/screens/sftp_manager/connection_picker_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/connections/add_connection_screen.h"
#include "presentation/screens/sftp_manager/sftp_manager_widgets.h"
#include "presentation/widgets/host_key_forget.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/route_stack.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

QString pickerText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

// A group header row that toggles its group.
class GroupHeader : public QWidget {
public:
    GroupHeader(const SftpPicker::Row &row, std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("pickerGroup"));
        setCursor(Qt::PointingHandCursor);
        const auto &c = AppTheme::colors();
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(4 + row.indent, 4, 4, 4);
        l->setSpacing(6);
        const QColor color = QColor::fromRgba(QRgb(row.group.colorValue));
        l->addWidget(Kit::iconLabel(row.collapsed ? QStringLiteral("folder") : QStringLiteral("folder_open"), color, 16, this));
        l->addWidget(Kit::label(row.group.name, c.onSurface, 12, QFont::DemiBold, this), 1);
        l->addWidget(Kit::badge(QString::number(row.count), c.onSurfaceVariant, 10, QFont::DemiBold, {}, this));
        l->addWidget(Kit::iconLabel(row.collapsed ? QStringLiteral("chevron_right") : QStringLiteral("expand_more"), c.onSurfaceVariant, 16,
                                    this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

ConnectionPickerPanel::ConnectionPickerPanel(const QString &label, std::function<void(std::shared_ptr<SftpPanelData>)> onConnected,
                                             std::function<void()> onLocal, QWidget *parent)
    : QWidget(parent), m_label(label), m_onConnected(std::move(onConnected)), m_onLocal(std::move(onLocal)) {
    setObjectName(QStringLiteral("connectionPicker"));
    const auto &c = AppTheme::colors();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget(this);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 8, 8, 8);
    hl->addWidget(Kit::iconLabel(QStringLiteral("computer"), c.primary, 18, header));
    m_title = Kit::label(QString(), c.onSurface, 13, QFont::DemiBold, header);
    m_title->setObjectName(QStringLiteral("pickerTitle"));
    hl->addWidget(m_title, 1);
    setLabel(label);
    auto *add = Kit::pill(QColor(0x10B981), QStringLiteral("add"), pickerText("sftp_add"), 0.12, 0.3, header);
    add->setObjectName(QStringLiteral("pickerAdd"));
    connect(add, &QPushButton::clicked, this, [this] {
        QPointer<ConnectionPickerPanel> self(this);
        RouteStack::pushFrom(this, new AddConnectionScreen(std::nullopt), [self] {
            if (self) self->rebuild();
        });
    });
    hl->addWidget(add);
    root->addWidget(header);

    m_stack = new QStackedWidget(this);
    auto *scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *cl = new QVBoxLayout(content);
    cl->setContentsMargins(12, 4, 12, 12);
    cl->setSpacing(8);
    cl->addWidget(new LocalStorageCard([this] {
        if (m_onLocal) m_onLocal();
    }, content));
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("pickerSearch"));
    m_search->setPlaceholderText(pickerText("sftp_search"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state.search = text;
        rebuild();
    });
    cl->addWidget(m_search);
    m_list = new QWidget(content);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    cl->addWidget(m_list);
    cl->addStretch();
    scroll->setWidget(content);
    m_stack->addWidget(scroll);
    auto *busy = new QWidget(m_stack);
    auto *bl = new QVBoxLayout(busy);
    bl->addStretch();
    bl->addWidget(new BusySpinner(28, c.primary, busy), 0, Qt::AlignHCenter);
    bl->addStretch();
    m_stack->addWidget(busy);
    root->addWidget(m_stack, 1);

    m_errorBox = new QLabel(this);
    m_errorBox->setObjectName(QStringLiteral("pickerError"));
    m_errorBox->setWordWrap(true);
    m_errorBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorBox->setStyleSheet(QStringLiteral("#pickerError{background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:8px;}")
                                  .arg(css(withOpacity(c.error, 0.1)), css(c.error), css(withOpacity(c.error, 0.3))));
    m_errorBox->hide();
    auto *errorWrap = new QHBoxLayout;
    errorWrap->setContentsMargins(12, 0, 12, 10);
    errorWrap->addWidget(m_errorBox, 1);
    // A changed host key: forget it, then connect again to the same profile (the first-contact question).
    m_forgetKey = HostKeyForget::button(this);
    m_forgetKey->hide();
    HostKeyForget::offer(
        m_forgetKey, this, [this] { return m_lastProfile ? m_hostKeyChange : std::nullopt; },
        [this] {
            if (m_lastProfile) connectTo(ConnectionProfile(*m_lastProfile));
        });
    errorWrap->addWidget(m_forgetKey, 0, Qt::AlignTop);
    root->addLayout(errorWrap);

    connect(&stores<ConnectionProvider>(), &Store::changed, this, [this] { rebuild(); });
    connect(&stores<SshProfileProvider>(), &Store::changed, this, [this] { rebuild(); });
    rebuild();
}

void ConnectionPickerPanel::setLabel(const QString &label) {
    m_label = label;
    m_title->setText(QStringLiteral("Panel ") + label + QStringLiteral(" — ") + pickerText("sftp_panel_pick"));
}

void ConnectionPickerPanel::rebuild() {
    const auto &c = AppTheme::colors();
    auto &connections = stores<ConnectionProvider>();
    auto &hosts = stores<SshProfileProvider>();
    const QList<ConnectionProfile> merged = SftpPicker::mergedProfiles(connections.profiles(), hosts.profiles());
    const QList<SshGroup> groups = SftpPicker::mergedGroups(hosts.sshGroups(), connections.connectionGroups());
    m_state.initialCollapse(groups);
    m_stack->setCurrentIndex(m_connecting ? 1 : 0);
    m_errorBox->setVisible(m_error.has_value());
    if (m_error) m_errorBox->setText(*m_error);
    m_forgetKey->setVisible(m_error.has_value() && m_hostKeyChange.has_value());
    m_search->setVisible(merged.size() > 5);

    QList<ConnectionProfile> shown;
    for (const ConnectionProfile &p : merged)
        if (SftpPicker::matches(p, m_state.search)) shown.append(p);
    Kit::clearLayout(m_listLayout, Kit::ClearMode::Now);
    auto *section = Kit::label(SftpPicker::sectionTitle(int(shown.size()), int(merged.size())), c.onSurfaceVariant, 11, QFont::Bold, m_list);
    section->setObjectName(QStringLiteral("pickerSection"));
    m_listLayout->addWidget(section);
    if (shown.isEmpty()) {
        auto *none = new QWidget(m_list);
        none->setObjectName(QStringLiteral("pickerEmpty"));
        auto *nl = new QVBoxLayout(none);
        nl->addWidget(Kit::iconLabel(QStringLiteral("search_off"), c.onSurfaceVariant, 32, none), 0, Qt::AlignHCenter);
        const QString text = m_state.search.isEmpty() ? pickerText("sftp_no_ssh")
                                                      : pickerText("sftp_not_found") + QStringLiteral(" \"") + m_state.search +
                                                            QLatin1Char('"');
        auto *line = Kit::label(text, c.onSurfaceVariant, 12, QFont::Normal, none);
        line->setObjectName(QStringLiteral("pickerEmptyText"));
        line->setAlignment(Qt::AlignCenter);
        nl->addWidget(line);
        m_listLayout->addWidget(none);
        return;
    }
    const auto rows = SftpPicker::groupedRows(shown, groups, m_state.collapsedGroups, !m_state.search.isEmpty());
    for (const SftpPicker::Row &row : rows) {
        switch (row.kind) {
        case SftpPicker::Row::Kind::group: {
            const QString id = row.group.id;
            m_listLayout->addWidget(new GroupHeader(row, [this, id] {
                m_state.toggle(id);
                QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
            }, m_list));
            break;
        }
        case SftpPicker::Row::Kind::ungroupedSeparator: {
            auto *sep = new QWidget(m_list);
            auto *sl = new QHBoxLayout(sep);
            sl->setContentsMargins(4, 6, 4, 2);
            sl->addWidget(Kit::iconLabel(QStringLiteral("inbox"), c.onSurfaceVariant, 14, sep));
            sl->addWidget(Kit::label(pickerText("sftp_ungrouped"), c.onSurfaceVariant, 10, QFont::Bold, sep), 1);
            m_listLayout->addWidget(sep);
            break;
        }
        case SftpPicker::Row::Kind::entry: {
            const ConnectionProfile profile = row.profile;
            auto *card = new MiniConnectionCard(SftpPicker::cardTitle(profile), SftpPicker::cardSubtitle(profile),
                                                [this, profile] { connectTo(profile); }, m_list);
            if (row.indent) {
                auto *wrap = new QWidget(m_list);
                auto *wl = new QHBoxLayout(wrap);
                wl->setContentsMargins(row.indent, 0, 0, 0);
                card->setParent(wrap);
                wl->addWidget(card);
                m_listLayout->addWidget(wrap);
            } else {
                m_listLayout->addWidget(card);
            }
            break;
        }
        }
    }
}

void ConnectionPickerPanel::connectTo(const ConnectionProfile &profile) {
    if (m_connecting) return;
    m_connecting = true;
    m_error.reset();
    m_hostKeyChange.reset();
    m_lastProfile = profile;
    rebuild();
    SftpPanelData::connect(profile, m_limits)
        .then(this,
              [this](std::shared_ptr<SftpPanelData> data) {
                  m_connecting = false;
                  // The callback replaces this picker: nothing of it is touched afterwards.
                  if (m_onConnected) m_onConnected(std::move(data));
              })
        .onFailed(this, [this](const std::exception &e) {
            m_connecting = false;
            const auto *app = dynamic_cast<const AppException *>(&e);
            m_error = app ? app->toString() : QString::fromUtf8(e.what());
            if (const auto *changed = dynamic_cast<const SshHostKeyChanged *>(&e)) m_hostKeyChange = changed->change();
            rebuild();
        });
}
