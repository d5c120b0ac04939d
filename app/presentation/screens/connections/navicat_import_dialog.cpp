#include "presentation/screens/connections/navicat_import_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"
#include "domain/services/connections/navicat_import_service.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace {
const QColor kNavicatAccent = AccentColors::kIndigo;

QString typeIcon(const QString &type) {
    const QString t = type.toUpper();
    if (t == QLatin1String("POSTGRESQL")) return QStringLiteral("storage");
    if (t == QLatin1String("MONGODB")) return QStringLiteral("hub");
    if (t == QLatin1String("SQLITE")) return QStringLiteral("sd_card");
    if (t == QLatin1String("REDIS")) return QStringLiteral("memory");
    return QStringLiteral("table_chart");
}
QColor typeColor(const QString &type) {
    const QString t = type.toUpper();
    if (t == QLatin1String("POSTGRESQL")) return QColor::fromRgba(0xFF336791);
    if (t == QLatin1String("MONGODB")) return QColor::fromRgba(0xFF10B981);
    if (t == QLatin1String("SQLITE")) return QColor::fromRgba(0xFF64748B);
    if (t == QLatin1String("REDIS")) return QColor::fromRgba(0xFFEF4444);
    return QColor::fromRgba(0xFF3B82F6);
}

QWidget *guide(const QColor &color, const QString &icon, const QString &title, const QStringList &lines) {
    return ImportSheet::guideBox(QStringLiteral("navicatGuideBox"), color, icon, title, Kit::pt(10), lines);
}

// How to export, the passwords and the types read.
void addGuide(QVBoxLayout *col) {
    const auto &c = AppTheme::colors();
    col->addWidget(guide(QColor::fromRgba(0xFF3B82F6), QStringLiteral("info"), tr_("connlist_how_export"),
                         {tr_("connlist_export_step1"), tr_("connlist_export_step2"), tr_("connlist_export_step3"),
                          tr_("connlist_export_step4"), tr_("connlist_export_step5")}));
    col->addWidget(guide(QColor::fromRgba(0xFFF59E0B), QStringLiteral("security"), tr_("connlist_security_note"),
                         {tr_("connlist_security_note_body")}));
    col->addWidget(Kit::paragraph(tr_("connlist_supported_formats"), c.onSurface, 13, QFont::Bold));
    auto *formats = new QHBoxLayout;
    formats->setSpacing(8);
    for (const QString &f : {EngineNames::mysql, EngineNames::postgresql, EngineNames::mongodb}) {
        formats->addWidget(Kit::badge(f, c.onSurface, 12, QFont::Normal,
                                      {.background = Qt::transparent,
                                       .border = AppTheme::withOpacity(c.outlineVariant, 0.6),
                                       .radius = 8,
                                       .padY = 4,
                                       .padX = 10}));
    }
    formats->addStretch(1);
    col->addLayout(formats);
}

// The type in its colour, the address and the SSH mark, as one rich-text line.
void addDetail(QVBoxLayout *texts, const ImportRow &row, const ImportSheet::RowPaint &paint) {
    const auto &c = AppTheme::colors();
    const auto &d = row.draftAs<NavicatConnectionDraft>();
    auto *sub = new QLabel;
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    sub->setObjectName(QStringLiteral("draftSubtitle"));
    sub->setTextFormat(Qt::RichText);
    QString line =
        QStringLiteral("<span style='color:%1'>%2</span> · %3:%4")
            .arg(AppTheme::css(paint.color), d.typeLabel().toHtmlEscaped(), d.host.toHtmlEscaped(), QString::number(d.port));
    if (d.useSsh) line += QStringLiteral(" &nbsp;🔑 SSH");
    sub->setText(line);
    sub->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px; background: transparent;").arg(AppTheme::css(c.onSurfaceVariant)));
    texts->addWidget(sub);
}

QPushButton *retryButton(const QString &text) {
    auto *retry = new QPushButton(MaterialIcons::icon(QStringLiteral("folder_open"), kNavicatAccent, 16), Kit::buttonText(text));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px; padding: 6px 14px; color: %1; "
                                        "background: transparent; }")
                             .arg(AppTheme::css(kNavicatAccent)));
    return retry;
}

ImportRow rowOf(const NavicatConnectionDraft &d) {
    const QString address = d.host + QLatin1Char(':') + QString::number(d.port);
    return {
        .kind = d.type, .label = d.name, .detail = address, .group = d.group, .importable = d.supported, .selected = d.selected};
}
} // namespace

ImportSheet::Spec NavicatImportDialog::specFor(NavicatImportDialog *self) {
    Spec spec;
    spec.names = QStringLiteral("navicat");
    spec.texts = {.title = tr_("connlist_import_navicat"), .subtitle = tr_("connlist_import_navicat_sub"),
                  .selectAll = tr_("connlist_select_all"), .deselectAll = tr_("connlist_cancel_all"),
                  .all = tr_("connlist_all"), .cancel = tr_("connlist_cancel"), .pick = tr_("connlist_pick_ncx"),
                  .retry = tr_("connlist_try_again"), .nothingFound = tr_("connlist_import_no_conn"),
                  .done = tr_("connlist_done"), .doneNote = tr_("connlist_import_pw_empty"),
                  .noGroup = tr_("connlist_no_group_paren"), .skip = QStringLiteral("Skip")};
    spec.texts.count = [](int selected, int total) {
        return QString::number(selected) + QLatin1Char(' ') + tr_("connlist_selected_of") + QLatin1Char(' ') +
               QString::number(total);
    };
    spec.texts.importButton = [](int selected) {
        return tr_("connlist_import") + QLatin1Char(' ') + QString::number(selected) + QLatin1Char(' ') +
               tr_("connlist_connections_cap");
    };
    spec.texts.result = [](int saved) { return trCount_(saved, "connlist_import_success"); };
    spec.look = {.size = QSize(600, 700),
                 .accent = kNavicatAccent,
                 .headerTint = 0.15,
                 .doneTint = 0.1,
                 .chipHeight = 30,
                 .rowMinHeight = 42, // 58 pixels with the padding and the border
                 .rowMaxHeight = 42,
                 .selectedBorder = 1,
                 .selectedBorderOpacity = 0.4,
                 .mutedOpacity = 1,
                 .rowTextSpacing = 1,
                 .titleFont =
                     [](bool importable) {
                         QFont f = AppTheme::font(AppTheme::TextRole::bodyMedium);
                         f.setBold(importable);
                         return f;
                     },
                 .boxedSkip = true,
                 .ungroupedLast = false,
                 .busyInMainButton = false,
                 .mainButtonHeight = 36,
                 .retryButton = retryButton};
    spec.kind = [](const QString &type) {
        NavicatConnectionDraft d;
        d.type = type;
        return Kind{type, d.typeLabel(), typeIcon(type), typeColor(type)};
    };
    spec.intro = addGuide;
    spec.detail = addDetail;
    spec.pick = [self] {
        return FilePicker::openFile(self, QString())
            .then(&NavicatImportService::parseChosenFile)
            .unwrap()
            .then([](const std::optional<QList<NavicatConnectionDraft>> &drafts) { return rowsOf(drafts, rowOf); });
    };
    // Each chosen connection is added at once; the store writes them behind.
    spec.import = [](const QList<ImportRow> &rows) -> std::optional<QFuture<ImportOutcome>> {
        auto &store = stores<ConnectionProvider>();
        return importRows(&store, rows, [&store](const ImportRow &row) {
            (void)store.addProfile(NavicatImportService::toProfile(row.draftAs<NavicatConnectionDraft>()));
            return async::ready();
        });
    };
    return spec;
}

NavicatImportDialog::NavicatImportDialog(QWidget *host) : ImportSheet(host, specFor(this)) {
    setObjectName(QStringLiteral("navicatImportDialog"));
}
