#include "presentation/screens/rest_client/rest_request_sections.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/screens/rest_client/rest_kv_table.h"
#include "presentation/screens/rest_client/rest_row_edits.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

QScrollArea *scrolling(QWidget *content, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return scroll;
}

QVBoxLayout *sectionColumn(QWidget *section) {
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(12, 8, 12, 4);
    col->setSpacing(6);
    return col;
}

// Appends an empty row and, once the section stands again, puts the caret in its key.
void addRowAndFocus(RestClientState &state, FormRows &rows, QWidget *section) {
    RestRowEdits::appendEmptyRow(rows);
    // The window: the section itself is replaced by the rebuild.
    QPointer<QWidget> pane = section->window();
    state.rebuild();
    QTimer::singleShot(0, pane, [pane] {
        QWidget *last = nullptr;
        for (auto *key : pane->findChildren<QLineEdit *>(QStringLiteral("restKvKey")))
            if (key->isVisibleTo(pane)) last = key;
        if (last) last->setFocus();
    });
}

void removeRowAndRebuild(RestClientState &state, FormRows &rows, int index) {
    RestRowEdits::removeRow(rows, index);
    state.rebuild();
}

QPushButton *chip(const QString &label, bool selected, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px;"
                                    " padding: 3px 10px; font-weight: %4; }")
                         .arg(css(selected ? RestStyle::kAccent : c.onSurfaceVariant),
                              css(selected ? withOpacity(RestStyle::kAccent, 0.12) : QColor(Qt::transparent)),
                              css(selected ? withOpacity(RestStyle::kAccent, 0.5) : withOpacity(c.outlineVariant, 0.7)),
                              selected ? QStringLiteral("700") : QStringLiteral("400")));
    return b;
}

} // namespace

// ---- Params ----

RestParamsSection::RestParamsSection(RestClientState &state, QWidget *parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("restParamsSection"));
    const auto &c = AppTheme::colors();
    auto *col = sectionColumn(this);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(QStringLiteral("Query Params"), c.onSurface, Kit::pt(12), QFont::DemiBold, this));
    head->addStretch(1);
    m_import = Kit::textButton(tr_("rest_import_from_url"), this);
    m_import->setObjectName(QStringLiteral("restImportFromUrl"));
    Kit::setButtonIcon(m_import, QStringLiteral("link"), c.primary, 14);
    connect(m_import, &QPushButton::clicked, this, [this] {
        RestRowEdits::importFromUrl(m_state);
        m_state.rebuild();
    });
    head->addWidget(m_import);
    col->addLayout(head);

    FormRows &rows = state.activeTab().paramRows;
    RestKvTable::Options options;
    options.keyHint = QStringLiteral("param");
    options.onAdd = [this, &rows] { addRowAndFocus(m_state, rows, this); };
    options.onChanged = [this] {
        RestRowEdits::syncParamsToUrl(m_state);
        m_state.notify();
    };
    // The URL keeps a removed row until the next edit.
    options.onRemove = [this, &rows](int index) { removeRowAndRebuild(m_state, rows, index); };
    m_table = new RestKvTable(rows, std::move(options));
    auto *holder = new QWidget;
    auto *holderCol = new QVBoxLayout(holder);
    holderCol->setContentsMargins(0, 0, 0, 0);
    holderCol->addWidget(m_table);
    holderCol->addStretch(1);
    col->addWidget(scrolling(holder, this), 1);

    // An empty table takes the URL's query once the section is shown.
    const QPointer<RestParamsSection> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && RestRowEdits::autoImportParams(self->m_state)) self->m_state.rebuild();
    });
}

// ---- Headers ----

RestHeadersSection::RestHeadersSection(RestClientState &state, QWidget *parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("restHeadersSection"));
    const auto &c = AppTheme::colors();
    auto *col = sectionColumn(this);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(QStringLiteral("Headers"), c.onSurface, Kit::pt(12), QFont::DemiBold, this));
    m_hidden = Kit::badge(QString(), c.onSurfaceVariant, Kit::pt(10), QFont::DemiBold, {}, this);
    m_hidden->setObjectName(QStringLiteral("restHeadersHidden"));
    head->addWidget(m_hidden);
    head->addStretch(1);
    col->addLayout(head);

    FormRows &rows = state.activeTab().headerRows;
    RestKvTable::Options options;
    options.showAutocomplete = true;
    options.onAdd = [this, &rows] { addRowAndFocus(m_state, rows, this); };
    options.onChanged = [this] { m_state.notify(); };
    options.onRemove = [this, &rows](int index) { removeRowAndRebuild(m_state, rows, index); };
    m_table = new RestKvTable(rows, std::move(options));
    auto *holder = new QWidget;
    auto *holderCol = new QVBoxLayout(holder);
    holderCol->setContentsMargins(0, 0, 0, 0);
    holderCol->addWidget(m_table);
    holderCol->addStretch(1);
    col->addWidget(scrolling(holder, this), 1);
    connect(&state, &RestClientState::changed, this, &RestHeadersSection::updateHidden);
    updateHidden();
}

void RestHeadersSection::updateHidden() {
    if (m_state.tabs.empty()) return;
    const FormRows &rows = m_state.activeTab().headerRows;
    const auto off = std::count_if(rows.begin(), rows.end(), [](const auto &row) { return !row->enabled; });
    m_hidden->setText(QString::number(off) + QStringLiteral(" hidden"));
    m_hidden->setVisible(off > 0);
}

// ---- Body ----

RestBodySection::RestBodySection(RestClientState &state, QWidget *parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("restBodySection"));
    auto *col = sectionColumn(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(scrolling(buildTypeBar(), this), 1);
    const QString &kind = state.activeTab().bodyType;
    if (kind == QLatin1String("urlencoded") || kind == QLatin1String("formData")) {
        m_bulk = Kit::pill(RestStyle::kAccent, QStringLiteral("edit_note"), QStringLiteral("Bulk Edit"), 0.10, 0.35, this);
        m_bulk->setObjectName(QStringLiteral("restBulkEditButton"));
        connect(m_bulk, &QPushButton::clicked, this, &RestBodySection::showBulkEditDialog);
        bar->addWidget(m_bulk);
    }
    col->addLayout(bar);
    QWidget *content = buildContent();
    if (m_table) {
        auto *holder = new QWidget;
        auto *holderCol = new QVBoxLayout(holder);
        holderCol->setContentsMargins(0, 0, 0, 0);
        holderCol->addWidget(content);
        holderCol->addStretch(1);
        col->addWidget(scrolling(holder, this), 1);
    } else {
        col->addWidget(content, 1);
    }
}

QWidget *RestBodySection::buildTypeBar() {
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("restBodyTypeBar"));
    bar->setFixedHeight(34);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    const TabSnapshot &tab = m_state.activeTab();
    static const QList<QPair<QString, QString>> kinds = {{"none", "none"},
                                                         {"raw", "raw"},
                                                         {"formData", "form-data"},
                                                         {"urlencoded", "urlencoded"},
                                                         {"binary", "binary"}};
    for (const auto &[value, label] : kinds) {
        auto *b = chip(label, tab.bodyType == value, bar);
        b->setProperty("kind", value);
        // The kind alone changes: text, rows, file and headers stay.
        connect(b, &QPushButton::clicked, this, [this, value = value] {
            m_state.activeTab().bodyType = value;
            m_state.rebuild();
        });
        m_kindChips << b;
        row->addWidget(b);
    }
    if (tab.bodyType == QLatin1String("raw")) {
        row->addSpacing(4);
        row->addWidget(Kit::divider(bar, QColor(), Qt::Vertical));
        row->addSpacing(4);
        for (const QString &sub : RestKinds::rawSubTypes()) {
            auto *b = chip(sub, tab.rawSubType == sub, bar);
            b->setProperty("subType", sub);
            connect(b, &QPushButton::clicked, this, [this, sub] {
                m_state.activeTab().rawSubType = sub;
                m_state.rebuild();
            });
            m_subChips << b;
            row->addWidget(b);
        }
    }
    row->addStretch(1);
    return bar;
}

QPushButton *RestBodySection::kindChip(const QString &kind) const {
    for (auto *b : m_kindChips)
        if (b->property("kind").toString() == kind) return b;
    return nullptr;
}

QPushButton *RestBodySection::subTypeChip(const QString &subType) const {
    for (auto *b : m_subChips)
        if (b->property("subType").toString() == subType) return b;
    return nullptr;
}

QWidget *RestBodySection::buildContent() {
    const auto &c = AppTheme::colors();
    TabSnapshot &tab = m_state.activeTab();
    const QString &kind = tab.bodyType;
    if (kind == QLatin1String("none")) {
        auto *label = Kit::label(tr_("rest_no_body"), c.onSurfaceVariant, Kit::pt(12), QFont::Normal, this);
        label->setObjectName(QStringLiteral("restNoBody"));
        QFont f = label->font();
        f.setItalic(true);
        label->setFont(f);
        label->setAlignment(Qt::AlignCenter);
        return label;
    }
    if (kind == QLatin1String("raw")) {
        const QString &sub = tab.rawSubType;
        SyntaxCodeEditor::Params params;
        params.controller = &m_state.bodyCtrl();
        params.language = sub == QLatin1String("JSON")   ? QStringLiteral("json")
                          : sub == QLatin1String("Text") ? QStringLiteral("plaintext")
                                                         : QStringLiteral("xml");
        params.isDark = AppTheme::isDark();
        params.accentColor = RestStyle::kAccent;
        auto *editor = new SyntaxCodeEditor(params, this);
        editor->setObjectName(QStringLiteral("restRawBodyEditor"));
        m_raw = editor->textArea();
        static const QHash<QString, QString> hints = {{"JSON", "{\n  \"key\": \"value\"\n}"},
                                                      {"XML", "<root>\n  <key>value</key>\n</root>"},
                                                      {"HTML", "<html>\n  <body></body>\n</html>"},
                                                      {"Text", "Plain text body..."}};
        m_raw->setPlaceholderText(hints.value(sub));
        return editor;
    }
    if (kind == QLatin1String("formData") || kind == QLatin1String("urlencoded")) {
        FormRows &rows = tab.formRows;
        RestKvTable::Options options;
        options.formColumns = kind == QLatin1String("formData");
        options.onAdd = [this, &rows] { addRowAndFocus(m_state, rows, this); };
        options.onChanged = [this] { m_state.notify(); };
        options.onLineChanged = [this] { m_state.rebuild(); };
        options.onRemove = [this, &rows](int index) { removeRowAndRebuild(m_state, rows, index); };
        m_table = new RestKvTable(rows, std::move(options));
        return m_table;
    }
    if (kind == QLatin1String("binary")) return buildBinaryPicker();
    return new QWidget(this);
}

QWidget *RestBodySection::buildBinaryPicker() {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(this);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(6);
    const auto path = m_state.binaryFilePath();
    const auto name = m_state.binaryFileName();
    const QColor tone = path ? c.primary : c.onSurfaceVariant;
    m_binaryBox = new QPushButton(name.value_or(tr_("rest_choose_file_to_send")), box);
    m_binaryBox->setObjectName(QStringLiteral("restBinaryBox"));
    m_binaryBox->setFixedHeight(48);
    m_binaryBox->setCursor(Qt::PointingHandCursor);
    Kit::setButtonIcon(m_binaryBox, QStringLiteral("upload_file"), tone, 20);
    m_binaryBox->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                              " padding: 0 12px; text-align: left; }")
                                   .arg(css(c.onSurface), css(c.surfaceContainerLowest), css(withOpacity(tone, 0.6))));
    connect(m_binaryBox, &QPushButton::clicked, this, [this] {
        // The choice goes to the tab that asked, even when another tab is active by then.
        const QString tabId = m_state.activeTab().id;
        RestClientState *state = &m_state;
        const QPointer<QObject> guard(state);
        FilePicker::openFile(this, tr_("rest_choose_file_to_send")).then(state, [state, guard, tabId](const std::optional<QString> &picked) {
            if (!guard || !picked || !state->tabById(tabId)) return;
            state->binaryFilePaths[tabId] = *picked;
            state->binaryFileNames[tabId] = QFileInfo(*picked).fileName();
            state->rebuild();
        });
    });
    col->addWidget(m_binaryBox);
    if (path) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), RestStyle::kGreen, 14, box));
        auto *shown = Kit::label(*path, c.onSurfaceVariant, SyntaxCodeEditor::codeFont(11), box);
        shown->setObjectName(QStringLiteral("restBinaryPath"));
        shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(shown, 1);
        m_binaryClear = Kit::iconButton(QStringLiteral("close"), c.error, QString(), 14, box);
        m_binaryClear->setObjectName(QStringLiteral("restBinaryClear"));
        connect(m_binaryClear, &QPushButton::clicked, this, [this] {
            m_state.setBinaryFile(std::nullopt, std::nullopt);
            m_state.rebuild();
        });
        line->addWidget(m_binaryClear);
        col->addLayout(line);
    }
    col->addStretch(1);
    return box;
}

void RestBodySection::showBulkEditDialog() {
    const auto &c = AppTheme::colors();
    const bool formData = m_state.activeTab().bodyType == QLatin1String("formData");
    auto *dialog = new CardDialog(this, 440, QStringLiteral("restBulkEditDialog"));
    dialog->setTitle(QStringLiteral("edit_note"), formData ? QStringLiteral("Bulk Edit (form-data)") : QStringLiteral("Bulk Edit (urlencoded)"));
    dialog->setEnterConfirms(false);
    auto *editor = new QPlainTextEdit(RestRowEdits::bulkEditText(m_state.activeTab().formRows));
    editor->setObjectName(QStringLiteral("restBulkEditText"));
    editor->setFont(SyntaxCodeEditor::codeFont(12));
    editor->setPlaceholderText(QStringLiteral("key1: value1\nkey2: value2\nkey3: value3"));
    editor->setFixedSize(400, 260);
    dialog->content()->addWidget(editor);
    auto *cancel = Kit::textButton(tr_("rest_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *apply = Kit::filledButton(c.primary, QString(), tr_("rest_apply"));
    apply->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(apply);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    // The rows of the tab that opened the dialog.
    const QString tabId = m_state.activeTab().id;
    RestClientState *state = &m_state;
    connect(apply, &QPushButton::clicked, state, [state, tabId, dialog, editor] {
        const QString text = editor->toPlainText();
        dialog->close();
        if (TabSnapshot *tab = state->tabById(tabId)) {
            RestRowEdits::applyBulkEdit(tab->formRows, text);
            state->rebuild();
        }
    });
    dialog->open();
    editor->setFocus();
}
