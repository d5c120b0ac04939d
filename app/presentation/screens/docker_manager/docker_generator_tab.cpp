#include "presentation/screens/docker_manager/docker_generator_tab.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "platform/durable_file.h"
#include "platform/preferences.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace {

QString dkFileIcon(const QString &name)
{
    switch (DockerFiles::iconFor(name)) {
    case DockerFiles::FileIcon::package: return QStringLiteral("inventory_2");
    case DockerFiles::FileIcon::tree: return QStringLiteral("account_tree");
    case DockerFiles::FileIcon::globe: return QStringLiteral("language");
    case DockerFiles::FileIcon::terminal: return QStringLiteral("terminal");
    case DockerFiles::FileIcon::padlock: return QStringLiteral("lock");
    case DockerFiles::FileIcon::document: break;
    }
    return QStringLiteral("description");
}

QString dkTemplateName(DockerTemplate t) { return DockerTemplates::textForm(t).section(QLatin1Char('.'), 1); }

QFont dkMono(int points)
{
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(points);
    return f;
}

} // namespace

DockerGeneratorTab::DockerGeneratorTab(const QColor &accent, bool isDark, const DockerConfig &start, QWidget *parent)
    : QWidget(parent), m_accent(accent), m_dark(isDark), m_config(start), m_savedConfig(start)
{
    setObjectName(QStringLiteral("dockerGeneratorTab"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuild();
}

DockerGeneratorTab::DockerGeneratorTab(const QColor &accent, bool isDark, QWidget *parent)
    : DockerGeneratorTab(accent, isDark, DockerCredentials::defaults(Preferences::instance()), parent)
{
}

AppTheme::ColorScheme DockerGeneratorTab::scheme() const { return m_dark ? AppTheme::darkColors() : AppTheme::lightColors(); }

bool DockerGeneratorTab::hasUnsavedChanges() const { return !(m_config == m_savedConfig); }

QString DockerGeneratorTab::unsavedSummary() const
{
    return tr_("dk_tab_generator") + QStringLiteral(": ") + m_config.projectName;
}

QFuture<bool> DockerGeneratorTab::saveUnsavedChanges()
{
    // Without a folder there is nowhere to write: the step that asks for one is shown.
    const bool done = m_outputFolder && save();
    if (!m_outputFolder)
        goTo(3);
    return async::ready(done);
}

void DockerGeneratorTab::discardUnsavedChanges() { m_savedConfig = m_config; }

void DockerGeneratorTab::setConfig(const DockerConfig &config, bool redraw)
{
    m_config = config;
    if (redraw)
        rebuild();
}

void DockerGeneratorTab::goTo(int step)
{
    m_step = qBound(0, step, 3);
    rebuild();
}

void DockerGeneratorTab::rebuild()
{
    // Called from the signals of widgets inside the old body: it goes later.
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    if (m_previewIndex >= listedFiles().size())
        m_previewIndex = 0;
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("dockerGeneratorBody"));
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(stepBar());
    auto scroll = Kit::scrollPage(body, QStringLiteral("dockerStepScroll"));
    auto *pv = new QVBoxLayout(scroll.page);
    pv->setContentsMargins(20, 16, 20, 16);
    QWidget *content = m_step == 0 ? templateStep() : m_step == 1 ? configStep() : m_step == 2 ? previewStep() : saveStep();
    pv->addWidget(content);
    pv->addStretch(1);
    v->addWidget(scroll.area, 1);
    v->addWidget(footer());
    m_layout->addWidget(body);
    m_body = body;
}

QWidget *DockerGeneratorTab::stepBar()
{
    const AppTheme::ColorScheme c = scheme();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("dockerStepBar"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(20, 14, 20, 10);
    const char *keys[] = {"dk_step_template", "dk_step_config", "dk_step_preview", "dk_step_save"};
    for (int i = 0; i < 4; ++i) {
        const bool done = i < m_step, current = i == m_step;
        auto *circle = new QLabel;
        circle->setObjectName(QStringLiteral("dockerStepCircle%1").arg(i));
        circle->setFixedSize(28, 28);
        circle->setAlignment(Qt::AlignCenter);
        const QColor fill = done || current ? m_accent : c.surfaceContainerHighest;
        const QColor ink = done || current ? QColor(Qt::white) : c.onSurfaceVariant;
        circle->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:14px;").arg(fill.name(), ink.name()));
        if (done)
            Kit::setIcon(circle, QStringLiteral("check"), ink, 16);
        else {
            circle->setText(QString::number(i + 1));
            circle->setFont(Kit::labelFont(Kit::pt(10), current ? QFont::Bold : QFont::Normal));
        }
        h->addWidget(circle);
        h->addWidget(Kit::label(tr_(keys[i]), current ? m_accent : c.onSurfaceVariant, Kit::pt(10), current ? QFont::Bold : QFont::Normal));
        if (i < 3) {
            auto *line = new QFrame;
            line->setFixedHeight(2);
            line->setMinimumWidth(16);
            line->setStyleSheet(QStringLiteral("background:%1;").arg((done ? m_accent : c.outlineVariant).name()));
            h->addWidget(line, 1);
        }
    }
    return bar;
}

QWidget *DockerGeneratorTab::footer()
{
    const AppTheme::ColorScheme c = scheme();
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("dockerFooter"));
    bar->setStyleSheet(QStringLiteral("#dockerFooter{border-top:1px solid %1;}").arg(c.outlineVariant.name()));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(20, 10, 20, 10);
    if (m_step > 0) {
        auto *back = Kit::outlinedButton(m_accent, QStringLiteral("arrow_back"), tr_("dk_back"));
        back->setObjectName(QStringLiteral("dockerBack"));
        connect(back, &QPushButton::clicked, this, [this] { goTo(m_step - 1); });
        h->addWidget(back);
    }
    h->addStretch(1);
    if (m_step < 3) {
        auto *next = Kit::filledButton(m_accent, QStringLiteral("arrow_forward"), tr_(m_step == 2 ? "dk_pick_folder" : "dk_next"));
        next->setObjectName(QStringLiteral("dockerForward"));
        next->setLayoutDirection(Qt::RightToLeft); // the arrow after the text
        connect(next, &QPushButton::clicked, this, [this] {
            m_saveMessage.reset();
            goTo(m_step + 1);
        });
        h->addWidget(next);
    }
    return bar;
}

QWidget *DockerGeneratorTab::templateStep()
{
    const AppTheme::ColorScheme c = scheme();
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(Kit::label(tr_("dk_choose_project_type"), c.onSurface, Kit::pt(16), QFont::Bold));
    v->addWidget(Kit::label(tr_("dk_choose_project_type_sub"), c.onSurfaceVariant, Kit::pt(10)));
    v->addSpacing(12);
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    const auto &all = DockerTemplates::all();
    for (int i = 0; i < all.size(); ++i) {
        const DockerTemplate t = all[i];
        const bool selected = t == m_config.template_;
        auto *card = new QPushButton;
        card->setObjectName(QStringLiteral("dockerTemplate_") + dkTemplateName(t));
        card->setCheckable(true);
        card->setChecked(selected);
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(84);
        QColor tint = m_accent;
        tint.setAlphaF(0.12f);
        // The application's button rules would squeeze the card to a button's height.
        card->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:%2px solid %3;border-radius:12px;"
                                           "min-height:84px;max-height:84px;padding:0px;}")
                                .arg(selected ? tint.name(QColor::HexArgb) : c.surfaceContainerLow.name())
                                .arg(selected ? 2 : 1)
                                .arg((selected ? m_accent : c.outlineVariant).name()));
        auto *cv = new QVBoxLayout(card);
        cv->setContentsMargins(12, 10, 12, 10);
        auto *top = new QHBoxLayout;
        top->addWidget(Kit::label(DockerTemplates::emoji(t), c.onSurface, Kit::pt(20)));
        top->addStretch(1);
        if (selected)
            top->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), m_accent, 18));
        cv->addLayout(top);
        auto *name = Kit::label(DockerTemplates::label(t), selected ? m_accent : c.onSurface, Kit::pt(11), QFont::DemiBold);
        name->setObjectName(QStringLiteral("dockerTemplateLabel"));
        cv->addWidget(name);
        for (QLabel *l : card->findChildren<QLabel *>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(card, &QPushButton::clicked, this, [this, t] { setConfig(m_config.copyWith({.template_ = t}), true); });
        grid->addWidget(card, i / 3, i % 3);
    }
    v->addLayout(grid);
    return w;
}

QWidget *DockerGeneratorTab::card(const QString &heading, QVBoxLayout **rows)
{
    const AppTheme::ColorScheme c = scheme();
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("dockerCard"));
    box->setStyleSheet(QStringLiteral("#dockerCard{background:%1;border:1px solid %2;border-radius:12px;}")
                           .arg(c.surfaceContainerLow.name(), c.outlineVariant.name()));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(8);
    v->addWidget(Kit::label(heading, m_accent, Kit::pt(11), QFont::Bold));
    *rows = v;
    return box;
}

void DockerGeneratorTab::addTextRow(QVBoxLayout *rows, const char *name, const QString &label, const QString &value,
                                    std::function<DockerConfig::Changes(const QString &)> change)
{
    const AppTheme::ColorScheme c = scheme();
    auto *h = new QHBoxLayout;
    h->addWidget(Kit::label(label, c.onSurface, Kit::pt(10)), 1);
    auto *edit = new QLineEdit(value);
    edit->setObjectName(QStringLiteral("dockerField_") + QLatin1String(name));
    edit->setFixedWidth(160);
    edit->setFont(dkMono(10));
    edit->setStyleSheet(QStringLiteral("QLineEdit{color:%1;}").arg(m_accent.name()));
    // Every keystroke keeps the whole text, untrimmed; the field stays, so no redraw.
    connect(edit, &QLineEdit::textChanged, this, [this, change](const QString &text) { setConfig(m_config.copyWith(change(text)), false); });
    h->addWidget(edit);
    rows->addLayout(h);
}

void DockerGeneratorTab::addChoiceRow(QVBoxLayout *rows, const char *name, const QString &label, const QStringList &values,
                                      const QString &value, std::function<DockerConfig(const QString &)> change)
{
    const AppTheme::ColorScheme c = scheme();
    auto *h = new QHBoxLayout;
    h->addWidget(Kit::label(label, c.onSurface, Kit::pt(10)), 1);
    auto *box = new QComboBox;
    box->setObjectName(QStringLiteral("dockerChoice_") + QLatin1String(name));
    box->addItems(values);
    box->setCurrentIndex(int(values.indexOf(value)));
    connect(box, &QComboBox::currentTextChanged, this, [this, change](const QString &text) { setConfig(change(text), true); });
    h->addWidget(box);
    rows->addLayout(h);
}

void DockerGeneratorTab::addSwitchRow(QVBoxLayout *rows, const char *name, const QString &label, bool value,
                                      std::function<DockerConfig::Changes(bool)> change)
{
    const AppTheme::ColorScheme c = scheme();
    auto *h = new QHBoxLayout;
    h->addWidget(Kit::label(label, c.onSurface, Kit::pt(10)), 1);
    auto *sw = new ToggleSwitch(value);
    sw->setObjectName(QStringLiteral("dockerSwitch_") + QLatin1String(name));
    sw->setAccent(m_accent);
    connect(sw, &ToggleSwitch::toggled, this, [this, change](bool on) { setConfig(m_config.copyWith(change(on)), true); });
    h->addWidget(sw);
    rows->addLayout(h);
}

QWidget *DockerGeneratorTab::configStep()
{
    using Ch = DockerConfig::Changes;
    const AppTheme::ColorScheme c = scheme();
    const DockerConfig &cfg = m_config;
    const DockerTemplate t = cfg.template_;
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(Kit::label(tr_("dk_configure_stack"), c.onSurface, Kit::pt(16), QFont::Bold));
    v->addWidget(Kit::label(DockerTemplates::emoji(t) + QLatin1Char(' ') + DockerTemplates::label(t), c.onSurfaceVariant, Kit::pt(10)));
    QVBoxLayout *rows = nullptr;
    auto choice = [this](auto field) {
        return [this, field](const QString &text) {
            Ch ch;
            ch.*field = text;
            return m_config.copyWith(ch);
        };
    };

    v->addWidget(card(tr_("dk_sec_project"), &rows));
    addTextRow(rows, "projectName", tr_("dk_project_name"), cfg.projectName, [](const QString &s) { return Ch{.projectName = s}; });
    addTextRow(rows, "appPort", tr_("dk_port_host"), cfg.appPort, [](const QString &s) { return Ch{.appPort = s}; });

    if (DockerTemplates::isLaravel(t)) {
        v->addWidget(card(QStringLiteral("PHP"), &rows));
        addChoiceRow(rows, "phpVersion", tr_("dk_php_version"), {"8.1", "8.2", "8.3", "8.4"}, cfg.phpVersion, choice(&Ch::phpVersion));
    } else if (DockerTemplates::isNode(t)) {
        v->addWidget(card(QStringLiteral("Node.js"), &rows));
        addChoiceRow(rows, "nodeVersion", tr_("dk_node_version"), {"18", "20", "22"}, cfg.nodeVersion, choice(&Ch::nodeVersion));
    } else if (t == DockerTemplate::go) {
        v->addWidget(card(QStringLiteral("Go"), &rows));
        addChoiceRow(rows, "goVersion", tr_("dk_go_version"), {"1.21", "1.22", "1.23"}, cfg.goVersion, choice(&Ch::goVersion));
    } else if (t == DockerTemplate::python) {
        v->addWidget(card(QStringLiteral("Python"), &rows));
        addChoiceRow(rows, "pythonVersion", tr_("dk_python_version"), {"3.11", "3.12", "3.13"}, cfg.pythonVersion, choice(&Ch::pythonVersion));
        addChoiceRow(rows, "pythonFramework", tr_("dk_framework"), {"flask", "django", "fastapi"}, cfg.pythonFramework,
                     choice(&Ch::pythonFramework));
    }

    v->addWidget(card(tr_("dk_sec_database"), &rows));
    addChoiceRow(rows, "dbEngine", tr_("dk_engine"), DockerDatabase::engines(), cfg.dbEngine,
                 [this](const QString &e) { return DockerDatabase::withEngine(m_config, e); });
    if (DockerDatabase::isServer(cfg.dbEngine)) {
        addChoiceRow(rows, "dbVersion", tr_("dk_version"), DockerDatabase::versions(cfg.dbEngine), cfg.dbVersion, choice(&Ch::dbVersion));
        addTextRow(rows, "dbName", tr_("dk_database_name"), cfg.dbName, [](const QString &s) { return Ch{.dbName = s}; });
        addTextRow(rows, "dbUser", tr_("dk_db_user"), cfg.dbUser, [](const QString &s) { return Ch{.dbUser = s}; });
        addTextRow(rows, "dbPassword", tr_("dk_db_password"), cfg.dbPassword, [](const QString &s) { return Ch{.dbPassword = s}; });
    }

    v->addWidget(card(tr_("dk_sec_services"), &rows));
    addSwitchRow(rows, "hasRedis", QStringLiteral("Redis"), cfg.hasRedis, [](bool b) { return Ch{.hasRedis = b}; });
    addSwitchRow(rows, "hasMailpit", tr_("dk_mailpit"), cfg.hasMailpit, [](bool b) { return Ch{.hasMailpit = b}; });
    addSwitchRow(rows, "hasMinio", tr_("dk_minio"), cfg.hasMinio, [](bool b) { return Ch{.hasMinio = b}; });
    if (cfg.hasMinio) {
        addTextRow(rows, "minioUser", tr_("dk_minio_user"), cfg.minioUser, [](const QString &s) { return Ch{.minioUser = s}; });
        addTextRow(rows, "minioPassword", tr_("dk_minio_password"), cfg.minioPassword, [](const QString &s) { return Ch{.minioPassword = s}; });
    }
    if (DockerTemplates::isLaravel(t)) {
        addSwitchRow(rows, "hasQueue", tr_("dk_queue_worker"), cfg.hasQueue, [](bool b) { return Ch{.hasQueue = b}; });
        addSwitchRow(rows, "hasScheduler", tr_("dk_scheduler"), cfg.hasScheduler, [](bool b) { return Ch{.hasScheduler = b}; });
        addSwitchRow(rows, "hasReverb", tr_("dk_reverb"), cfg.hasReverb, [](bool b) { return Ch{.hasReverb = b}; });
    }
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        if (e->objectName() == QLatin1String("dockerField_appPort"))
            e->setInputMethodHints(Qt::ImhDigitsOnly);
    return w;
}

QWidget *DockerGeneratorTab::previewStep()
{
    const AppTheme::ColorScheme c = scheme();
    const QList<GeneratedFile> files = listedFiles();
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(Kit::label(tr_("dk_preview_file"), c.onSurface, Kit::pt(16), QFont::Bold));
    auto *count = Kit::label(trCount_(files.size(), "dk_files_to_generate"),
                             c.onSurfaceVariant, Kit::pt(10));
    count->setObjectName(QStringLiteral("dockerFileCount"));
    v->addWidget(count);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(6);
    for (int i = 0; i < files.size(); ++i) {
        const bool selected = i == m_previewIndex;
        auto *tab = selected ? Kit::filledButton(m_accent, dkFileIcon(files[i].name), files[i].name)
                             : Kit::outlinedButton(c.onSurfaceVariant, dkFileIcon(files[i].name), files[i].name);
        tab->setObjectName(QStringLiteral("dockerFileTab%1").arg(i));
        if (selected)
            tab->setFont(Kit::labelFont(Kit::pt(10), QFont::Bold));
        connect(tab, &QPushButton::clicked, this, [this, i] {
            m_previewIndex = i;
            rebuild();
        });
        tabs->addWidget(tab);
    }
    tabs->addStretch(1);
    v->addLayout(tabs);

    // The editor-like panel is dark in both themes.
    const GeneratedFile shown = files.value(m_previewIndex);
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("dockerPreviewPanel"));
    panel->setStyleSheet(QStringLiteral("#dockerPreviewPanel{background:%1;border-radius:12px;}").arg(QLatin1String(m_dark ? "#0D1117" : "#1E1E2E")));
    auto *pv = new QVBoxLayout(panel);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    auto *title = new QWidget;
    auto *th = new QHBoxLayout(title);
    th->setContentsMargins(14, 10, 10, 6);
    for (const QColor &dot : {AccentColors::kRed, AccentColors::kAmber, AccentColors::kGreen}) {
        auto *d = new QLabel;
        d->setFixedSize(11, 11);
        d->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(dot.name()));
        th->addWidget(d);
    }
    th->addSpacing(8);
    auto *name = Kit::label(shown.name, QColor(0xC9, 0xD1, 0xD9), dkMono(10));
    name->setObjectName(QStringLiteral("dockerPreviewName"));
    th->addWidget(name);
    th->addStretch(1);
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), QColor(0xC9, 0xD1, 0xD9), tr_("dk_copied_to_clipboard"), 16);
    copy->setObjectName(QStringLiteral("dockerCopy"));
    connect(copy, &QPushButton::clicked, this, [this, text = shown.text] {
        QApplication::clipboard()->setText(text);
        FloatingMessage::show(this, tr_("dk_copied_to_clipboard"), 1000);
    });
    th->addWidget(copy);
    pv->addWidget(title);
    auto *text = new QPlainTextEdit(shown.text);
    text->setObjectName(QStringLiteral("dockerPreviewText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(dkMono(10));
    text->setFixedHeight(380);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFrameShape(QFrame::NoFrame);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;border:none;color:#C9D1D9;padding:4px 10px;}"));
    // Line height 1.6: the block format of every block.
    QTextBlockFormat bf;
    bf.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
    QTextCursor cur(text->document());
    cur.select(QTextCursor::Document);
    cur.mergeBlockFormat(bf);
    pv->addWidget(text);
    v->addWidget(panel);
    return w;
}

QWidget *DockerGeneratorTab::saveStep()
{
    const AppTheme::ColorScheme c = scheme();
    const QList<GeneratedFile> files = listedFiles();
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(Kit::label(tr_("dk_save_to_project"), c.onSurface, Kit::pt(16), QFont::Bold));

    QVBoxLayout *rows = nullptr;
    v->addWidget(card(tr_("dk_destination_folder"), &rows));
    auto *h = new QHBoxLayout;
    auto *path = m_outputFolder ? Kit::label(*m_outputFolder, c.onSurface, dkMono(10))
                                : Kit::label(tr_("dk_not_selected"), c.onSurfaceVariant, Kit::pt(10));
    path->setObjectName(QStringLiteral("dockerFolderPath"));
    h->addWidget(path, 1);
    auto *browse = Kit::outlinedButton(m_accent, QStringLiteral("folder_open"), tr_("dk_browse"));
    browse->setObjectName(QStringLiteral("dockerBrowse"));
    connect(browse, &QPushButton::clicked, this, &DockerGeneratorTab::chooseFolder);
    h->addWidget(browse);
    rows->addLayout(h);

    v->addWidget(card(tr_("dk_files_to_write"), &rows));
    for (const GeneratedFile &f : files) {
        auto *row = new QHBoxLayout;
        row->addWidget(Kit::iconLabel(dkFileIcon(f.name), m_accent, 16));
        row->addWidget(Kit::label(f.name, c.onSurface, dkMono(10)), 1);
        const int n = DockerFiles::lineCount(f.text);
        auto *lines = Kit::label(trCount_(n, "dk_lines"), c.onSurfaceVariant, Kit::pt(9));
        lines->setObjectName(QStringLiteral("dockerLines_") + f.name);
        row->addWidget(lines);
        rows->addLayout(row);
    }

    if (m_saveMessage) {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("dockerSaved"));
        QColor tint = AccentColors::kGreen;
        tint.setAlphaF(0.14f);
        box->setStyleSheet(QStringLiteral("#dockerSaved{background:%1;border:1px solid %2;border-radius:10px;}")
                               .arg(tint.name(QColor::HexArgb), AccentColors::kGreen.name()));
        auto *bh = new QHBoxLayout(box);
        bh->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), AccentColors::kGreen, 20));
        auto *msg = Kit::label(*m_saveMessage, AccentColors::kGreen, Kit::pt(10), QFont::DemiBold);
        msg->setObjectName(QStringLiteral("dockerSaveMessage"));
        msg->setWordWrap(true);
        bh->addWidget(msg, 1);
        v->addWidget(box);
    } else {
        auto *saveButton = Kit::filledButton(m_accent, QStringLiteral("directions_boat"), tr_(m_saving ? "dk_saving" : "dk_generate_and_save"));
        saveButton->setObjectName(QStringLiteral("dockerSave"));
        saveButton->setMinimumHeight(40);
        saveButton->setEnabled(m_outputFolder && !m_saving);
        connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
        v->addWidget(saveButton);
    }
    return w;
}

void DockerGeneratorTab::chooseFolder()
{
    FilePicker::chooseFolder(this, tr_("dk_pick_project_folder"), m_outputFolder.value_or(QString()))
        .then(this, [this](const std::optional<QString> &folder) {
            if (!folder || folder->isEmpty())
                return;
            m_outputFolder = *folder;
            setConfig(m_config.copyWith({.projectName = folder->section(QLatin1Char('/'), -1)}), true);
        });
}

bool DockerGeneratorTab::save()
{
    if (!m_outputFolder || m_saving)
        return false;
    m_saving = true;
    const QList<GeneratedFile> files = listedFiles();
    for (const GeneratedFile &f : files) {
        QString error;
        if (!DurableFile::write(*m_outputFolder + QLatin1Char('/') + f.name, f.text.toUtf8(), &error)) {
            m_saving = false;
            FloatingMessage::show(this, tr_("dk_save_failed") + QStringLiteral(": ") + error);
            rebuild();
            return false;
        }
    }
    m_saving = false;
    m_savedConfig = m_config;
    m_saveMessage = trCount_(files.size(), "dk_files_saved_to") + QLatin1Char(' ') + *m_outputFolder;
    rebuild();
    return true;
}
