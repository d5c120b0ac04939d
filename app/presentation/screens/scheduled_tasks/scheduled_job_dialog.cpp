#include "presentation/screens/scheduled_tasks/scheduled_job_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace {

constexpr int kJobDialogWidth = 460 + 48; // the 460-wide column and the card's margins
const QColor kJobDialogRed(0xEF, 0x44, 0x44);

QWidget *jobDialogNote(const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("jobDialogNote"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#jobDialogNote { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.08)),
                                AppTheme::css(AppTheme::withOpacity(c.primary, 0.25))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(Kit::iconLabel(QStringLiteral("info"), c.primary, 16, box), 0, Qt::AlignTop);
    auto *label = Kit::label(text, c.onSurface, Kit::pt(9.5), QFont::Normal, box);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("jobDialogNoteText"));
    row->addWidget(label, 1);
    return box;
}

} // namespace

ScheduledJobDialog::ScheduledJobDialog(QWidget *host, std::optional<ScheduledJob> job, QList<ConnectionProfile> profiles,
                                       SaveFn onSave)
    : CardDialog(host, kJobDialogWidth, QStringLiteral("scheduledJobDialog")), m_job(std::move(job)),
      m_profiles(std::move(profiles)), m_onSave(std::move(onSave)) {
    const auto &c = AppTheme::colors();
    const std::optional<QString> first = m_profiles.isEmpty() ? std::nullopt : std::optional<QString>(m_profiles.first().id);
    const job_editor::Form start = scheduled_records::editorValues(m_job, first);
    _type = start.type;
    _connectionId = start.connectionId;
    _outputDir = start.outputDir;
    _compress = start.compress;

    setTitle(QStringLiteral("schedule"), m_job ? QStringLiteral("Edit Job") : QStringLiteral("New Scheduled Job"));
    QVBoxLayout *body = content();
    body->setSpacing(10);

    _nameCtrl = addField(body, QStringLiteral("Nama job"), QString());
    _nameCtrl->setObjectName(QStringLiteral("jobNameField"));
    _nameCtrl->setText(start.name);

    body->addWidget(Kit::label(QStringLiteral("Tipe"), c.secondaryText, Kit::pt(10)));
    auto *segmentRow = new QHBoxLayout;
    segmentRow->setSpacing(0);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    const struct {
        ScheduledJobType type;
        const char *text;
        const char *icon;
        const char *name;
    } segments[] = {{ScheduledJobType::backupDb, "Backup DB", "backup", "jobTypeBackup"},
                    {ScheduledJobType::sqlQuery, "SQL", "storage", "jobTypeSql"},
                    {ScheduledJobType::shellCommand, "Shell", "terminal", "jobTypeShell"}};
    for (const auto &s : segments) {
        auto *b = Kit::outlinedButton(c.primary, QString::fromLatin1(s.icon), QString::fromLatin1(s.text));
        b->setObjectName(QString::fromLatin1(s.name));
        b->setCheckable(true);
        b->setChecked(s.type == _type);
        // The chosen segment stands out by its fill.
        b->setStyleSheet(b->styleSheet() + QStringLiteral(" QPushButton:checked { background: %1; }")
                                               .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.18))));
        m_segments->addButton(b, int(s.type));
        segmentRow->addWidget(b, 1);
    }
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { setType(ScheduledJobType(id)); });
    body->addLayout(segmentRow);

    m_connectionBox = new QWidget;
    auto *connectionColumn = new QVBoxLayout(m_connectionBox);
    connectionColumn->setContentsMargins(0, 0, 0, 0);
    connectionColumn->addWidget(Kit::label(QStringLiteral("Koneksi"), c.secondaryText, Kit::pt(10)));
    m_connection = new QComboBox;
    m_connection->setObjectName(QStringLiteral("jobConnectionField"));
    m_connection->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const ConnectionProfile &p : m_profiles) m_connection->addItem(p.alias + QStringLiteral(" (") + p.engine + u')', p.id);
    m_connection->setCurrentIndex(_connectionId ? m_connection->findData(*_connectionId) : -1);
    connect(m_connection, &QComboBox::activated, this, [this](int index) { _connectionId = m_connection->itemData(index).toString(); });
    connectionColumn->addWidget(m_connection);
    body->addWidget(m_connectionBox);

    m_backupBox = new QWidget;
    auto *backup = new QVBoxLayout(m_backupBox);
    backup->setContentsMargins(0, 0, 0, 0);
    backup->setSpacing(8);
    backup->addWidget(jobDialogNote(QStringLiteral("mysqldump (MySQL/MariaDB) atau pg_dump (PostgreSQL) via CLI. Hanya koneksi "
                                                   "direct-reachable (SSH tunnel belum didukung di scheduler)."),
                                    m_backupBox));
    _databaseCtrl = addField(backup, QStringLiteral("Database / schema"), QStringLiteral("nama database yang di-backup"));
    _databaseCtrl->setObjectName(QStringLiteral("jobDatabaseField"));
    _databaseCtrl->setText(start.database);
    backup->addWidget(Kit::label(QStringLiteral("Folder output"), c.secondaryText, Kit::pt(10)));
    auto *folderRow = new QHBoxLayout;
    m_folder = Kit::label(QString(), c.onSurface, Kit::pt(11));
    m_folder->setObjectName(QStringLiteral("jobFolderText"));
    folderRow->addWidget(m_folder, 1);
    auto *pick = Kit::outlinedButton(c.primary, QStringLiteral("folder"), QStringLiteral("Pilih"));
    pick->setObjectName(QStringLiteral("jobPickFolder"));
    connect(pick, &QPushButton::clicked, this, &ScheduledJobDialog::_pickFolder);
    folderRow->addWidget(pick);
    backup->addLayout(folderRow);
    auto *retentionRow = new QHBoxLayout;
    auto *retentionColumn = new QVBoxLayout;
    _retentionCtrl = addField(retentionColumn, QStringLiteral("Retention"), QString());
    _retentionCtrl->setObjectName(QStringLiteral("jobRetentionField"));
    _retentionCtrl->setText(start.retention);
    retentionColumn->addWidget(Kit::label(QStringLiteral("Simpan N dump terbaru"), c.secondaryText, Kit::pt(9)));
    retentionRow->addLayout(retentionColumn, 1);
    auto *compressRow = new QHBoxLayout;
    m_compressSwitch = new ToggleSwitch(_compress);
    m_compressSwitch->setObjectName(QStringLiteral("jobCompressSwitch"));
    connect(m_compressSwitch, &QAbstractButton::toggled, this, [this](bool on) { _compress = on; });
    compressRow->addWidget(m_compressSwitch);
    compressRow->addWidget(Kit::label(QStringLiteral("Compress (gzip)"), c.onSurface, Kit::pt(11)));
    retentionRow->addLayout(compressRow, 1);
    backup->addLayout(retentionRow);
    body->addWidget(m_backupBox);

    m_payloadBox = new QWidget;
    auto *payload = new QVBoxLayout(m_payloadBox);
    payload->setContentsMargins(0, 0, 0, 0);
    m_shellNote = jobDialogNote(QStringLiteral("Dijalankan via bash -lc (macOS/Linux) atau cmd /c (Windows)."), m_payloadBox);
    payload->addWidget(m_shellNote);
    m_payloadLabel = Kit::label(QString(), c.secondaryText, Kit::pt(10));
    payload->addWidget(m_payloadLabel);
    _payloadCtrl = new QPlainTextEdit;
    _payloadCtrl->setObjectName(QStringLiteral("jobPayloadField"));
    _payloadCtrl->setFont(AppTheme::monospaceFont(11.5));
    _payloadCtrl->setPlainText(start.payload);
    _payloadCtrl->setFixedHeight(QFontMetrics(_payloadCtrl->font()).lineSpacing() * 5 + 16);
    payload->addWidget(_payloadCtrl);
    body->addWidget(m_payloadBox);

    _intervalCtrl = addField(body, QStringLiteral("Interval (menit)"), QString());
    _intervalCtrl->setObjectName(QStringLiteral("jobIntervalField"));
    _intervalCtrl->setText(start.interval);
    body->addWidget(Kit::label(QStringLiteral("Berapa menit sekali job berjalan"), c.secondaryText, Kit::pt(9)));

    auto *cancel = Kit::textButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("jobDialogCancel"));
    auto *save = Kit::filledButton(c.primary, QString(), QStringLiteral("Simpan"));
    save->setObjectName(QStringLiteral("jobDialogSave"));
    actions()->addStretch(1);
    actions()->addWidget(cancel);
    actions()->addWidget(save);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_opened = form();
        close();
    });
    connect(save, &QPushButton::clicked, this, [this] { _save(); });

    refreshSections();
    refreshFolder();
    m_opened = form();
}

// The controllers are children of the card and go with it.
ScheduledJobDialog::~ScheduledJobDialog() = default;

QLineEdit *ScheduledJobDialog::addField(QLayout *into, const QString &label, const QString &hint) {
    into->addWidget(Kit::label(label, AppTheme::colors().secondaryText, Kit::pt(10)));
    auto *edit = new QLineEdit;
    if (!hint.isEmpty()) edit->setPlaceholderText(hint);
    edit->setFont(Kit::bodyFont(Kit::pt(12)));
    into->addWidget(edit);
    return edit;
}

void ScheduledJobDialog::setType(ScheduledJobType type) {
    _type = type;
    if (QAbstractButton *b = m_segments->button(int(type))) b->setChecked(true);
    refreshSections();
}

void ScheduledJobDialog::refreshSections() {
    m_connectionBox->setVisible(_type != ScheduledJobType::shellCommand);
    m_backupBox->setVisible(_type == ScheduledJobType::backupDb);
    m_payloadBox->setVisible(_type != ScheduledJobType::backupDb);
    m_shellNote->setVisible(_type == ScheduledJobType::shellCommand);
    const bool sql = _type == ScheduledJobType::sqlQuery;
    m_payloadLabel->setText(sql ? QStringLiteral("SQL") : QStringLiteral("Perintah shell"));
    _payloadCtrl->setPlaceholderText(sql ? QStringLiteral("SELECT COUNT(*) FROM orders;") : QStringLiteral("rsync -a /src /dst"));
}

void ScheduledJobDialog::refreshFolder() {
    const auto &c = AppTheme::colors();
    const bool chosen = _outputDir && !_outputDir->isEmpty();
    m_folder->setText(chosen ? *_outputDir : QStringLiteral("Belum dipilih"));
    Kit::setTextColor(m_folder, chosen ? c.onSurface : c.secondaryText);
}

job_editor::Form ScheduledJobDialog::form() const {
    return {_nameCtrl->text(),     _payloadCtrl->toPlainText(), _intervalCtrl->text(), _databaseCtrl->text(),
            _retentionCtrl->text(), _type,                        _connectionId,          _outputDir,
            _compress};
}

void ScheduledJobDialog::_err(const QString &message) { FloatingMessage::show(this, message, 4000, kJobDialogRed); }

void ScheduledJobDialog::_pickFolder() {
    QPointer<ScheduledJobDialog> self(this);
    FilePicker::chooseFolder(this, QStringLiteral("Folder output"), _outputDir.value_or(QString()))
        .then(this, [self](const std::optional<QString> &path) {
            if (!self || !path || path->isEmpty()) return;
            self->_outputDir = *path;
            self->refreshFolder();
        });
}

bool ScheduledJobDialog::_save() {
    const job_editor::Form f = form();
    if (const std::optional<QString> problem = job_editor::firstProblem(f)) {
        _err(*problem);
        return false;
    }
    const ScheduledJob job = job_editor::build(f, m_job, QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_opened = f; // nothing left to ask about
    SaveFn save = m_onSave;
    close();
    if (save) save(job);
    return true;
}

bool ScheduledJobDialog::hasUnsavedChanges() const { return form() != m_opened; }

QString ScheduledJobDialog::unsavedSummary() const {
    const QString name = _nameCtrl->text().trimmed();
    return (m_job ? QStringLiteral("Edit Job") : QStringLiteral("New Scheduled Job")) +
           (name.isEmpty() ? QString() : QStringLiteral(": ") + name);
}

QFuture<bool> ScheduledJobDialog::saveUnsavedChanges() { return async::ready(_save()); }

void ScheduledJobDialog::discardUnsavedChanges() {
    m_opened = form();
    close();
}
