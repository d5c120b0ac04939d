#include "presentation/screens/rest_client/url_field_with_var_popup.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/services/rest_client/rest_request_text.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

const QColor kPresent(0xEF, 0x6C, 0x00);
const QColor kMissing(0xEF, 0x44, 0x44);
const QColor kPanel(0x1A, 0x1A, 0x2E);
const QColor kPanelText(0xE5, 0xE7, 0xEB);

} // namespace

// ---- one variable ----

VarPopupRow::VarPopupRow(const QString &name, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_name(name), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("restVarPopupRow"));
    setMinimumHeight(36); // the panel is sized before its rows settle
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);
    m_chip = new QLabel(QStringLiteral("{{") + name + QStringLiteral("}}"), this);
    m_chip->setObjectName(QStringLiteral("restVarChip"));
    m_chip->setFont(SyntaxCodeEditor::codeFont(12));
    row->addWidget(m_chip);

    m_valueBox = new QPushButton(this);
    m_valueBox->setObjectName(QStringLiteral("restVarValue"));
    m_valueBox->setCursor(Qt::PointingHandCursor);
    m_valueBox->setFocusPolicy(Qt::NoFocus);
    m_valueBox->setLayoutDirection(Qt::RightToLeft); // the pencil at the right
    connect(m_valueBox, &QPushButton::clicked, this, &VarPopupRow::startEdit);
    row->addWidget(m_valueBox, 1);

    m_editRow = new QWidget(this);
    auto *edit = new QHBoxLayout(m_editRow);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->setSpacing(4);
    m_editor = new QLineEdit(m_editRow);
    m_editor->setObjectName(QStringLiteral("restVarEditor"));
    m_editor->setFont(SyntaxCodeEditor::codeFont(12));
    m_editor->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 2px 6px; }")
                                .arg(css(kPanel.lighter(140)), css(kPanelText), css(withOpacity(kPresent, 0.6))));
    connect(m_editor, &QLineEdit::returnPressed, this, &VarPopupRow::save);
    edit->addWidget(m_editor, 1);
    auto *ok = Kit::iconButton(QStringLiteral("check"), QColor(0x10, 0xB9, 0x81), QString(), 16, m_editRow);
    ok->setObjectName(QStringLiteral("restVarSave"));
    connect(ok, &QPushButton::clicked, this, &VarPopupRow::save);
    edit->addWidget(ok);
    auto *no = Kit::iconButton(QStringLiteral("close"), kMissing, QString(), 16, m_editRow);
    no->setObjectName(QStringLiteral("restVarCancel"));
    connect(no, &QPushButton::clicked, this, &VarPopupRow::cancel);
    edit->addWidget(no);
    row->addWidget(m_editRow, 1);
    updateView();
}

void VarPopupRow::setValue(const QString &value, bool defined) {
    m_value = value;
    m_defined = defined;
    if (!m_editing) m_editor->setText(value);
    updateView();
}

void VarPopupRow::updateView() {
    const QColor tone = m_defined ? kPresent : kMissing;
    m_chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 2px 6px; }")
                              .arg(css(tone), css(withOpacity(tone, 0.15))));
    const bool empty = m_value.isEmpty();
    m_valueBox->setText(empty ? (m_defined ? tr_("rest_empty_value") : tr_("rest_not_found_in_env")) : m_value);
    Kit::setButtonIcon(m_valueBox, QStringLiteral("edit"), withOpacity(kPanelText, 0.5), 12);
    m_valueBox->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px;"
                                             " padding: 3px 8px; text-align: left;%3 }")
                                  .arg(css(empty ? withOpacity(kPanelText, 0.45) : kPanelText), css(withOpacity(Qt::white, 0.05)),
                                       empty ? QStringLiteral(" font-style: italic;") : QString()));
    m_valueBox->setVisible(!m_editing);
    m_editRow->setVisible(m_editing);
}

void VarPopupRow::startEdit() {
    if (m_callbacks.onEditStart) m_callbacks.onEditStart();
    m_editing = true;
    updateView();
    m_editor->setText(m_value);
    QTimer::singleShot(50, m_editor, [editor = m_editor] { editor->setFocus(); });
}

void VarPopupRow::cancel() {
    m_editing = false;
    m_editor->setText(m_value);
    updateView();
    if (m_callbacks.onClose) m_callbacks.onClose();
}

void VarPopupRow::save() {
    const QString text = m_editor->text();
    m_editing = false;
    updateView();
    if (m_callbacks.onSave) m_callbacks.onSave(text);
}

// ---- the field ----

UrlFieldWithVarPopup::UrlFieldWithVarPopup(QWidget *parent) : QLineEdit(parent), m_store(stores<ApiWorkspaceProvider>()) {
    connect(this, &QLineEdit::textChanged, this, &UrlFieldWithVarPopup::onUrlChanged);
    connect(&m_store, &Store::changed, this, [this] {
        if (m_shown) buildOverlayEntry();
    });
}

UrlFieldWithVarPopup::~UrlFieldWithVarPopup() {
    removeOverlay();
}

QStringList UrlFieldWithVarPopup::extractVarKeys(const QString &url) {
    return RestRequestText::variableNames(url);
}

QList<VarPopupRow *> UrlFieldWithVarPopup::popupRows() const {
    QList<VarPopupRow *> out;
    for (const QString &name : m_order) out << m_rows.value(name);
    return out;
}

void UrlFieldWithVarPopup::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    showPopupIfNeeded();
}

void UrlFieldWithVarPopup::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    QTimer::singleShot(kFocusLossWaitMs, this, [this] {
        if (!hasFocus() && !m_hovering && !m_editing) removeOverlay();
    });
}

void UrlFieldWithVarPopup::onUrlChanged() {
    const bool braces = text().contains(QLatin1String("{{"));
    if (braces && hasFocus())
        showPopupIfNeeded();
    else if (!braces && !m_hovering && !m_editing)
        removeOverlay();
    else if (m_shown)
        buildOverlayEntry();
}

void UrlFieldWithVarPopup::showPopupIfNeeded() {
    if (!text().contains(QLatin1String("{{"))) return removeOverlay();
    m_shown = true;
    buildOverlayEntry();
}

void UrlFieldWithVarPopup::buildOverlayEntry() {
    const QStringList names = extractVarKeys(text());
    if (names.isEmpty()) {
        // Two braces alone, or a name the pattern does not take: nothing to list.
        QTimer::singleShot(0, this, [this] {
            if (extractVarKeys(text()).isEmpty()) removeOverlay();
        });
        return;
    }
    if (!window() || window() == this) return;
    if (!m_popup) {
        auto *frame = new QFrame(window());
        frame->setObjectName(QStringLiteral("restVarPopup"));
        frame->setAttribute(Qt::WA_StyledBackground);
        frame->setStyleSheet(QStringLiteral("#restVarPopup { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(css(kPanel), css(withOpacity(kPresent, 0.5))));
        frame->setFixedWidth(kPopupWidth);
        auto *col = new QVBoxLayout(frame);
        col->setContentsMargins(0, 6, 0, 8);
        col->setSpacing(2);
        auto *head = new QHBoxLayout;
        head->setContentsMargins(12, 0, 6, 4);
        head->setSpacing(6);
        head->addWidget(Kit::iconLabel(QStringLiteral("data_object"), kPresent, 14, frame));
        head->addWidget(Kit::label(tr_("rest_variables_in_url"), kPanelText, Kit::pt(11), QFont::DemiBold, frame));
        head->addStretch(1);
        m_envLabel = Kit::label(QString(), withOpacity(kPanelText, 0.6), Kit::pt(10), QFont::Normal, frame);
        m_envLabel->setObjectName(QStringLiteral("restVarPopupEnv"));
        head->addWidget(m_envLabel);
        auto *close = Kit::iconButton(QStringLiteral("close"), withOpacity(kPanelText, 0.7), QString(), 14, frame);
        close->setObjectName(QStringLiteral("restVarPopupClose"));
        close->setFocusPolicy(Qt::NoFocus);
        connect(close, &QPushButton::clicked, this, &UrlFieldWithVarPopup::removeOverlay);
        head->addWidget(close);
        col->addLayout(head);
        m_rowsLayout = new QVBoxLayout;
        m_rowsLayout->setSpacing(0);
        col->addLayout(m_rowsLayout);
        frame->installEventFilter(this);
        window()->installEventFilter(this);
        m_popup = frame;
    }
    const auto env = m_store.activeEnv();
    m_envLabel->setText(env ? env->name : QStringLiteral("—"));
    const VariableMap vars = m_store.activeVars();
    const auto lookup = [&vars](const QString &name) -> std::optional<QString> {
        for (const auto &[key, value] : vars)
            if (key == name) return value;
        return std::nullopt;
    };
    // Rows of names still in the URL stay, so an edit in progress keeps its text.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (names.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        it.value()->hide();
        it = m_rows.erase(it);
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        VarPopupRow *row = m_rows.value(name);
        if (!row) {
            VarPopupRow::Callbacks callbacks;
            callbacks.onEditStart = [this] { m_editing = true; };
            callbacks.onClose = [this] { closePopupFromInteraction(); };
            callbacks.onSave = [this, name](const QString &value) {
                saveValue(name, value, m_rows.value(name) && m_rows.value(name)->isDefined());
            };
            row = new VarPopupRow(name, std::move(callbacks), m_popup);
            m_rows.insert(name, row);
        }
        m_rowsLayout->removeWidget(row);
        m_rowsLayout->insertWidget(i, row);
        // A child made under a shown panel stays hidden until shown, and the layout leaves
        // hidden rows out of the panel's height.
        row->show();
        const auto value = lookup(name);
        row->setValue(value.value_or(QString()), value.has_value());
    }
    m_order = names;
    // Rows made just now must be laid out before the panel takes its height.
    m_popup->layout()->activate();
    m_popup->setFixedHeight(m_popup->layout()->sizeHint().height());
    place();
    m_popup->show();
    m_popup->raise();
}

void UrlFieldWithVarPopup::place() {
    if (!m_popup) return;
    QWidget *anchor = parentWidget() ? parentWidget() : this;
    m_popup->move(anchor->mapTo(window(), QPoint(0, anchor->height() + 4)));
}

void UrlFieldWithVarPopup::saveValue(const QString &name, const QString &value, bool defined) {
    if (defined) {
        m_store.updateVariableValue(name, value);
    } else if (auto env = m_store.activeEnv()) {
        QList<EnvVariable> vars = env->variables;
        vars.append({name, value, true, QStringLiteral("Ditambahkan via URL")});
        m_store.updateEnvironment(env->copyWith(vars));
    }
    closePopupFromInteraction();
}

void UrlFieldWithVarPopup::closePopupFromInteraction() {
    m_editing = false;
    m_hovering = false;
    setFocus();
    if (m_shown) buildOverlayEntry();
}

void UrlFieldWithVarPopup::removeOverlay() {
    if (m_popup) {
        window()->removeEventFilter(this);
        m_popup->hide();
        m_popup->deleteLater();
    }
    m_popup = nullptr;
    m_rows.clear();
    m_order.clear();
    m_rowsLayout = nullptr;
    m_envLabel = nullptr;
    m_shown = false;
    m_hovering = false;
    m_editing = false;
}

bool UrlFieldWithVarPopup::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_popup) {
        if (event->type() == QEvent::Enter) m_hovering = true;
        if (event->type() == QEvent::Leave) {
            m_hovering = false;
            if (!hasFocus() && !m_editing)
                QTimer::singleShot(kPointerExitWaitMs, this, [this] {
                    if (!hasFocus() && !m_hovering && !m_editing) removeOverlay();
                });
        }
    } else if (m_popup && watched == window() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
    }
    return QLineEdit::eventFilter(watched, event);
}
