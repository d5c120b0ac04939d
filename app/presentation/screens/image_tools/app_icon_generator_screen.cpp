#include "presentation/screens/image_tools/app_icon_generator_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "platform/url_launcher.h"
#include "presentation/screens/image_tools/app_icon_sets.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_button.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "utils/image_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kIconViolet(QRgb(0x8B5CF6));

enum class IconSection { ios, android, splash, finish };

QPixmap iconRoundedThumb(const QImage &image, int side) {
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    if (image.isNull()) return out;
    const QImage cover = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 12, 12);
    p.setClipPath(clip);
    p.drawImage(QPoint(-(cover.width() - side) / 2, -(cover.height() - side) / 2), cover);
    return out;
}

} // namespace

struct AppIconGeneratorScreen::Run {
    QString out;
    IconSection section = IconSection::ios;
    int file = 0;
    int count = 0;
};

AppIconGeneratorScreen::AppIconGeneratorScreen(QWidget *parent) : QWidget(parent) {
    setObjectName("appIconGeneratorScreen");
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *title = Kit::label("App Icon & Splash Generator", c.onSurface, 17, QFont::DemiBold);
    title->setObjectName("appIconTitle");
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(0, 14, 0, 14);
    outer->addWidget(title);

    auto scroll = Kit::scrollPage(this, "appIconScroll");
    scroll.area->setWidgetResizable(true);
    outer->addWidget(scroll.area, 1);
    auto *column = new QVBoxLayout(scroll.page);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);

    m_card = new Kit::LayoutButton;
    m_card->setObjectName("appIconSourceCard");
    m_card->setFixedHeight(160);
    m_card->setCursor(Qt::PointingHandCursor);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(20, 20, 20, 20);
    connect(m_card, &QPushButton::clicked, this, &AppIconGeneratorScreen::pick);
    column->addWidget(m_card);

    column->addWidget(Kit::label(AppStrings::of("appicon_target"), c.onSurface, 15, QFont::DemiBold));
    auto addSwitch = [&](const QString &titleText, const QString &subtitle, bool *flag, const char *name) {
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(titleText, c.onSurface, 14, QFont::Medium));
        texts->addWidget(Kit::label(subtitle, c.onSurfaceVariant, 12));
        row->addLayout(texts, 1);
        auto *toggle = new ToggleSwitch(*flag);
        toggle->setObjectName(QString::fromLatin1(name));
        connect(toggle, &ToggleSwitch::clicked, this, [this, flag](bool on) {
            *flag = on;
            refresh();
        });
        row->addWidget(toggle);
        column->addLayout(row);
        return toggle;
    };
    m_iosSwitch = addSwitch(QStringLiteral("iOS — AppIcon.appiconset + Contents.json"), AppStrings::of("appicon_ios_sizes"),
                            &m_genIos, "appIconIos");
    m_androidSwitch = addSwitch(QStringLiteral("Android — mipmap densities"), QStringLiteral("mdpi…xxxhdpi + Play Store 512"),
                                &m_genAndroid, "appIconAndroid");
    m_splashSwitch = addSwitch(AppStrings::of("appicon_splash_title"), QStringLiteral("portrait, iOS, square"), &m_genSplash,
                               "appIconSplash");

    m_swatchRow = new QWidget;
    m_swatchRow->setObjectName("appIconSwatches");
    auto *swatches = new QHBoxLayout(m_swatchRow);
    swatches->setContentsMargins(0, 0, 0, 0);
    swatches->addWidget(Kit::label(AppStrings::of("appicon_splash_bg_color"), c.onSurface, 13));
    for (const QColor &colour : app_icons::splashSwatches()) {
        auto *swatch = new QPushButton;
        swatch->setObjectName("appIconSwatch");
        swatch->setFixedSize(26, 26);
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->setToolTip(colour.name());
        connect(swatch, &QPushButton::clicked, this, [this, colour] {
            m_splashBg = colour;
            refresh();
        });
        m_swatches << swatch;
        swatches->addWidget(swatch);
    }
    swatches->addStretch(1);
    column->addWidget(m_swatchRow);

    m_generateButton = Kit::filledButton(kIconViolet, "auto_awesome", AppStrings::of("appicon_generate_save"));
    m_generateButton->setObjectName("appIconGenerate");
    m_generateButton->setFixedHeight(46);
    connect(m_generateButton, &QPushButton::clicked, this, &AppIconGeneratorScreen::generate);
    column->addWidget(m_generateButton);

    m_logBox = new QLabel;
    m_logBox->setObjectName("appIconLog");
    m_logBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_logBox->setFont(AppTheme::monospaceFont(9));
    m_logBox->setWordWrap(true);
    column->addWidget(m_logBox);
    column->addStretch(1);

    m_shownDark = AppTheme::isDark();
    restyle();
    refresh();
}

void AppIconGeneratorScreen::restyle() {
    const auto &c = AppTheme::colors();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#appIconGeneratorScreen { background: %1; }").arg(AppTheme::css(c.pageBackground)));
    m_card->setStyleSheet(QStringLiteral("#appIconSourceCard { background: %1; border: 2px solid %2; border-radius: 16px; "
                                         "padding: 0; min-height: 0; }")
                              .arg(AppTheme::css(AppTheme::withOpacity(kIconViolet, 0.06)),
                                   AppTheme::css(AppTheme::withOpacity(kIconViolet, 0.45))));
    m_logBox->setStyleSheet(QStringLiteral("#appIconLog { background: %1; color: %2; border: 1px solid %3; "
                                           "border-radius: 10px; padding: 10px; }")
                                .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.onSurface),
                                     AppTheme::css(c.outlineVariant)));
    rebuildCard();
}

void AppIconGeneratorScreen::rebuildCard() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_cardLayout);
    if (m_sourceImage.isNull() && m_sourceBytes.isEmpty()) {
        m_cardLayout->addStretch(1);
        m_cardLayout->addWidget(Kit::iconLabel("add_photo_alternate", kIconViolet, 36), 0, Qt::AlignHCenter);
        m_cardLayout->addWidget(Kit::label(AppStrings::of("appicon_pick_source"), c.onSurface, 14, QFont::Medium), 0,
                                Qt::AlignHCenter);
        m_cardLayout->addWidget(Kit::label(AppStrings::of("appicon_tap_to_pick"), c.onSurfaceVariant, 12), 0,
                                Qt::AlignHCenter);
        m_cardLayout->addStretch(1);
        return;
    }
    auto *row = new QHBoxLayout;
    auto *thumb = new QLabel;
    thumb->setObjectName("appIconThumb");
    thumb->setFixedSize(120, 120);
    thumb->setPixmap(iconRoundedThumb(m_sourceImage, 120));
    row->addWidget(thumb);
    row->addSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->addStretch(1);
    auto *name = new ElidedLabel(m_sourceName);
    name->setObjectName("appIconSourceName");
    name->setFont(Kit::bodyFont(15, QFont::Bold));
    texts->addWidget(name);
    if (!m_sourceImage.isNull()) {
        auto *size = new QLabel(QStringLiteral("%1 × %2px").arg(m_sourceImage.width()).arg(m_sourceImage.height()));
        size->setObjectName("appIconSourceSize");
        size->setFont(AppTheme::monospaceFont(10));
        Kit::setTextColor(size, c.onSurfaceVariant);
        texts->addWidget(size);
    }
    texts->addWidget(Kit::label(AppStrings::of("appicon_tap_to_change"), kIconViolet, 12, QFont::Medium));
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_cardLayout->addLayout(row);
}

void AppIconGeneratorScreen::refresh() {
    const auto &c = AppTheme::colors();
    m_iosSwitch->setChecked(m_genIos);
    m_androidSwitch->setChecked(m_genAndroid);
    m_splashSwitch->setChecked(m_genSplash);
    m_swatchRow->setVisible(m_genSplash);
    const QList<QColor> &colours = app_icons::splashSwatches();
    for (int i = 0; i < m_swatches.size(); ++i) {
        const bool selected = colours.at(i) == m_splashBg;
        m_swatches[i]->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 13px; "
                                                    "padding: 0; min-height: 0; }")
                                         .arg(colours.at(i).name())
                                         .arg(selected ? 3 : 1)
                                         .arg(AppTheme::css(selected ? kIconViolet : c.outline)));
    }
    m_generateButton->setEnabled(!m_generating && !m_sourceImage.isNull());
    m_generateButton->setText(Kit::buttonText(AppStrings::of(m_generating ? "appicon_processing" : "appicon_generate_save")));
    Kit::setButtonIcon(m_generateButton, m_generating ? "hourglass_top" : "auto_awesome", Qt::white);
    m_logBox->setVisible(!m_log.isEmpty());
    m_logBox->setText(m_log.join(QLatin1Char('\n')));
}

void AppIconGeneratorScreen::logMsg(const QString &line) {
    m_log << line;
    refresh();
}

void AppIconGeneratorScreen::pick() {
    FilePicker::Options options;
    options.filter = QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif *.tif *.tiff)");
    FilePicker::openFile(this, AppStrings::of("appicon_pick_source_dialog"), options)
        .then(this, [this](const std::optional<QString> &path) {
            if (!path) return;
            QFile file(*path);
            if (!file.open(QIODevice::ReadOnly)) return;
            const QByteArray bytes = file.readAll();
            if (bytes.isEmpty()) return;
            const std::optional<QImage> image = ImageCodec::decode(bytes);
            if (!image) {
                logMsg(QStringLiteral("❌ ") + AppStrings::of("appicon_read_fail"));
                return;
            }
            m_sourceBytes = bytes;
            m_sourceImage = *image;
            m_sourceName = QFileInfo(*path).fileName();
            m_log.clear();
            rebuildCard();
            logMsg(app_icons::sourceCheckLine(image->size()));
        })
        .onFailed(this, [](const AppException &) {});
}

void AppIconGeneratorScreen::generate() {
    if (m_sourceImage.isNull()) {
        logMsg(AppStrings::of("appicon_pick_first"));
        return;
    }
    if (!m_genIos && !m_genAndroid && !m_genSplash) {
        logMsg(AppStrings::of("appicon_pick_target"));
        return;
    }
    if (m_generating) return;
    FilePicker::chooseFolder(this, AppStrings::of("appicon_pick_output_folder"))
        .then(this, [this](const std::optional<QString> &folder) {
            if (!folder || m_generating) return;
            m_generating = true;
            const QString separator(23, QChar(0x2501));
            m_log << separator << QStringLiteral("📂 Output: ") + *folder;
            refresh();
            auto run = std::make_shared<Run>();
            run->out = *folder;
            step(run);
        })
        .onFailed(this, [](const AppException &) {});
}

void AppIconGeneratorScreen::makeFolder(const QString &path) {
    if (!QDir().mkpath(path)) throw AppException(QStringLiteral("Cannot create the folder %1").arg(path));
}

void AppIconGeneratorScreen::writeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("%1: %2").arg(path, file.errorString()));
}

// One file per call; the next call comes on a later turn, so a closed page ends the run. A
// section reads its switch when it starts.
void AppIconGeneratorScreen::step(std::shared_ptr<Run> run) {
    const QDir out(run->out);
    auto next = [run](IconSection section) {
        run->section = section;
        run->file = 0;
    };
    auto write = [this, run](const QString &path, const QByteArray &bytes) {
        writeFile(path, bytes);
        ++run->count;
        ++run->file;
    };
    try {
        switch (run->section) {
        case IconSection::ios: {
            if (run->file == 0 && !m_genIos) {
                next(IconSection::android);
                return step(run);
            }
            const QString folder = out.filePath(QStringLiteral("AppIcon.appiconset"));
            const QList<app_icons::IosIcon> &icons = app_icons::iosIcons();
            if (run->file == 0) makeFolder(folder);
            if (run->file < icons.size()) {
                const app_icons::IosIcon &icon = icons.at(run->file);
                write(QDir(folder).filePath(icon.file), app_icons::resizePng(m_sourceImage, icon.side));
            } else {
                write(QDir(folder).filePath(QStringLiteral("Contents.json")), app_icons::iosContentsJson().toUtf8());
                m_log << QStringLiteral("🍎 iOS: 15 icon + Contents.json → AppIcon.appiconset/");
                next(IconSection::android);
            }
            break;
        }
        case IconSection::android: {
            if (run->file == 0 && !m_genAndroid) {
                next(IconSection::splash);
                return step(run);
            }
            const QList<app_icons::AndroidDensity> &densities = app_icons::androidDensities();
            const int density = run->file / 2;
            if (density < densities.size()) {
                const QString folder = out.filePath(QStringLiteral("android/") + densities.at(density).folder);
                const bool first = run->file % 2 == 0;
                if (first) makeFolder(folder);
                write(QDir(folder).filePath(first ? QStringLiteral("ic_launcher.png") : QStringLiteral("ic_launcher_round.png")),
                      app_icons::resizePng(m_sourceImage, densities.at(density).side));
            } else {
                write(out.filePath(QStringLiteral("android/playstore-icon-512.png")), app_icons::resizePng(m_sourceImage, 512));
                m_log << QStringLiteral("🤖 Android: ") + AppStrings::of("appicon_android_result");
                next(IconSection::splash);
            }
            break;
        }
        case IconSection::splash: {
            if (run->file == 0 && !m_genSplash) {
                next(IconSection::finish);
                return step(run);
            }
            const QString folder = out.filePath(QStringLiteral("splash"));
            if (run->file == 0) makeFolder(folder);
            const app_icons::Splash &splash = app_icons::splashes().at(run->file);
            write(QDir(folder).filePath(splash.file), app_icons::splashPng(m_sourceImage, splash.width, splash.height, m_splashBg));
            if (run->file == app_icons::splashes().size()) {
                m_log << QStringLiteral("🚀 Splash: ") + AppStrings::of("appicon_splash_result");
                next(IconSection::finish);
            }
            break;
        }
        case IconSection::finish: {
            m_log << QString(23, QChar(0x2501))
                  << QStringLiteral("✅ %1 %2 %3")
                         .arg(AppStrings::of("appicon_done"))
                         .arg(run->count)
                         .arg(AppStrings::of("appicon_files_written"));
            refresh();
            // An opener that cannot show the folder fails the run like any other step.
            if (!UrlLauncher::open(QUrl::fromLocalFile(run->out)))
                throw AppException(QStringLiteral("Cannot open the folder %1").arg(run->out));
            m_generating = false;
            refresh();
            return;
        }
        }
    } catch (const std::exception &e) {
        m_log << QStringLiteral("❌ Error: ") + displayMessage(e);
        m_generating = false;
        refresh();
        return;
    }
    refresh();
    QTimer::singleShot(0, this, [this, run] { step(run); });
}

void AppIconGeneratorScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) {
        m_shownDark = AppTheme::isDark();
        restyle();
        refresh();
    }
}
