#include "presentation/screens/object_storage/object_storage_profile_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "domain/services/s3/s3_service.h"
#include "presentation/screens/object_storage/object_storage_support.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace {
const QColor kOsOkGreen(0x16A34A);
const QColor kOsOkInk(0x166534);

QString osChipCss(const AppTheme::ColorScheme &cs, bool on) {
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; color: %2;"
                          " background: %3; }")
        .arg(AppTheme::css(on ? cs.primary : cs.outlineVariant), AppTheme::css(on ? cs.primary : cs.onSurface),
             AppTheme::css(on ? AppTheme::withOpacity(cs.primary, 0.12) : QColor(Qt::transparent)));
}
} // namespace

ObjectStorageProfileDialog::ObjectStorageProfileDialog(std::optional<S3Profile> profile, QWidget *parent)
    : QDialog(parent), m_new(!profile), m_p(profile ? *profile : S3Profile::create()) {
    setObjectName(QStringLiteral("osProfileDialog"));
    setWindowTitle(tr_(m_new ? "os_add_account" : "os_edit_account"));
    setWindowModality(Qt::WindowModal);
    resize(520, 620);
    const auto &cs = AppTheme::colors();

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Kit::label(windowTitle(), cs.onSurface, Kit::pt(14), QFont::Bold));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(10);

    auto *chipBox = new QWidget(body);
    auto *chips = new FlowLayout(chipBox, 6);
    for (S3Provider provider : S3Providers::all()) {
        auto *chip = new QPushButton(S3Providers::label(provider), chipBox);
        chip->setObjectName(QStringLiteral("osChip_") + S3Providers::name(provider));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, provider] { pickProvider(provider); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    col->addWidget(chipBox);

    QWidget *box = nullptr;
    m_label = field(body, tr_("os_field_label"), QStringLiteral("Storage Produksi"), &box);
    col->addWidget(box);
    m_endpoint = field(body, QStringLiteral("Endpoint"), {}, &box);
    col->addWidget(box);
    auto *pair = new QHBoxLayout;
    m_region = field(body, QStringLiteral("Region"), QStringLiteral("us-east-1"), &box);
    pair->addWidget(box, 1);
    m_bucket = field(body, tr_("os_field_default_bucket"), tr_("os_field_optional"), &box);
    pair->addWidget(box, 1);
    col->addLayout(pair);
    m_access = field(body, QStringLiteral("Access Key ID"), {}, &box);
    col->addWidget(box);
    m_secret = field(body, QStringLiteral("Secret Access Key"), {}, &box);
    m_secret->setEchoMode(QLineEdit::Password);
    // The Password mode's own mask is the style's; "•" is what this dialog shows.
    m_secret->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    m_eye = Kit::iconButton(QStringLiteral("visibility_off"), cs.onSurfaceVariant, QString(), 18, m_secret);
    m_eye->setObjectName(QStringLiteral("osSecretEye"));
    auto *secretRow = new QHBoxLayout(m_secret);
    secretRow->setContentsMargins(0, 0, 4, 0);
    secretRow->addStretch();
    secretRow->addWidget(m_eye);
    m_secret->setTextMargins(0, 0, 28, 0);
    connect(m_eye, &QPushButton::clicked, this, [this] {
        const bool hide = m_secret->echoMode() != QLineEdit::Password;
        m_secret->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
        Kit::setButtonIcon(m_eye, hide ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                           AppTheme::colors().onSurfaceVariant, 18);
    });
    col->addWidget(box);

    auto *styleRow = new QHBoxLayout;
    auto *styleText = new QVBoxLayout;
    styleText->addWidget(Kit::label(tr_("os_path_style"), cs.onSurface, Kit::pt(10), QFont::DemiBold));
    styleText->addWidget(Kit::paragraph(tr_("os_path_style_hint"), cs.onSurfaceVariant, Kit::pt(9)));
    styleRow->addLayout(styleText, 1);
    m_pathStyle = new ToggleSwitch(m_p.pathStyle, body);
    m_pathStyle->setObjectName(QStringLiteral("osPathStyle"));
    m_pathStyle->setAccent(cs.primary);
    connect(m_pathStyle, &ToggleSwitch::clicked, this, [this](bool on) { m_p.pathStyle = on; });
    styleRow->addWidget(m_pathStyle);
    col->addLayout(styleRow);

    m_result = new QWidget(body);
    m_result->setObjectName(QStringLiteral("osTestResult"));
    auto *resultRow = new QHBoxLayout(m_result);
    m_resultIcon = Kit::iconLabel(QStringLiteral("check_circle"), kOsOkGreen, 18, m_result);
    m_resultText = new QLabel(m_result);
    m_resultText->setWordWrap(true);
    m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    resultRow->addWidget(m_resultIcon, 0, Qt::AlignTop);
    resultRow->addWidget(m_resultText, 1);
    col->addWidget(m_result);
    col->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = Kit::textButton(tr_("btn_cancel"), this);
    cancel->setObjectName(QStringLiteral("osDialogCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { end(std::nullopt); });
    actions->addWidget(cancel);
    m_spinner = new BusySpinner(16, cs.primary, this);
    m_spinner->hide();
    actions->addWidget(m_spinner);
    m_testButton = Kit::outlinedButton(cs.primary, QStringLiteral("network_check"), tr_("os_test_connection"), this);
    m_testButton->setObjectName(QStringLiteral("osTestButton"));
    connect(m_testButton, &QPushButton::clicked, this, [this] { test(); });
    actions->addWidget(m_testButton);
    auto *saveButton = Kit::filledButton(cs.primary, QString(), tr_("os_save"), this);
    saveButton->setObjectName(QStringLiteral("osDialogSave"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    actions->addWidget(saveButton);
    outer->addLayout(actions);

    m_label->setText(m_p.label);
    m_endpoint->setText(m_p.endpoint);
    m_region->setText(m_p.region);
    m_access->setText(m_p.accessKeyId);
    m_secret->setText(m_p.secretAccessKey);
    m_bucket->setText(m_p.defaultBucket);
    m_opened = fieldsAsProfile();
    refresh();
}

ObjectStorageProfileDialog::~ObjectStorageProfileDialog() = default;

QLineEdit *ObjectStorageProfileDialog::field(QWidget *parent, const QString &label, const QString &hint, QWidget **box) {
    *box = new QWidget(parent);
    auto *v = new QVBoxLayout(*box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    v->addWidget(Kit::label(label, AppTheme::colors().onSurfaceVariant, Kit::pt(9), QFont::DemiBold));
    auto *edit = new QLineEdit(*box);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(32);
    v->addWidget(edit);
    return edit;
}

void ObjectStorageProfileDialog::refresh() {
    const auto &cs = AppTheme::colors();
    const QList<S3Provider> all = S3Providers::all();
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setStyleSheet(osChipCss(cs, all[i] == m_p.provider));
        m_chips[i]->setProperty("selected", all[i] == m_p.provider);
    }
    m_endpoint->setPlaceholderText(S3Providers::endpointHint(m_p.provider));
    m_pathStyle->setChecked(m_p.pathStyle);
    m_result->setVisible(!m_testMessage.isEmpty());
    const QColor ink = m_testOk ? kOsOkInk : cs.error;
    Kit::setIcon(m_resultIcon, m_testOk ? QStringLiteral("check_circle") : QStringLiteral("error"),
                 m_testOk ? kOsOkGreen : cs.error, 18);
    m_resultText->setText(m_testMessage);
    Kit::setTextColor(m_resultText, ink);
    m_result->setStyleSheet(QStringLiteral("#osTestResult { background: %1; border-radius: 8px; }")
                                .arg(AppTheme::css(AppTheme::withOpacity(m_testOk ? kOsOkGreen : cs.error, 0.10))));
    m_testButton->setEnabled(!m_testing);
    m_testButton->setVisible(!m_testing);
    m_spinner->setVisible(m_testing);
}

void ObjectStorageProfileDialog::pickProvider(S3Provider provider) {
    m_p.provider = provider;
    const QString name = m_label->text();
    bool isLabel = name.isEmpty();
    for (S3Provider p : S3Providers::all()) isLabel = isLabel || name == S3Providers::label(p);
    if (isLabel) m_label->setText(S3Providers::label(provider));
    m_region->setText(S3Providers::defaultRegion(provider));
    m_p.pathStyle = S3Providers::defaultPathStyle(provider);
    m_testMessage.clear();
    refresh();
}

S3Profile ObjectStorageProfileDialog::fieldsAsProfile() const {
    S3Profile p = m_p;
    const QString label = m_label->text().trimmed();
    p.label = label.isEmpty() ? S3Providers::label(p.provider) : label;
    p.endpoint = m_endpoint->text().trimmed();
    p.region = m_region->text().trimmed();
    p.accessKeyId = m_access->text().trimmed();
    p.secretAccessKey = m_secret->text();
    p.defaultBucket = m_bucket->text().trimmed();
    return p;
}

S3Profile ObjectStorageProfileDialog::collect() {
    m_p = fieldsAsProfile();
    return m_p;
}

void ObjectStorageProfileDialog::test() {
    if (m_testing) return;
    m_testing = true;
    m_testMessage.clear();
    refresh();
    // Deleted on the event loop: the last owner lets go inside the client's own continuation.
    std::shared_ptr<S3Client> client(new S3Client(collect()), [](S3Client *c) { c->deleteLater(); });
    QPointer<ObjectStorageProfileDialog> self(this);
    QFuture<QString> answer = client->testConnection();
    async::ended(answer).then(QCoreApplication::instance(), [self, client, answer] {
        QString message;
        bool ok = false;
        try {
            message = async::take(answer);
            ok = true;
        } catch (...) {
            message = ObjectStorage::shownError(std::current_exception());
        }
        client->close();
        if (!self) return;
        self->m_testOk = ok;
        self->m_testMessage = message;
        self->m_testing = false;
        self->refresh();
    });
}

void ObjectStorageProfileDialog::save() { end(collect()); }

void ObjectStorageProfileDialog::end(std::optional<S3Profile> result) {
    if (m_ended) return;
    m_ended = true;
    auto done = std::move(finishedWith);
    if (result)
        accept();
    else
        reject();
    if (done) done(std::move(result));
    deleteLater();
}

bool ObjectStorageProfileDialog::hasUnsavedChanges() const {
    if (m_ended) return false;
    S3Profile now = fieldsAsProfile();
    now.provider = m_opened.provider; // a chip alone is no typed work
    now.pathStyle = m_opened.pathStyle;
    return now != m_opened;
}

QString ObjectStorageProfileDialog::unsavedSummary() const {
    return windowTitle() + QStringLiteral(": ") + fieldsAsProfile().label;
}

QFuture<bool> ObjectStorageProfileDialog::saveUnsavedChanges() {
    save();
    return async::ready(true);
}

void ObjectStorageProfileDialog::discardUnsavedChanges() { end(std::nullopt); }
