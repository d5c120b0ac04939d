#include "presentation/widgets/backup_method_picker.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/label.h"

namespace {

QColor mix(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// A small arc, shown as the save button's icon while saving.
QIcon progressIcon(const QColor &color) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(4, 4, 24, 24), 90 * 16, -270 * 16);
    return QIcon(pm);
}

const QString kNativeSubtitle = QStringLiteral("Engine bawaan — tanpa program CLI");

} // namespace

// ---- card ------------------------------------------------------------------------------

BackupMethodCard::BackupMethodCard(BackupMethod method, const QString &icon, const QString &title, const QString &subtitle,
                                   const AppTheme::ColorScheme &colors, QWidget *parent)
    : QFrame(parent), m_method(method), m_colors(colors), m_animation(new QVariantAnimation(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(icon, colors.primary, 22, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = Kit::label(title, colors.mainText, Kit::pt(10), 700, this);
    titleLabel->setObjectName(QStringLiteral("cardTitle"));
    auto *subtitleLabel = Kit::label(subtitle, colors.secondaryText, Kit::pt(8.5), 400, this);
    subtitleLabel->setObjectName(QStringLiteral("cardSubtitle"));
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    m_radio = new QLabel(this);
    m_radio->setObjectName(QStringLiteral("cardRadio"));
    m_radio->setFixedSize(18, 18);
    row->addWidget(m_radio, 0, Qt::AlignTop);

    m_animation->setDuration(180);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_highlight = v.toReal();
        update();
    });
    updateRadio();
}

void BackupMethodCard::setSelected(bool selected, bool animate) {
    if (selected == m_selected && m_animation->state() != QAbstractAnimation::Running) {
        m_highlight = selected ? 1 : 0;
        update();
        return;
    }
    m_selected = selected;
    updateRadio();
    m_animation->stop();
    if (!animate) {
        m_highlight = selected ? 1 : 0;
        update();
        return;
    }
    m_animation->setStartValue(m_highlight);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

void BackupMethodCard::updateRadio() {
    m_radio->setProperty("checked", m_selected);
    Kit::setIcon(m_radio, m_selected ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                 m_selected ? m_colors.primary : m_colors.outline, 18);
}

void BackupMethodCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor plain = m_colors.surfaceContainerLow;
    const QColor tinted = mix(plain, m_colors.primary, m_colors.dark ? 0.16 : 0.10);
    const QColor faint = AppTheme::withOpacity(m_colors.outlineVariant, 0.7);
    QColor border = mix(faint, m_colors.primary, m_highlight);
    if (underMouse() && m_highlight < 0.5) border = m_colors.outline;
    const qreal width = 1.0 + 0.5 * m_highlight + (hasFocus() ? 0.5 : 0.0);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 12, 12);
    p.fillPath(path, mix(plain, tinted, m_highlight));
    p.setPen(QPen(border, width));
    p.drawPath(path);
}

void BackupMethodCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void BackupMethodCard::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---- picker ----------------------------------------------------------------------------

BackupMethodPicker::BackupMethodPicker(BackupMethod method, ChangeCallback onChanged, const AppTheme::ColorScheme &colors,
                                       QWidget *parent, BackupSettings *settings)
    : QWidget(parent), m_method(method), m_onChanged(std::move(onChanged)), m_colors(colors),
      m_settings(settings ? settings : &BackupSettings::instance()) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *title = Kit::label(QStringLiteral("METODE BACKUP"), colors.secondaryText, Kit::pt(8), 700, this);
    title->setObjectName(QStringLiteral("methodHeader"));
    QFont tf = title->font();
    tf.setFamily(AppTheme::labelFamily());
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    title->setFont(tf);
    header->addWidget(title);
    header->addStretch();
    auto *link =
        new QPushButton(MaterialIcons::icon(QStringLiteral("settings"), colors.primary, 14), QStringLiteral("Path CLI"), this);
    link->setObjectName(QStringLiteral("pathLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setIconSize(QSize(14, 14));
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; padding: 2px 6px; "
                                       "border-radius: 6px; font-weight: 600; min-height: 0; }"
                                       "QPushButton:hover { background: %2; }")
                            .arg(AppTheme::css(colors.primary), AppTheme::css(AppTheme::withOpacity(colors.primary, 0.1))));
    connect(link, &QPushButton::clicked, this, [this] { openPathDialog(); });
    header->addWidget(link);
    column->addLayout(header);

    auto *cards = new QHBoxLayout;
    m_cards = cards;
    cards->setSpacing(10);
    m_cliCard = new BackupMethodCard(BackupMethod::cliTool, QStringLiteral("terminal"), QStringLiteral("CLI Tool"),
                                     QStringLiteral("mysqldump / pg_dump"), colors, this);
    m_cliCard->setObjectName(QStringLiteral("cliToolCard"));
    m_nativeCard = new BackupMethodCard(BackupMethod::nativeQuery, QStringLiteral("bolt"), QStringLiteral("Native Query"),
                                        kNativeSubtitle, colors, this);
    m_nativeCard->setObjectName(QStringLiteral("nativeQueryCard"));
    cards->addWidget(m_cliCard, 1);
    cards->addWidget(m_nativeCard, 1);
    column->addLayout(cards);
    connect(m_cliCard, &BackupMethodCard::clicked, this, [this] { choose(BackupMethod::cliTool); });
    connect(m_nativeCard, &BackupMethodCard::clicked, this, [this] { choose(BackupMethod::nativeQuery); });

    auto *hintHolder = new QWidget(this);
    hintHolder->setObjectName(QStringLiteral("methodHintRow"));
    auto *hint = new QHBoxLayout(hintHolder);
    hint->setContentsMargins(2, 0, 2, 0);
    hint->setSpacing(6);
    m_hintIcon = new QLabel(hintHolder);
    m_hintIcon->setFixedSize(14, 14);
    m_hintText = new QLabel(hintHolder);
    m_hintText->setObjectName(QStringLiteral("methodHint"));
    m_hintText->setWordWrap(true);
    QFont hf = m_hintText->font();
    hf.setPointSizeF(8.5);
    m_hintText->setFont(hf);
    hint->addWidget(m_hintIcon, 0, Qt::AlignVCenter);
    hint->addWidget(m_hintText, 1);
    m_hintOpacity = new QGraphicsOpacityEffect(hintHolder);
    m_hintOpacity->setOpacity(1.0);
    hintHolder->setGraphicsEffect(m_hintOpacity);
    m_hintAnimation = new QVariantAnimation(this);
    m_hintAnimation->setDuration(200);
    m_hintAnimation->setStartValue(0.0);
    m_hintAnimation->setEndValue(1.0);
    connect(m_hintAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_hintOpacity->setOpacity(v.toReal()); });
    column->addWidget(hintHolder);

    m_cliCard->setSelected(m_method == BackupMethod::cliTool, false);
    m_nativeCard->setSelected(m_method == BackupMethod::nativeQuery, false);
    updateHint(false);
}

void BackupMethodPicker::setMethod(BackupMethod method) {
    if (method == m_method) return;
    m_method = method;
    m_cliCard->setSelected(method == BackupMethod::cliTool);
    m_nativeCard->setSelected(method == BackupMethod::nativeQuery);
    updateHint(true);
}

void BackupMethodPicker::choose(BackupMethod method) {
    if (m_onChanged) m_onChanged(method);
    (void)m_settings->setMethod(method); // not awaited
}

void BackupMethodPicker::updateHint(bool animate) {
    const bool cli = m_method == BackupMethod::cliTool;
    const QColor color = cli ? m_colors.secondaryText : m_colors.secondary;
    Kit::setIcon(m_hintIcon, cli ? QStringLiteral("info_outline") : QStringLiteral("check_circle"), color, 14);
    m_hintText->setText(cli ? QStringLiteral("Butuh mysqldump terinstall. Atur path di ⚙ jika binary tidak ditemukan.")
                            : QStringLiteral("Tanpa CLI — bekerja di semua platform termasuk release build."));
    m_hintText->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(color)));
    if (animate) {
        m_hintAnimation->stop();
        m_hintAnimation->start();
    } else {
        m_hintOpacity->setOpacity(1.0);
    }
}

QDialog *BackupMethodPicker::openPathDialog() {
    auto *dialog = new PathSettingsDialog(m_colors, *m_settings, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// ---- path dialog -----------------------------------------------------------------------

PathSettingsDialog::PathSettingsDialog(const AppTheme::ColorScheme &colors, BackupSettings &settings, QWidget *parent)
    : QDialog(parent), m_colors(colors), m_settings(settings) {
    setObjectName(QStringLiteral("pathSettingsDialog"));
    setWindowTitle(QStringLiteral("Pengaturan Path CLI Tool"));
    setModal(true);
    setFixedWidth(420);
    setStyleSheet(QStringLiteral("PathSettingsDialog { background: %1; }").arg(AppTheme::css(colors.surfaceContainerHigh)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(Kit::iconLabel(QStringLiteral("settings"), colors.primary, 20, this));
    auto *title = Kit::label(QStringLiteral("Pengaturan Path CLI Tool"), colors.mainText, Kit::pt(12), 700, this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto *info = new QFrame(this);
    info->setObjectName(QStringLiteral("infoBox"));
    info->setStyleSheet(QStringLiteral("#infoBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(colors.primary, 0.08)),
                                 AppTheme::css(AppTheme::withOpacity(colors.primary, 0.3))));
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(10, 8, 10, 8);
    infoRow->setSpacing(8);
    infoRow->addWidget(Kit::iconLabel(QStringLiteral("info_outline"), colors.primary, 16, info), 0, Qt::AlignTop);
    auto *infoText = Kit::label(QStringLiteral("Kosongkan untuk auto-detect (lebih direkomendasikan). Isi manual hanya "
                                               "jika binary tidak ditemukan otomatis."),
                                colors.mainText, Kit::pt(8.5), 400, info);
    infoText->setObjectName(QStringLiteral("infoText"));
    infoText->setWordWrap(true);
    infoRow->addWidget(infoText, 1);
    column->addWidget(info);
    // A fixed-width dialog does not ask wrapped labels for their height: give it to them.
    infoText->setMinimumHeight(infoText->heightForWidth(420 - 40 - 20 - 16 - 8));

    column->addWidget(Kit::label(QStringLiteral("mysqldump Path"), colors.secondaryText, Kit::pt(8.5), 600, this));
    m_mysqlDump =
        pathField(QStringLiteral("mysqlDumpField"), QStringLiteral("/opt/homebrew/bin/mysqldump"), settings.mysqlDumpPath());
    column->addWidget(m_mysqlDump);
    m_mysqlStatusRow = statusRow(m_mysqlStatus, QStringLiteral("mysqlDumpStatus"));
    column->addWidget(m_mysqlStatusRow);

    column->addWidget(Kit::label(QStringLiteral("pg_dump Path"), colors.secondaryText, Kit::pt(8.5), 600, this));
    m_pgDump = pathField(QStringLiteral("pgDumpField"), QStringLiteral("/opt/homebrew/bin/pg_dump"), settings.pgDumpPath());
    column->addWidget(m_pgDump);
    m_pgStatusRow = statusRow(m_pgStatus, QStringLiteral("pgDumpStatus"));
    column->addWidget(m_pgStatusRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Batal"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    m_save = new QPushButton(MaterialIcons::icon(QStringLiteral("save"), colors.onPrimary, 16), QStringLiteral("Simpan"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addSpacing(4);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &PathSettingsDialog::save);

    // Both lines appear together once both detections are done.
    // A dialog closed before detection (on a worker) is done drops the continuation.
    m_settings.detectMysqlDump().then(this, [this](const QString &mysqlDump) {
        m_settings.detectPgDump().then(this, [this, mysqlDump](const QString &pgDump) { showDetection(mysqlDump, pgDump); });
    });
}

QLineEdit *PathSettingsDialog::pathField(const QString &objectName, const QString &placeholder, const QString &value) {
    auto *field = new QLineEdit(value, this);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    field->setFont(AppTheme::monospaceFont(9.5));
    field->setMinimumHeight(46);
    return field;
}

QWidget *PathSettingsDialog::statusRow(QLabel *&value, const QString &objectName) {
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(0);
    auto *prefix = Kit::label(QStringLiteral("Auto-deteksi: "), m_colors.secondaryText, Kit::pt(8), 400, row);
    prefix->setObjectName(objectName + QStringLiteral("Prefix"));
    value = Kit::label(QString(), m_colors.secondaryText, Kit::pt(8), 500, row);
    value->setObjectName(objectName);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(prefix);
    layout->addWidget(value, 1);
    row->setVisible(false);
    return row;
}

void PathSettingsDialog::setStatus(QLabel *label, const QString &detected) {
    const bool found = !detected.isEmpty();
    label->setText(found ? QStringLiteral("✅ ") + detected : QStringLiteral("❌ Tidak ditemukan"));
    Kit::setTextColor(label, found ? m_colors.secondary : m_colors.error);
}

void PathSettingsDialog::showDetection(const QString &mysqlDump, const QString &pgDump) {
    setStatus(m_mysqlStatus, mysqlDump);
    setStatus(m_pgStatus, pgDump);
    m_mysqlStatusRow->setVisible(true);
    m_pgStatusRow->setVisible(true);
    m_detected = true;
    Q_EMIT detectionDone();
}

void PathSettingsDialog::save() {
    if (m_saving) return;
    m_saving = true;
    m_save->setEnabled(false);
    m_save->setIcon(progressIcon(m_colors.onPrimary));
    const QString mysqlDump = m_mysqlDump->text().trimmed();
    const QString pgDump = m_pgDump->text().trimmed();
    m_settings.setMysqlDumpPath(mysqlDump)
        .then(this, [this, pgDump] { return m_settings.setPgDumpPath(pgDump); })
        .unwrap()
        .then(this, [this] {
            Q_EMIT saved();
            accept();
        });
}

void BackupMethodPicker::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const QBoxLayout::Direction want = width() < 360 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_cards && m_cards->direction() != want) m_cards->setDirection(want);
}
