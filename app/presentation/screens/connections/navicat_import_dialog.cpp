#include "presentation/screens/connections/navicat_import_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/widgets/panel_parts.h"
#include "presentation/screens/connections/pinned_size.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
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

using PanelParts::discard;

QWidget *tintedBox(const QColor &color, const QString &icon, const QString &title, const QStringList &lines) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("tintBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#tintBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(AppTheme::css(AppTheme::withOpacity(color, 0.08)), AppTheme::css(AppTheme::withOpacity(color, 0.3))));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    auto *h = new QHBoxLayout;
    h->addWidget(Kit::iconLabel(icon, color, 18));
    h->addWidget(Kit::paragraph(title, color, Kit::pt(10), QFont::Bold), 1);
    col->addLayout(h);
    for (const auto &l : lines) col->addWidget(Kit::paragraph(l, c.onSurface, 12));
    return box;
}
} // namespace

NavicatImportDialog::NavicatImportDialog(QWidget *host) : OverlayPanel(host, Placement::centred, QSize(600, 700), 0.5, 24) {
    setObjectName(QStringLiteral("navicatImportDialog"));
    m_headerBox = new QWidget;
    m_chips = new QWidget;
    m_body = new QWidget;
    m_footer = new QWidget;
    new QVBoxLayout(m_headerBox);
    new QHBoxLayout(m_chips);
    new QVBoxLayout(m_body);
    new QHBoxLayout(m_footer);
    for (QWidget *w : {m_headerBox, m_chips, m_body, m_footer}) w->layout()->setContentsMargins(0, 0, 0, 0);
    bodyLayout()->addWidget(m_headerBox);
    // The chips keep their width and the row scrolls sideways when they do not fit.
    m_chipScroll = new QScrollArea;
    m_chipScroll->setObjectName(QStringLiteral("navicatChipScroll"));
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chipScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_chipScroll->viewport()->setAutoFillBackground(false);
    m_chips->setAutoFillBackground(false);
    m_chipScroll->setWidget(m_chips);
    bodyLayout()->addWidget(m_chipScroll);
    bodyLayout()->addWidget(m_body, 1);
    bodyLayout()->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(AppTheme::colors().outlineVariant, 0.5)));
    bodyLayout()->addWidget(m_footer);
    rebuild();
    open();
}

int NavicatImportDialog::selectedCount() const {
    if (!m_drafts) return 0;
    return int(std::count_if(m_drafts->begin(), m_drafts->end(), [](const auto &d) { return d.selected && d.supported; }));
}

QList<NavicatConnectionDraft> NavicatImportDialog::filtered() const {
    QList<NavicatConnectionDraft> out;
    if (!m_drafts) return out;
    for (const auto &d : *m_drafts)
        if (m_typeFilter == QLatin1String("ALL") || d.type == m_typeFilter) out << d;
    return out;
}

QList<QPair<QString, int>> NavicatImportDialog::typeCounts() const {
    QList<QPair<QString, int>> out;
    if (!m_drafts) return out;
    for (const auto &d : *m_drafts) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &p) { return p.first == d.type; });
        if (it == out.end())
            out << qMakePair(d.type, 1);
        else
            ++it->second;
    }
    return out;
}

void NavicatImportDialog::rebuild() {
    buildHeader();
    buildChips();
    buildBody();
    buildFooter();
}

void NavicatImportDialog::buildHeader() {
    const auto &c = AppTheme::colors();
    discard(m_headerBox->layout());
    auto *band = new QWidget;
    band->setObjectName(QStringLiteral("navicatHeader"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(
        QStringLiteral("#navicatHeader { background: %1; border-bottom: 1px solid %2; border-top-left-radius: 24px; "
                       "border-top-right-radius: 24px; }")
            .arg(AppTheme::css(AppTheme::withOpacity(kNavicatAccent, 0.08)),
                 AppTheme::css(AppTheme::withOpacity(kNavicatAccent, 0.2))));
    auto *h = new QHBoxLayout(band);
    h->setContentsMargins(18, 14, 10, 14);
    h->setSpacing(12);
    auto *tile = Kit::iconLabel(QStringLiteral("upload_file"), kNavicatAccent, 22);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(AppTheme::css(AppTheme::withOpacity(kNavicatAccent, 0.15))));
    h->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Kit::paragraph(tr_("connlist_import_navicat"), c.onSurface, 16, QFont::Bold));
    titles->addWidget(Kit::paragraph(tr_("connlist_import_navicat_sub"), c.onSurfaceVariant, 11));
    h->addLayout(titles, 1);
    if (m_drafts && !m_done) {
        for (auto [key, name, slot] :
             {std::tuple{"connlist_select_all", "navicatSelectAll", &NavicatImportDialog::selectAll},
              std::tuple{"connlist_cancel_all", "navicatDeselectAll", &NavicatImportDialog::deselectAll}}) {
            auto *b = new QPushButton(Kit::buttonText(tr_(key)));
            b->setObjectName(QLatin1String(name));
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: 11px; "
                                            "font-weight: bold; padding: 4px 6px; }")
                                 .arg(AppTheme::css(kNavicatAccent)));
            connect(b, &QPushButton::clicked, this, slot);
            h->addWidget(b);
        }
    }
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("navicatClose"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 20));
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    h->addWidget(close);
    m_headerBox->layout()->addWidget(band);
}

void NavicatImportDialog::buildChips() {
    const auto &c = AppTheme::colors();
    discard(m_chips->layout());
    const auto counts = typeCounts();
    const bool show = m_drafts && !m_done && counts.size() > 1;
    m_chipScroll->setVisible(show);
    if (!show) return;
    auto *row = static_cast<QHBoxLayout *>(m_chips->layout());
    row->setContentsMargins(16, 10, 16, 4);
    row->setSpacing(8);
    QList<QPair<QString, QString>> chips;
    chips << qMakePair(QStringLiteral("ALL"),
                       tr_("connlist_all") + QStringLiteral(" (") + QString::number(m_drafts->size()) + QLatin1Char(')'));
    for (const auto &[type, n] : counts)
        chips << qMakePair(type, type + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')'));
    for (const auto &[key, label] : chips) {
        const bool on = m_typeFilter == key;
        auto *b = new QPushButton(Kit::buttonText(label));
        b->setObjectName(QStringLiteral("typeChip"));
        b->setProperty("key", key);
        b->setProperty("selected", on);
        b->setCursor(Qt::PointingHandCursor);
        PinnedSize::pinHeight(b, 30);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 15px; "
                                        "padding: 0 12px; font-size: 12px; %4 }")
                             .arg(AppTheme::css(on ? kNavicatAccent : c.surfaceContainerLow),
                                  AppTheme::css(on ? QColor(Qt::white) : c.onSurface),
                                  AppTheme::css(on ? kNavicatAccent : AppTheme::withOpacity(c.outlineVariant, 0.4)),
                                  on ? QStringLiteral("font-weight: bold;") : QString()));
        connect(b, &QPushButton::clicked, this, [this, key = key] { setTypeFilter(key); });
        row->addWidget(b);
    }
    row->addStretch(1);
    // Room for the row (margins and 30-pixel chips) and the sideways scroll bar under it.
    const int bar = m_chipScroll->horizontalScrollBar()->sizeHint().height();
    m_chipScroll->setFixedHeight(10 + 30 + 4 + bar);
}

void NavicatImportDialog::buildBody() {
    const auto &c = AppTheme::colors();
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    discard(layout);
    // Panels take the full width (their texts wrap and centre themselves).
    auto centred = [&](QWidget *w) {
        auto *holder = new QWidget;
        auto *v = new QVBoxLayout(holder);
        v->setContentsMargins(32, 24, 32, 24);
        v->addStretch(1);
        v->addWidget(w);
        v->addStretch(1);
        layout->addWidget(holder, 1);
    };
    if (m_done) {
        auto *panel = new QWidget;
        panel->setObjectName(QStringLiteral("navicatDone"));
        auto *v = new QVBoxLayout(panel);
        v->setSpacing(10);
        auto *icon = Kit::iconLabel(QStringLiteral("check_circle"), QColor::fromRgba(0xFF10B981), 48);
        icon->setFixedSize(80, 80);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 40px;")
                                .arg(AppTheme::css(AppTheme::withOpacity(QColor::fromRgba(0xFF10B981), 0.1))));
        v->addWidget(icon, 0, Qt::AlignHCenter);
        auto *line = Kit::paragraph(QString::number(m_importedCount) + QLatin1Char(' ') + tr_("connlist_import_success"),
                                    c.onSurface, 15, QFont::Bold);
        line->setObjectName(QStringLiteral("navicatResult"));
        line->setAlignment(Qt::AlignCenter);
        v->addWidget(line);
        auto *pw = Kit::paragraph(tr_("connlist_import_pw_empty"), c.onSurfaceVariant, 12);
        pw->setAlignment(Qt::AlignCenter);
        v->addWidget(pw);
        centred(panel);
        return;
    }
    if (m_loading) {
        auto *spinner = new QWidget;
        auto *sv = new QHBoxLayout(spinner);
        sv->addStretch(1);
        sv->addWidget(new BusySpinner(32, kNavicatAccent));
        sv->addStretch(1);
        centred(spinner);
        return;
    }
    if (!m_message.isEmpty()) {
        auto *panel = new QWidget;
        auto *v = new QVBoxLayout(panel);
        v->setSpacing(12);
        v->addWidget(Kit::iconLabel(QStringLiteral("error"), c.error, 40), 0, Qt::AlignHCenter);
        auto *m = Kit::paragraph(m_message, c.error, 13);
        m->setObjectName(QStringLiteral("navicatMessage"));
        m->setAlignment(Qt::AlignCenter);
        m->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(m);
        auto *retry = new QPushButton(MaterialIcons::icon(QStringLiteral("folder_open"), kNavicatAccent, 16),
                                      Kit::buttonText(tr_("connlist_try_again")));
        retry->setObjectName(QStringLiteral("navicatRetry"));
        retry->setCursor(Qt::PointingHandCursor);
        retry->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px; padding: 6px 14px; color: %1; "
                           "background: transparent; }")
                .arg(AppTheme::css(kNavicatAccent)));
        connect(retry, &QPushButton::clicked, this, &NavicatImportDialog::pickFile);
        v->addWidget(retry, 0, Qt::AlignHCenter);
        centred(panel);
        return;
    }
    QVBoxLayout *col = nullptr;
    QScrollArea *scroll = PanelParts::scrollColumn(QStringLiteral("navicatList"), &col, QMargins(16, 12, 16, 12), 10);
    if (!m_drafts) {
        col->addWidget(tintedBox(QColor::fromRgba(0xFF3B82F6), QStringLiteral("info"), tr_("connlist_how_export"),
                                 {tr_("connlist_export_step1"), tr_("connlist_export_step2"), tr_("connlist_export_step3"),
                                  tr_("connlist_export_step4"), tr_("connlist_export_step5")}));
        col->addWidget(tintedBox(QColor::fromRgba(0xFFF59E0B), QStringLiteral("security"), tr_("connlist_security_note"),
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
    } else {
        // Grouped by folder, folder names by character codes; file order within a folder.
        QMap<QString, QList<int>> groups;
        for (int i = 0; i < m_drafts->size(); ++i) {
            const auto &d = m_drafts->at(i);
            if (m_typeFilter != QLatin1String("ALL") && d.type != m_typeFilter) continue;
            groups[d.group.value_or(tr_("connlist_no_group_paren"))] << i;
        }
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            auto *gh = new QHBoxLayout;
            gh->setSpacing(6);
            gh->addWidget(Kit::iconLabel(QStringLiteral("folder"), c.onSurfaceVariant, 14));
            auto *name = Kit::paragraph(it.key(), c.onSurfaceVariant, 11, QFont::Bold);
            name->setObjectName(QStringLiteral("navicatGroupName"));
            name->setWordWrap(false);
            gh->addWidget(name);
            gh->addWidget(Kit::paragraph(QStringLiteral("(") + QString::number(it.value().size()) + QLatin1Char(')'),
                                         c.onSurfaceVariant, 11));
            gh->addStretch(1);
            col->addLayout(gh);
            for (int i : it.value()) {
                const auto &d = m_drafts->at(i);
                const QColor color = typeColor(d.type);
                auto *tile = new QPushButton;
                tile->setObjectName(QStringLiteral("draftTile"));
                tile->setProperty("draftIndex", i);
                tile->setCursor(d.supported ? Qt::PointingHandCursor : Qt::ArrowCursor);
                PinnedSize::pinHeight(tile, 58);
                tile->setStyleSheet(
                    QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; }")
                        .arg(AppTheme::css(d.supported ? c.surfaceContainerLow
                                                       : AppTheme::withOpacity(c.surfaceContainerLow, 0.5)),
                             AppTheme::css(d.supported && d.selected ? AppTheme::withOpacity(color, 0.4)
                                                                     : AppTheme::withOpacity(c.outlineVariant, 0.2))));
                auto *h = new QHBoxLayout(tile);
                h->setContentsMargins(10, 6, 10, 6);
                h->setSpacing(10);
                auto *lead = Kit::iconLabel(typeIcon(d.type), d.supported ? color : c.onSurfaceVariant, 18);
                lead->setFixedSize(32, 32);
                lead->setAlignment(Qt::AlignCenter);
                lead->setStyleSheet(
                    QStringLiteral("background: %1; border-radius: 8px;")
                        .arg(AppTheme::css(d.supported ? AppTheme::withOpacity(color, 0.12) : c.surfaceContainerHighest)));
                h->addWidget(lead);
                auto *texts = new QVBoxLayout;
                texts->setSpacing(1);
                auto *title = new QLabel;
                title->setAttribute(Qt::WA_TransparentForMouseEvents);
                QFont tf = AppTheme::font(AppTheme::TextRole::bodyMedium);
                tf.setBold(d.supported);
                tf.setStrikeOut(!d.supported);
                title->setFont(tf);
                title->setText(QFontMetrics(tf).elidedText(d.name, Qt::ElideRight, 360));
                Kit::setTextColor(title, d.supported ? c.onSurface : c.onSurfaceVariant);
                texts->addWidget(title);
                auto *sub = new QLabel;
                sub->setAttribute(Qt::WA_TransparentForMouseEvents);
                sub->setObjectName(QStringLiteral("draftSubtitle"));
                sub->setTextFormat(Qt::RichText);
                QString line = QStringLiteral("<span style='color:%1'>%2</span> · %3:%4")
                                   .arg(AppTheme::css(d.supported ? color : c.onSurfaceVariant), d.typeLabel().toHtmlEscaped(),
                                        d.host.toHtmlEscaped(), QString::number(d.port));
                if (d.useSsh) line += QStringLiteral(" &nbsp;🔑 SSH");
                sub->setText(line);
                sub->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; background: transparent;")
                                       .arg(AppTheme::css(c.onSurfaceVariant)));
                texts->addWidget(sub);
                h->addLayout(texts, 1);
                if (d.supported) {
                    auto *check = new QCheckBox;
                    check->setObjectName(QStringLiteral("draftCheck"));
                    check->setChecked(d.selected);
                    connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
                        if (!m_drafts || i >= m_drafts->size()) return;
                        (*m_drafts)[i].selected = on;
                        QMetaObject::invokeMethod(this, &NavicatImportDialog::rebuild, Qt::QueuedConnection);
                    });
                    h->addWidget(check);
                    connect(tile, &QPushButton::clicked, this, [this, i] { toggleDraft(i); });
                } else {
                    auto *skip = Kit::badge(QStringLiteral("Skip"), c.onSurfaceVariant, 10, QFont::Bold,
                                            {.background = c.surfaceContainerHighest, .radius = 6, .padY = 2, .padX = 8});
                    skip->setObjectName(QStringLiteral("skipBadge"));
                    h->addWidget(skip);
                }
                col->addWidget(tile);
            }
        }
    }
    col->addStretch(1);
    layout->addWidget(scroll, 1);
}

void NavicatImportDialog::buildFooter() {
    const auto &c = AppTheme::colors();
    auto *row = static_cast<QHBoxLayout *>(m_footer->layout());
    discard(row);
    row->setContentsMargins(16, 10, 16, 14);
    row->setSpacing(10);
    if (m_drafts && !m_done) {
        auto *count = Kit::paragraph(QString::number(selectedCount()) + QLatin1Char(' ') + tr_("connlist_selected_of") +
                                         QLatin1Char(' ') + QString::number(m_drafts->size()),
                                     c.onSurfaceVariant, 12);
        count->setObjectName(QStringLiteral("navicatCount"));
        count->setWordWrap(false);
        row->addWidget(count);
    }
    row->addStretch(1);
    if (!m_done) {
        auto *cancel = new QPushButton(Kit::buttonText(tr_("connlist_cancel")));
        cancel->setObjectName(QStringLiteral("navicatCancel"));
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setStyleSheet(
            QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 8px 12px; }")
                .arg(AppTheme::css(c.onSurfaceVariant)));
        connect(cancel, &QPushButton::clicked, this, &QWidget::close);
        row->addWidget(cancel);
    }
    m_main = new QPushButton;
    m_main->setObjectName(QStringLiteral("navicatMain"));
    m_main->setCursor(Qt::PointingHandCursor);
    m_main->setMinimumHeight(40);
    QString icon;
    if (m_done) {
        icon = QStringLiteral("check");
        m_main->setText(Kit::buttonText(tr_("connlist_done")));
        connect(m_main, &QPushButton::clicked, this, &QWidget::close);
    } else if (!m_drafts) {
        icon = QStringLiteral("folder_open");
        m_main->setText(Kit::buttonText(tr_("connlist_pick_ncx")));
        m_main->setEnabled(!m_loading);
        connect(m_main, &QPushButton::clicked, this, &NavicatImportDialog::pickFile);
    } else {
        icon = QStringLiteral("download");
        m_main->setText(Kit::buttonText(tr_("connlist_import")) + QLatin1Char(' ') + QString::number(selectedCount()) +
                        QLatin1Char(' ') + tr_("connlist_connections_cap"));
        m_main->setEnabled(!m_loading && selectedCount() > 0);
        connect(m_main, &QPushButton::clicked, this, &NavicatImportDialog::doImport);
    }
    m_main->setIcon(MaterialIcons::icon(icon, Qt::white, 18));
    m_main->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 20px; padding: 8px 18px; "
                       "font-weight: bold; } QPushButton:disabled { background: %2; }")
            .arg(AppTheme::css(kNavicatAccent), AppTheme::css(AppTheme::withOpacity(kNavicatAccent, 0.35))));
    row->addWidget(m_main);
}

void NavicatImportDialog::selectAll() {
    if (!m_drafts) return;
    for (auto &d : *m_drafts)
        if (d.supported) d.selected = true;
    rebuild();
}

void NavicatImportDialog::deselectAll() {
    if (!m_drafts) return;
    for (auto &d : *m_drafts) d.selected = false;
    rebuild();
}

void NavicatImportDialog::setTypeFilter(const QString &key) {
    m_typeFilter = key;
    QMetaObject::invokeMethod(this, &NavicatImportDialog::rebuild, Qt::QueuedConnection);
}

void NavicatImportDialog::toggleDraft(int index) {
    if (!m_drafts || index < 0 || index >= m_drafts->size() || !(*m_drafts)[index].supported) return;
    (*m_drafts)[index].selected = !(*m_drafts)[index].selected;
    QMetaObject::invokeMethod(this, &NavicatImportDialog::rebuild, Qt::QueuedConnection);
}

void NavicatImportDialog::pickFile() {
    if (m_loading) return;
    m_loading = true;
    m_message.clear();
    rebuild();
    FilePicker::openFile(this, QString())
        .then(&NavicatImportService::parseChosenFile)
        .unwrap()
        .then(this,
              [this](const std::optional<QList<NavicatConnectionDraft>> &drafts) {
                  m_loading = false;
                  if (drafts && drafts->isEmpty())
                      m_message = tr_("connlist_import_no_conn");
                  else if (drafts)
                      m_drafts = *drafts;
                  rebuild();
              })
        .onFailed(this,
                  [this](const AppException &e) {
                      m_loading = false;
                      m_message = displayMessage(e);
                      rebuild();
                  })
        .onFailed(this, [this](const std::exception &e) {
            // Any other failure must not leave the dialog spinning.
            m_loading = false;
            m_message = displayMessage(e);
            rebuild();
        });
}

void NavicatImportDialog::doImport() {
    if (!m_drafts || m_loading) return;
    m_loading = true;
    auto &store = stores<ConnectionProvider>();
    int count = 0;
    for (const auto &d : *m_drafts) {
        if (!d.selected || !d.supported) continue;
        (void)store.addProfile(NavicatImportService::toProfile(d));
        ++count;
    }
    m_loading = false;
    m_done = true;
    m_importedCount = count;
    rebuild();
}
