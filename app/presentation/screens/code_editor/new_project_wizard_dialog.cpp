#include "presentation/screens/code_editor/new_project_wizard_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/db/project_db_service.h"
#include "platform/preferences.h"
#include "presentation/screens/code_editor/new_project_db_section.h"
#include "presentation/screens/code_editor/new_project_look.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/kit/layout_clear.h"

using namespace NewProject;
using namespace NewProjectLook;

namespace {

QString wizText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

const QString kLastParentKey = QStringLiteral("last_project_parent_path");
constexpr QRgb kSavedViolet = 0xFFA78BFA;
constexpr QRgb kErrorRed = 0xFFEF4444;
constexpr QRgb kLatestGreen = 0xFF10B981;
constexpr QRgb kPreviewDark = 0xFF0D1117;
int g_fadeMs = 200;

QVBoxLayout *column(QWidget *w, int spacing) {
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    return col;
}

// A flat button whose look is its own layout's content.
QPushButton *layoutButton(QWidget *parent) {
    auto *b = new QPushButton(parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    return b;
}

void fitToLayout(QPushButton *b) {
    b->layout()->activate();
    b->setMinimumSize(b->layout()->sizeHint());
    for (QLabel *l : b->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString rowSheet(const QString &name, const QColor &accent, bool chosen) {
    const auto &c = AppTheme::colors();
    return chosen ? QStringLiteral("#%1 { background: %2; border: 2px solid %3; border-radius: 10px; }")
                        .arg(name, AppTheme::css(AppTheme::withOpacity(accent, 0.12)), AppTheme::css(accent))
                  : QStringLiteral("#%1 { background: transparent; border: 1px solid %2; border-radius: 10px; }"
                                   "#%1:hover { background: %3; }")
                        .arg(name, AppTheme::css(c.outlineVariant), AppTheme::css(AppTheme::withOpacity(accent, 0.06)));
}

} // namespace

void NewProjectWizardDialog::setFadeMsForTesting(int ms) { g_fadeMs = ms; }

NewProjectWizardDialog::NewProjectWizardDialog(QWidget *host, Places places)
    : OverlayPanel(host, Placement::centred, QSize(580, 680), 0.5, 20), m_places(std::move(places)),
      m_framework(&frameworks().first()) {
    setObjectName(QStringLiteral("npWizard"));
    m_option = m_framework->options.value(0);
    build();
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_nameError.reset();
        m_db->projectNameChanged(text);
        rebuild();
    });
    connect(m_custom, &QLineEdit::textChanged, this, [this] { rebuild(); });
    const auto folderChanged = [this] {
        if (m_folderError && !m_folder->text().isEmpty()) {
            m_folderError.reset();
            rebuild();
        }
    };
    connect(m_folder, &QLineEdit::textChanged, this, folderChanged);
    connect(m_folder, &QLineEdit::cursorPositionChanged, this, folderChanged);
    connect(m_db, &NewProjectDbSection::changed, this, [this] { rebuild(); });
    m_name->setText(m_framework->defaultName);
    m_db->setFramework(*m_framework);
    loadCustomBoilerplates();
    loadDefaultPath();
    rebuildChoices();
    rebuild();
}

QFuture<std::optional<WizardResult>> NewProjectWizardDialog::ask(QWidget *host, const Places &places) {
    auto promise = async::startedPromise<std::optional<WizardResult>>();
    auto answered = std::make_shared<bool>(false);
    auto *dialog = new NewProjectWizardDialog(host, places);
    connect(dialog, &NewProjectWizardDialog::confirmed, dialog, [promise, answered](const WizardResult &r) {
        if (*answered) return;
        *answered = true;
        promise->addResult(std::optional<WizardResult>(r));
        promise->finish();
    });
    connect(dialog, &ModalOverlay::closed, dialog, [promise, answered] {
        if (*answered) return;
        *answered = true;
        promise->addResult(std::optional<WizardResult>());
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

void NewProjectWizardDialog::build() {
    const auto &c = AppTheme::colors();
    QVBoxLayout *outer = bodyLayout();
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(body());
    auto *head = new QHBoxLayout(header);
    head->setContentsMargins(20, 16, 12, 14);
    head->setSpacing(12);
    m_headerIcon = Kit::iconTile(m_framework->icon, m_framework->accent(), 20, 38, 10, header);
    head->addWidget(m_headerIcon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Kit::label(wizText("ce_new_project"), c.onSurface, 16, QFont::Bold, header));
    m_headerCommand = new ElidedLabel(QString(), header);
    m_headerCommand->setObjectName(QStringLiteral("npHeaderCommand"));
    m_headerCommand->setFont(AppTheme::monospaceFont(8.5));
    Kit::setTextColor(m_headerCommand, c.secondaryText);
    titles->addWidget(m_headerCommand);
    head->addLayout(titles, 1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.secondaryText, QString(), 20, header);
    close->setObjectName(QStringLiteral("npClose"));
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    head->addWidget(close, 0, Qt::AlignTop);
    outer->addWidget(header);
    outer->addWidget(Kit::divider(body()));

    const auto [scroll, form] = Kit::scrollPage(body(), QStringLiteral("npScroll"), Qt::Vertical, QStringLiteral("npForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(10);

    // Templates.
    col->addWidget(sectionLabel(wizText("ce_choose_framework"), form));
    auto *cards = new QWidget(form);
    auto *flow = new FlowLayout(cards, 8);
    for (const Framework &f : frameworks()) {
        auto *card = layoutButton(cards);
        card->setObjectName(QStringLiteral("npCard_") + f.id);
        auto *h = new QHBoxLayout(card);
        h->setContentsMargins(10, 7, 12, 7);
        h->setSpacing(6);
        h->addWidget(Kit::iconLabel(f.icon, f.accent(), 16, card));
        h->addWidget(Kit::label(f.name, c.onSurface, 12, QFont::DemiBold, card));
        fitToLayout(card);
        connect(card, &QPushButton::clicked, this, [this, f = &f] { selectFramework(*f); });
        flow->addWidget(card);
        m_cards << card;
    }
    col->addWidget(cards);
    col->addSpacing(6);

    // Name.
    col->addWidget(sectionLabel(wizText("ce_project_name"), form));
    m_name = field(QString(), QStringLiteral("folder"), form);
    m_name->setObjectName(QStringLiteral("npName"));
    col->addWidget(m_name);
    m_nameErrorLine = errorLine(QStringLiteral("npNameError"), form, &m_nameErrorText);
    col->addWidget(m_nameErrorLine);
    col->addSpacing(6);

    // Parent folder.
    col->addWidget(sectionLabel(wizText("ce_parent_folder"), form));
    auto *folderRow = new QWidget(form);
    auto *fr = new QHBoxLayout(folderRow);
    fr->setContentsMargins(0, 0, 0, 0);
    fr->setSpacing(8);
#if defined(Q_OS_MACOS)
    const QString sitesExample = QStringLiteral("/Users/user/Sites");
#else
    const QString sitesExample = QStringLiteral("~/Sites");
#endif
    m_folder = field(sitesExample + QStringLiteral(" (") + wizText("ce_loading") + QLatin1Char(')'), QStringLiteral("folder_open"),
                     folderRow);
    m_folder->setObjectName(QStringLiteral("npFolder"));
    fr->addWidget(m_folder, 1);
    m_browse = Kit::outlinedButton(c.secondaryText, QStringLiteral("folder"), wizText("ce_browse"), folderRow);
    m_browse->setObjectName(QStringLiteral("npBrowse"));
    connect(m_browse, &QPushButton::clicked, this, [this] { (void)pickParentFolder(); });
    fr->addWidget(m_browse);
    m_browseSpinner = new BusySpinner(14, c.secondaryText, folderRow);
    m_browseSpinner->setFixedSize(16, 16);
    fr->addWidget(m_browseSpinner);
    col->addWidget(folderRow);
    m_folderErrorLine = errorLine(QStringLiteral("npFolderError"), form, &m_folderErrorText);
    col->addWidget(m_folderErrorLine);

    // Custom command.
    m_customBox = new QWidget(form);
    auto *cc = column(m_customBox, 8);
    cc->addSpacing(6);
    cc->addWidget(sectionLabel(wizText("ce_custom_command"), m_customBox));
    m_custom = field(QStringLiteral("cargo new, rails new, mix new..."), QStringLiteral("terminal"), m_customBox);
    m_custom->setObjectName(QStringLiteral("npCustomCommand"));
    cc->addWidget(m_custom);
    col->addWidget(m_customBox);

    // Versions and options.
    m_versionBox = new QWidget(form);
    auto *vc = column(m_versionBox, 8);
    vc->addSpacing(6);
    vc->addWidget(sectionLabel(wizText("ce_version"), m_versionBox));
    const auto [versionScroll, versionRow] =
        Kit::scrollPage(m_versionBox, QStringLiteral("npVersionScroll"), Qt::Horizontal, QStringLiteral("npVersionRow"));
    m_versionRow = versionRow;
    auto *vr = new QHBoxLayout(m_versionRow);
    vr->setContentsMargins(0, 0, 0, 4);
    vr->setSpacing(8);
    versionScroll->setFixedHeight(44);
    vc->addWidget(versionScroll);
    col->addWidget(m_versionBox);

    m_optionBox = new QWidget(form);
    auto *oc = column(m_optionBox, 8);
    oc->addSpacing(6);
    oc->addWidget(sectionLabel(wizText("ce_starter_kit"), m_optionBox));
    m_optionRow = new QWidget(m_optionBox);
    new FlowLayout(m_optionRow, 8);
    oc->addWidget(m_optionRow);
    col->addWidget(m_optionBox);

    // Starter repositories.
    m_starterBox = new QWidget(form);
    auto *sc = column(m_starterBox, 8);
    sc->addSpacing(6);
    auto *switchRow = new QHBoxLayout;
    switchRow->addWidget(sectionLabel(wizText("ce_boilerplate_github"), m_starterBox), 1);
    m_starterSwitch = new ToggleSwitch(false, m_starterBox);
    m_starterSwitch->setObjectName(QStringLiteral("npStarterSwitch"));
    connect(m_starterSwitch, &QAbstractButton::clicked, this, [this](bool on) { setStarterMode(on); });
    switchRow->addWidget(m_starterSwitch);
    sc->addLayout(switchRow);
    m_starterHint = Kit::paragraph(wizText("ce_enable_clone_boilerplate"), c.secondaryText, 11, QFont::Normal, m_starterBox);
    m_starterHint->setObjectName(QStringLiteral("npStarterHint"));
    sc->addWidget(m_starterHint);
    m_starterRows = new QWidget(m_starterBox);
    m_starterRowsLayout = column(m_starterRows, 6);
    sc->addWidget(m_starterRows);

    m_addTile = layoutButton(m_starterBox);
    m_addTile->setObjectName(QStringLiteral("npAddTile"));
    {
        auto *h = new QHBoxLayout(m_addTile);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(8);
        h->addWidget(Kit::iconLabel(QStringLiteral("add"), c.secondaryText, 16, m_addTile));
        h->addWidget(Kit::label(wizText("ce_add_custom_boilerplate"), c.secondaryText, 12, QFont::DemiBold, m_addTile), 1);
        fitToLayout(static_cast<QPushButton *>(m_addTile));
        m_addTile->setStyleSheet(QStringLiteral("#npAddTile { border: 1px dashed %1; border-radius: 10px; }")
                                     .arg(AppTheme::css(c.outlineVariant)));
        connect(static_cast<QPushButton *>(m_addTile), &QPushButton::clicked, this, [this] { openAddForm(true); });
    }
    sc->addWidget(m_addTile);
    m_addForm = new QWidget(m_starterBox);
    m_addForm->setObjectName(QStringLiteral("npAddForm"));
    {
        auto *fc = column(m_addForm, 8);
        m_addName = field(wizText("ce_boilerplate_name_hint"), QString(), m_addForm);
        m_addName->setObjectName(QStringLiteral("npAddName"));
        m_addName->setFont(Kit::bodyFont(12));
        m_addUrl = field(QStringLiteral("https://github.com/username/my-go-api.git"), QString(), m_addForm);
        m_addUrl->setObjectName(QStringLiteral("npAddUrl"));
        m_addDescription = field(wizText("ce_short_desc_optional"), QString(), m_addForm);
        m_addDescription->setObjectName(QStringLiteral("npAddDescription"));
        m_addDescription->setFont(Kit::bodyFont(12));
        fc->addWidget(m_addName);
        fc->addWidget(m_addUrl);
        fc->addWidget(m_addDescription);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = Kit::textButton(wizText("ce_cancel"), m_addForm);
        cancel->setObjectName(QStringLiteral("npAddCancel"));
        connect(cancel, &QPushButton::clicked, this, [this] {
            openAddForm(false);
            m_addName->clear();
            m_addUrl->clear();
            m_addDescription->clear();
        });
        buttons->addWidget(cancel);
        m_addSave = Kit::filledButton(m_framework->accent(), QStringLiteral("save"), wizText("ce_save"), m_addForm);
        m_addSave->setObjectName(QStringLiteral("npAddSave"));
        connect(m_addSave, &QPushButton::clicked, this, [this] { saveCustomBoilerplate(); });
        buttons->addWidget(m_addSave);
        fc->addLayout(buttons);
    }
    sc->addWidget(m_addForm);
    col->addWidget(m_starterBox);

    // Database.
    auto *dbSpacer = new QWidget(form);
    dbSpacer->setFixedHeight(6);
    col->addWidget(dbSpacer);
    m_db = new NewProjectDbSection(form);
    col->addWidget(m_db);

    // Preview.
    m_preview = new QWidget(form);
    m_preview->setObjectName(QStringLiteral("npPreview"));
    m_preview->setAttribute(Qt::WA_StyledBackground);
    auto *pc = new QVBoxLayout(m_preview);
    pc->setContentsMargins(12, 10, 12, 10);
    pc->setSpacing(4);
    m_previewCommand = new ElidedLabel(QString(), m_preview);
    m_previewCommand->setObjectName(QStringLiteral("npPreviewCommand"));
    m_previewCommand->setFont(AppTheme::monospaceFont(9.5));
    pc->addWidget(m_previewCommand);
    m_previewDb = new ElidedLabel(QString(), m_preview);
    m_previewDb->setObjectName(QStringLiteral("npPreviewDb"));
    m_previewDb->setFont(AppTheme::monospaceFont(8.5));
    pc->addWidget(m_previewDb);
    col->addSpacing(6);
    col->addWidget(m_preview);
    col->addStretch(1);
    outer->addWidget(scroll, 1);
    outer->addWidget(Kit::divider(body()));

    auto *footer = new QWidget(body());
    auto *foot = new QHBoxLayout(footer);
    foot->setContentsMargins(20, 12, 20, 14);
    foot->setSpacing(10);
    foot->addStretch(1);
    auto *cancel = Kit::outlinedButton(c.secondaryText, QString(), wizText("ce_cancel"), footer);
    cancel->setObjectName(QStringLiteral("npCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { this->close(); });
    foot->addWidget(cancel);
    m_create = Kit::filledButton(m_framework->accent(), QStringLiteral("rocket_launch"), wizText("ce_create_project"), footer);
    m_create->setObjectName(QStringLiteral("npCreate"));
    connect(m_create, &QPushButton::clicked, this, [this] { create(); });
    foot->addWidget(m_create);
    outer->addWidget(footer);
}

QWidget *NewProjectWizardDialog::errorLine(const QString &name, QWidget *parent, QLabel **text) {
    auto *line = new QWidget(parent);
    line->setObjectName(name);
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(2, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(Kit::iconLabel(QStringLiteral("info"), QColor::fromRgba(kErrorRed), 14, line), 0, Qt::AlignTop);
    *text = Kit::paragraph(QString(), QColor::fromRgba(kErrorRed), 11, QFont::Normal, line);
    h->addWidget(*text, 1);
    line->hide();
    return line;
}

void NewProjectWizardDialog::rebuildChoices() {
    const auto &c = AppTheme::colors();
    for (QPushButton *b : m_versionChips) b->deleteLater();
    m_versionChips.clear();
    auto *vr = static_cast<QHBoxLayout *>(m_versionRow->layout());
    while (vr->count() > 0) delete vr->takeAt(0);
    for (int i = 0; i < m_framework->versions.size(); ++i) {
        const QString version = m_framework->versions[i];
        auto *chip = layoutButton(m_versionRow);
        chip->setObjectName(QStringLiteral("npVersionChip"));
        chip->setProperty("version", version);
        auto *h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 5, 12, 5);
        h->setSpacing(6);
        if (i == 0) {
            auto *badge = Kit::badge(QStringLiteral("LATEST"), QColor::fromRgba(kLatestGreen), 8, QFont::Bold, {}, chip);
            badge->setObjectName(QStringLiteral("npLatestBadge"));
            h->addWidget(badge);
        }
        auto *label = Kit::label(versionChipLabel(version), c.onSurface, 11, QFont::DemiBold, chip);
        label->setObjectName(QStringLiteral("npVersionLabel"));
        h->addWidget(label);
        fitToLayout(chip);
        connect(chip, &QPushButton::clicked, this, [this, version] { setVersion(version); });
        vr->addWidget(chip);
        m_versionChips << chip;
    }
    vr->addStretch(1);

    auto *flow = static_cast<FlowLayout *>(m_optionRow->layout());
    flow->clear();
    m_optionChips.clear();
    for (const QString &option : m_framework->options) {
        auto *chip = NewProjectLook::chip(option, m_optionRow);
        chip->setObjectName(QStringLiteral("npOptionChip"));
        connect(chip, &QPushButton::clicked, this, [this, option] { setOption(option); });
        flow->addWidget(chip);
        m_optionChips << chip;
    }
}

QWidget *NewProjectWizardDialog::starterRow(const Boilerplate &b, bool saved, QWidget *parent) {
    const auto &c = AppTheme::colors();
    const QColor accent = saved ? QColor::fromRgba(kSavedViolet) : m_framework->accent();
    const bool chosen = m_starter && m_starter->url == b.url;
    auto *row = new QWidget(parent);
    const QString name = saved ? QStringLiteral("npSavedRow") : QStringLiteral("npStarterRow");
    row->setObjectName(name);
    row->setProperty("url", b.url);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(rowSheet(name, accent, chosen));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 8, 0);
    h->setSpacing(0);
    auto *pick = layoutButton(row);
    pick->setObjectName(QStringLiteral("npStarterPick"));
    auto *ph = new QHBoxLayout(pick);
    ph->setContentsMargins(12, 8, 8, 8);
    ph->setSpacing(10);
    ph->addWidget(Kit::iconLabel(saved ? QStringLiteral("bookmark") : QStringLiteral("source"), accent, 18, pick), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(b.name, pick);
    Kit::applyStyle(title, c.onSurface, 12, QFont::Bold);
    texts->addWidget(title);
    const QString line = saved && b.description.isEmpty() ? b.url : b.description;
    if (!line.isEmpty()) {
        auto *desc = new ElidedLabel(line, pick);
        Kit::applyStyle(desc, c.secondaryText, 11);
        texts->addWidget(desc);
    }
    auto *url = new ElidedLabel(shortUrl(b.url), pick);
    url->setObjectName(QStringLiteral("npStarterUrl"));
    url->setFont(AppTheme::monospaceFont(8));
    Kit::setTextColor(url, c.secondaryText);
    texts->addWidget(url);
    ph->addLayout(texts, 1);
    // A button does not ask its layout for a height, and the style sheet's min-height wins over
    // setMinimumHeight: give it the lines' own there.
    int height = ph->contentsMargins().top() + ph->contentsMargins().bottom() + texts->spacing() * (texts->count() - 1);
    for (int i = 0; i < texts->count(); ++i) height += QFontMetrics(texts->itemAt(i)->widget()->font()).height() + 2;
    pick->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; padding: 0; min-height: %1px; }")
            .arg(height));
    for (QLabel *l : pick->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(pick, &QPushButton::clicked, this, [this, b] { chooseStarter(b); });
    h->addWidget(pick, 1);
    if (saved) {
        auto *remove = Kit::iconButton(QStringLiteral("delete"), QColor::fromRgba(kErrorRed), wizText("ce_remove_from_saved"), 16, row);
        remove->setObjectName(QStringLiteral("npSavedDelete"));
        connect(remove, &QPushButton::clicked, this, [this, b] { deleteCustomBoilerplate(b); });
        h->addWidget(remove);
    }
    if (chosen) h->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), accent, 18, row));
    return row;
}

void NewProjectWizardDialog::rebuildStarters() {
    Kit::clearLayout(m_starterRowsLayout);
    if (!m_starterMode) return;
    for (const Boilerplate &b : m_framework->boilerplates) m_starterRowsLayout->addWidget(starterRow(b, false, m_starterRows));
    if (!m_saved.isEmpty()) {
        auto *caption = Kit::caption(wizText("ce_saved"), AppTheme::colors().secondaryText, 9, QFont::Bold, 1.0, m_starterRows);
        m_starterRowsLayout->addWidget(caption);
        for (const Boilerplate &b : m_saved) m_starterRowsLayout->addWidget(starterRow(b, true, m_starterRows));
    }
}

void NewProjectWizardDialog::rebuild() {
    const auto &c = AppTheme::colors();
    const QColor accent = m_framework->accent();
    const bool custom = m_framework->id == QLatin1String("custom");
    Kit::setIcon(m_headerIcon, m_framework->icon, accent, 20);
    m_headerIcon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                                    .arg(AppTheme::css(AppTheme::withOpacity(accent, 0.14))));
    m_headerCommand->setFullText(m_starterMode && m_starter ? QStringLiteral("git clone ") + m_starter->url
                                 : custom                   ? wizText("ce_custom_terminal_command")
                                                            : m_framework->command);
    for (int i = 0; i < m_cards.size(); ++i) {
        const bool chosen = &frameworks()[i] == m_framework;
        const QString sheet = rowSheet(m_cards[i]->objectName(), frameworks()[i].accent(), chosen);
        if (m_cards[i]->styleSheet() != sheet) m_cards[i]->setStyleSheet(sheet);
        m_cards[i]->setProperty("chosen", chosen);
    }
    m_name->setPlaceholderText(m_framework->defaultName);
    m_nameErrorLine->setVisible(m_nameError.has_value());
    if (m_nameError) m_nameErrorText->setText(*m_nameError);
    styleField(m_name, m_nameError.has_value());
    m_folderErrorLine->setVisible(m_folderError.has_value());
    if (m_folderError) m_folderErrorText->setText(*m_folderError);
    styleField(m_folder, m_folderError.has_value());
    m_browse->setEnabled(!m_picking);
    m_browseSpinner->setVisible(m_picking);
    m_customBox->setVisible(custom);

    m_versionBox->setVisible(!m_framework->versions.isEmpty() && !m_starterMode);
    for (QPushButton *chip : m_versionChips) {
        const bool chosen = chip->property("version").toString() == m_version;
        const QString sheet =
            chosen ? QStringLiteral("QPushButton { background: %1; border: 2px solid %2; border-radius: 8px; }")
                         .arg(AppTheme::css(AppTheme::withOpacity(accent, 0.15)), AppTheme::css(accent))
                   : QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 8px; }")
                         .arg(AppTheme::css(c.outlineVariant));
        if (chip->styleSheet() != sheet) chip->setStyleSheet(sheet);
        chip->setProperty("chosen", chosen);
    }
    m_optionBox->setVisible(!m_framework->options.isEmpty() && !m_starterMode);
    for (QPushButton *chip : m_optionChips) styleChip(chip, accent, chip->text() == m_option);

    m_starterBox->setVisible(!m_framework->boilerplates.isEmpty() && !custom);
    m_starterSwitch->setChecked(m_starterMode);
    m_starterSwitch->setAccent(accent);
    m_starterHint->setVisible(!m_starterMode);
    rebuildStarters();
    m_starterRows->setVisible(m_starterMode);
    m_addTile->setVisible(m_starterMode && !m_addFormOpen);
    m_addForm->setVisible(m_starterMode && m_addFormOpen);
    m_addSave->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                            " padding: 6px 14px; }")
                                 .arg(AppTheme::css(accent)));

    m_previewCommand->setFullText(previewCommand());
    Kit::setTextColor(m_previewCommand, accent);
    const QString dbLine = previewDbLine();
    m_previewDb->setFullText(dbLine);
    m_previewDb->setVisible(!dbLine.isEmpty());
    Kit::setTextColor(m_previewDb, c.secondaryText);
    const QColor previewFill = AppTheme::isDark() ? QColor::fromRgba(kPreviewDark) : c.surfaceContainerLow;
    m_preview->setStyleSheet(QStringLiteral("#npPreview { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(AppTheme::css(previewFill), AppTheme::css(AppTheme::withOpacity(accent, 0.3))));

    m_create->setText(Kit::buttonText(m_starterMode ? wizText("ce_clone_boilerplate") : wizText("ce_create_project")));
    const QString createSheet = QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                               " padding: 8px 16px; font-weight: 600; }")
                                    .arg(AppTheme::css(accent));
    if (m_create->styleSheet() != createSheet) m_create->setStyleSheet(createSheet);
    Kit::setButtonIcon(m_create, m_starterMode ? QStringLiteral("download") : QStringLiteral("rocket_launch"), Qt::white, 16);
}

QString NewProjectWizardDialog::previewCommand() const {
    return NewProject::previewCommand(*m_framework, m_name->text(), m_custom->text(), m_version,
                                      m_starterMode && m_starter ? std::optional<QString>(m_starter->url) : std::nullopt);
}

QString NewProjectWizardDialog::previewDbLine() const {
    const ProjectDbEngine engine = m_db->engine();
    if (engine == ProjectDbEngine::none) return {};
    if (engine == ProjectDbEngine::sqlite) return QStringLiteral("🗄 SQLite · ") + m_db->nameField()->text();
    return QStringLiteral("🗄 ") + ProjectDbEngines::label(engine) + QStringLiteral(" · ") + m_db->nameField()->text() +
           QStringLiteral(" @ ") + m_db->hostField()->text() + QLatin1Char(':') + m_db->portField()->text();
}

void NewProjectWizardDialog::selectFramework(const Framework &framework) {
    m_framework = &framework;
    m_option = framework.options.value(0);
    m_version = framework.versions.value(0);
    m_starter.reset();
    m_starterMode = false;
    m_saved.clear();
    m_addFormOpen = false;
    {
        // The name field's listener would rebuild before the template's choices exist.
        const QSignalBlocker block(m_name);
        m_name->setText(framework.defaultName);
    }
    m_nameError.reset();
    m_db->projectNameChanged(m_name->text());
    if (framework.id == QLatin1String("custom")) {
        const QSignalBlocker block(m_custom);
        m_custom->clear();
    }
    m_db->setFramework(framework);
    rebuildChoices();
    rebuild();
    loadCustomBoilerplates();
}

void NewProjectWizardDialog::setStarterMode(bool on) {
    m_starterMode = on;
    m_starter = on && !m_framework->boilerplates.isEmpty() ? std::optional<Boilerplate>(m_framework->boilerplates.first())
                                                           : std::nullopt;
    rebuild();
}

void NewProjectWizardDialog::chooseStarter(const Boilerplate &starter) {
    m_starter = starter;
    rebuild();
}

void NewProjectWizardDialog::setOption(const QString &option) {
    m_option = option;
    rebuild();
}

void NewProjectWizardDialog::setVersion(const QString &version) {
    m_version = version;
    rebuild();
}

void NewProjectWizardDialog::fadeIn(QWidget *widget) {
    if (g_fadeMs <= 0) return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(g_fadeMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start();
}

void NewProjectWizardDialog::openAddForm(bool open) {
    if (m_addFormOpen == open) return;
    m_addFormOpen = open;
    rebuild();
    fadeIn(open ? m_addForm : m_addTile);
}

void NewProjectWizardDialog::loadCustomBoilerplates() {
    const QStringList entries = Preferences::instance().getStringList(savedStartersKey(m_framework->id)).value_or(QStringList());
    m_saved.clear();
    for (const QString &e : entries) m_saved << parseSavedStarter(e);
    rebuild();
}

void NewProjectWizardDialog::saveCustomBoilerplate() {
    const QString name = m_addName->text().trimmed();
    const QString url = m_addUrl->text().trimmed();
    if (name.isEmpty() || url.isEmpty()) return;
    const Boilerplate b{name, url, m_addDescription->text().trimmed()};
    const QString key = savedStartersKey(m_framework->id);
    const QStringList entries = Preferences::instance().getStringList(key).value_or(QStringList());
    const QStringList updated = withSavedStarter(entries, b);
    if (updated != entries) {
        (void)Preferences::instance().setStringList(key, updated);
        loadCustomBoilerplates();
    }
    m_starter = b;
    m_addName->clear();
    m_addUrl->clear();
    m_addDescription->clear();
    m_addFormOpen = false;
    rebuild();
}

void NewProjectWizardDialog::deleteCustomBoilerplate(const Boilerplate &starter) {
    const QString key = savedStartersKey(m_framework->id);
    const QStringList entries = Preferences::instance().getStringList(key).value_or(QStringList());
    (void)Preferences::instance().setStringList(key, withoutSavedStarter(entries, starter));
    loadCustomBoilerplates();
    if (m_starter && m_starter->url == starter.url) m_starter.reset();
    rebuild();
}

void NewProjectWizardDialog::loadDefaultPath() {
    const QString remembered = Preferences::instance().getString(kLastParentKey).value_or(QString());
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) {
        m_folder->setText(remembered);
        return;
    }
    const QString home = m_places.home;
    for (const QString &candidate : {home + QStringLiteral("/Sites"), home + QStringLiteral("/Documents"),
                                     home + QStringLiteral("/Developer"), home}) {
        if (QFileInfo(candidate).isDir()) {
            m_folder->setText(candidate);
            return;
        }
    }
    const QString sites = home + QStringLiteral("/Sites");
    m_folder->setText(QDir().mkpath(sites) ? sites : home);
}

QFuture<void> NewProjectWizardDialog::pickParentFolder() {
    if (m_picking) return async::ready();
    m_picking = true;
    rebuild();
    const QFuture<std::optional<QString>> picked = FilePicker::chooseFolder(this, wizText("ce_choose_parent_folder"));
    return async::ended(picked).then(this, [this, picked] {
        // A cancel or a failure leaves the field as it was.
        std::optional<QString> path;
        if (picked.resultCount() > 0) {
            try {
                path = QFuture<std::optional<QString>>(picked).result();
            } catch (...) {
            }
        }
        if (path) m_folder->setText(*path);
        m_picking = false;
        rebuild();
    });
}

void NewProjectWizardDialog::create() {
    const QString name = m_name->text().trimmed();
    const QString folder = m_folder->text().trimmed();
    if (name.isEmpty()) return;
    if (const QString problem = nameProblem(name); !problem.isEmpty()) {
        m_nameError = problem;
        rebuild();
        return;
    }
    if (folder.isEmpty()) {
        m_folderError = wizText("ce_parent_folder_required");
        rebuild();
        return;
    }
    // The scaffolding writes its files into the project folder: an existing one would have its
    // files overwritten.
    if (QFileInfo::exists(folder + QLatin1Char('/') + name)) {
        m_nameError = QStringLiteral("A folder with this name already exists in the parent folder.");
        rebuild();
        return;
    }
    const bool custom = m_framework->id == QLatin1String("custom");
    if (custom && m_custom->text().trimmed().isEmpty()) return;
    if (m_starterMode && !m_starter) return;
    (void)Preferences::instance().setString(kLastParentKey, folder);
    WizardResult r;
    r.projectName = name;
    r.parentPath = folder;
    r.frameworkId = m_framework->id;
    r.option = m_option.toLower();
    r.version = m_version;
    if (m_starterMode) r.boilerplateUrl = m_starter->url;
    if (custom) r.customCommand = m_custom->text().trimmed();
    r.dbConfig = m_db->dbConfig();
    Q_EMIT confirmed(r);
    close();
}
