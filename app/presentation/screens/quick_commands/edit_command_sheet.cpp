#include "presentation/screens/quick_commands/edit_command_sheet.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/screens/quick_commands/quick_command_look.h"
#include "presentation/screens/quick_commands/quick_command_servers.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/sftp_picker_sheet.h"

namespace {

constexpr qreal kEditSheetHeight = 0.88;

QLabel *qcEditLabel(const QString &text) {
    return Kit::label(text, AppTheme::colors().secondaryText, Kit::pt(9.5), QFont::DemiBold);
}

} // namespace

_EditCommandSheet::_EditCommandSheet(QWidget *host, std::optional<QuickCommand> command)
    : OverlayPanel(host, Placement::bottomSheet, QSize(820, 4000), kEditSheetHeight, 20), m_command(std::move(command)) {
    setObjectName(QStringLiteral("qcmdEditSheet"));
    setEnterConfirms(false);
    const auto &c = AppTheme::colors();
    QVBoxLayout *outer = bodyLayout();
    outer->setContentsMargins(0, 8, 0, 0);
    outer->addWidget(new SheetHandle(this, 0.4, kEditSheetHeight), 0, Qt::AlignHCenter);
    auto *scroll = QuickCommandLook::transparentScroll();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("qcmdEditContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 4, 20, 20);
    col->setSpacing(8);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    col->addWidget(Kit::label(tr_(isNew() ? "qcmd_add_command" : "qcmd_edit_command"), c.onSurface, Kit::pt(14), QFont::Bold));
    col->addSpacing(4);

    col->addWidget(qcEditLabel(tr_("qcmd_field_name")));
    m_name = lineField(tr_("qcmd_field_name"), tr_("qcmd_hint_name"), "qcmdNameField");
    col->addWidget(m_name);

    col->addWidget(qcEditLabel(QStringLiteral("Command")));
    m_cmd = new QPlainTextEdit;
    m_cmd->setObjectName(QStringLiteral("qcmdCommandField"));
    m_cmd->setPlaceholderText(tr_("qcmd_hint_command"));
    m_cmd->setFont(AppTheme::monospaceFont(10));
    m_cmd->setStyleSheet(QuickCommandLook::fieldCss("QPlainTextEdit"));
    m_cmd->setTabChangesFocus(true);
    m_cmd->setFixedHeight(QFontMetrics(m_cmd->font()).lineSpacing() * 3 + 26);
    connect(m_cmd, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    col->addWidget(m_cmd);

    col->addWidget(qcEditLabel(tr_("qcmd_working_dir_label")));
    const QList<ConnectionProfile> servers = _getSshProfiles();
    if (!servers.isEmpty()) {
        m_serverBox = new QComboBox;
        m_serverBox->setObjectName(QStringLiteral("qcmdBrowseServer"));
        m_serverBox->setPlaceholderText(tr_("qcmd_pick_server_browse_hint"));
        for (const ConnectionProfile &s : servers)
            m_serverBox->addItem(MaterialIcons::icon(QStringLiteral("terminal"), c.onSurfaceVariant, 16),
                                 QuickCommandServers::title(s), s.id);
        m_serverBox->setCurrentIndex(-1);
        connect(m_serverBox, &QComboBox::activated, this,
                [this](int index) { chooseServer(m_serverBox->itemData(index).toString()); });
        col->addWidget(m_serverBox);
    }
    auto *wdRow = new QHBoxLayout;
    wdRow->setSpacing(8);
    m_wd = new QLineEdit;
    m_wd->setObjectName(QStringLiteral("qcmdFolderField"));
    m_wd->setPlaceholderText(QStringLiteral("/var/www/html/myapp"));
    m_wd->setFont(AppTheme::monospaceFont(10));
    m_wd->setClearButtonEnabled(true);
    m_wd->addAction(MaterialIcons::icon(QStringLiteral("folder"), c.inputIcon, 18), QLineEdit::LeadingPosition);
    m_wd->setStyleSheet(QuickCommandLook::fieldCss("QLineEdit"));
    connect(m_wd, &QLineEdit::textChanged, this, [this] { refresh(); });
    wdRow->addWidget(m_wd, 1);
    m_browse = Kit::outlinedButton(AccentColors::kAmber, QStringLiteral("folder_open"), QStringLiteral("Browse"));
    m_browse->setObjectName(QStringLiteral("qcmdBrowseButton"));
    connect(m_browse, &QPushButton::clicked, this, [this] { (void)_browseDirectory(); });
    wdRow->addWidget(m_browse);
    col->addLayout(wdRow);

    m_preview = Kit::label(QString(), AccentColors::kGreen, AppTheme::monospaceFont(9));
    m_preview->setObjectName(QStringLiteral("qcmdPreview"));
    m_preview->setWordWrap(true);
    m_preview->setMaximumHeight(QFontMetrics(m_preview->font()).lineSpacing() * 2 + 2);
    col->addWidget(m_preview);

    col->addWidget(qcEditLabel(tr_("qcmd_field_desc")));
    m_desc = lineField(tr_("qcmd_field_desc"), tr_("qcmd_hint_desc"), "qcmdDescriptionField");
    col->addWidget(m_desc);
    col->addWidget(qcEditLabel(QStringLiteral("Group")));
    m_group = lineField(QStringLiteral("Group"), QStringLiteral("Deploy, Git, Nginx, System..."), "qcmdGroupField");
    col->addWidget(m_group);

    if (isNew()) {
        col->addSpacing(4);
        col->addWidget(qcEditLabel(QStringLiteral("Quick Templates")));
        auto *strip = QuickCommandLook::transparentScroll(QStringLiteral("qcmdTemplateRow"));
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *chips = new QWidget;
        auto *cl = new QHBoxLayout(chips);
        cl->setContentsMargins(0, 0, 0, 6);
        cl->setSpacing(8);
        for (const QuickCommand &t : QuickCommand::builtInTemplates()) {
            auto *chip = Kit::pill(AccentColors::kAmber, QString(), t.name, 0.12, 0.35);
            chip->setObjectName(QStringLiteral("qcmdTemplate_") + t.id);
            connect(chip, &QPushButton::clicked, this, [this, t] { applyTemplate(t); });
            cl->addWidget(chip);
        }
        cl->addStretch(1);
        strip->setWidget(chips);
        strip->setFixedHeight(chips->sizeHint().height() + 12);
        m_templates = strip;
        col->addWidget(strip);
    }

    col->addSpacing(8);
    auto *save =
        Kit::filledButton(AccentColors::kAmber, QStringLiteral("save"), tr_(isNew() ? "qcmd_add_command" : "qcmd_save_changes"));
    save->setObjectName(QStringLiteral("qcmdSaveButton"));
    save->setMinimumHeight(44);
    connect(save, &QPushButton::clicked, this, [this] { (void)_save(); });
    col->addWidget(save);

    if (m_command) {
        m_name->setText(m_command->name);
        m_cmd->setPlainText(m_command->command);
        m_desc->setText(m_command->description);
        m_group->setText(m_command->group);
        m_wd->setText(m_command->workingDirectory);
    } else {
        m_group->setText(QStringLiteral("General"));
    }
    m_opened = fields();
    refresh();
    m_name->setFocus();
}

QLineEdit *_EditCommandSheet::lineField(const QString &label, const QString &hint, const char *name) {
    auto *f = new QLineEdit;
    f->setObjectName(QLatin1String(name));
    f->setAccessibleName(label);
    f->setPlaceholderText(hint);
    f->setStyleSheet(QuickCommandLook::fieldCss("QLineEdit"));
    return f;
}

QList<ConnectionProfile> _EditCommandSheet::_getSshProfiles() const { return QuickCommandServers::list(); }

QStringList _EditCommandSheet::fields() const {
    return {m_name->text(), m_cmd->toPlainText(), m_wd->text(), m_desc->text(), m_group->text()};
}

QString _EditCommandSheet::summary() const {
    const QString name = m_name->text().trimmed();
    return QStringLiteral("Quick Commands: ") + (name.isEmpty() ? tr_(isNew() ? "qcmd_add_command" : "qcmd_edit_command") : name);
}

QString _EditCommandSheet::previewText() const {
    const QString cmd = m_cmd->toPlainText().trimmed();
    if (m_wd->text().trimmed().isEmpty() || cmd.isEmpty()) return {};
    return quickCommandLine(m_wd->text(), cmd);
}

void _EditCommandSheet::refresh() {
    const QString preview = previewText();
    m_preview->setText(preview);
    m_preview->setVisible(!preview.isEmpty());
    m_browse->setEnabled(m_server.has_value());
}

void _EditCommandSheet::chooseServer(const QString &id) {
    for (const ConnectionProfile &s : _getSshProfiles())
        if (s.id == id) m_server = s;
    if (m_serverBox && m_server) m_serverBox->setCurrentIndex(m_serverBox->findData(m_server->id));
    refresh();
}

void _EditCommandSheet::applyTemplate(const QuickCommand &t) {
    m_name->setText(t.name);
    m_cmd->setPlainText(t.command);
    m_desc->setText(t.description);
    m_group->setText(t.group);
}

QFuture<bool> _EditCommandSheet::_save() {
    const QString name = m_name->text().trimmed();
    const QString cmd = m_cmd->toPlainText().trimmed();
    if (name.isEmpty() || cmd.isEmpty() || m_saving) return async::ready(false);
    m_saving = true;
    const QString wd = m_wd->text().trimmed();
    const QString desc = m_desc->text().trimmed();
    const QString group = m_group->text().trimmed().isEmpty() ? QStringLiteral("General") : m_group->text().trimmed();
    QuickCommandProvider &store = stores<QuickCommandProvider>();
    QFuture<void> saved;
    if (!m_command) {
        QuickCommand c;
        c.id = QStringLiteral("qc_") + QString::number(QDateTime::currentMSecsSinceEpoch());
        c.name = name;
        c.command = cmd;
        c.description = desc;
        c.group = group;
        c.workingDirectory = wd;
        saved = store.add(c);
    } else {
        QuickCommand::Changes edits;
        edits.name = name;
        edits.command = cmd;
        edits.description = desc;
        edits.group = group;
        edits.workingDirectory = wd;
        saved = store.update(m_command->copyWith(edits));
    }
    auto done = async::startedPromise<bool>();
    QPointer<_EditCommandSheet> self(this);
    async::ended(saved).then(this, [self, saved, done] {
        bool ok = true;
        try {
            async::take(saved);
        } catch (...) {
            ok = false; // the store keeps the change for the run; the write failure is the store's
        }
        if (self) {
            self->m_saving = false;
            self->m_opened = self->fields();
            self->close();
        }
        done->addResult(ok);
        done->finish();
    });
    return done->future();
}

QFuture<void> _EditCommandSheet::_browseDirectory() {
    if (!m_server) return async::ready();
    if (_getSshProfiles().isEmpty()) {
        FloatingMessage::show(parentWidget(), tr_("qcmd_no_ssh_profiles"));
        return async::ready();
    }
    const QString start = m_wd->text().isEmpty() ? QStringLiteral("/") : m_wd->text();
    auto done = async::startedPromise();
    QPointer<_EditCommandSheet> self(this);
    SftpPickerSheet::show(this, start, SftpPickerMode::directory, *m_server)
        .then(this, [self, done](const std::optional<QString> &path) {
            if (self && path) self->m_wd->setText(*path);
            done->finish();
        });
    return done->future();
}
