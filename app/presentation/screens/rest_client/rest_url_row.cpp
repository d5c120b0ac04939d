#include "presentation/screens/rest_client/rest_url_row.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/screens/rest_client/url_field_with_var_popup.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"

using AppTheme::css;
using AppTheme::withOpacity;

RestUrlRow::RestUrlRow(RestClientState &state, std::function<void()> onSend, QWidget *parent)
    : QWidget(parent), m_state(state), m_onSend(std::move(onSend)) {
    setObjectName(QStringLiteral("restUrlRow"));
    const auto &c = AppTheme::colors();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("restUrlBox"));
    m_box->setFixedHeight(kHeight);
    auto *box = new QHBoxLayout(m_box);
    box->setContentsMargins(0, 0, 8, 0);
    box->setSpacing(0);
    m_method = new QComboBox(m_box);
    m_method->setObjectName(QStringLiteral("restMethodPicker"));
    m_method->setFixedHeight(kHeight);
    m_method->setCursor(Qt::PointingHandCursor);
    for (const QString &method : RestKinds::methods()) {
        m_method->addItem(method);
        m_method->setItemData(m_method->count() - 1, RestStyle::methodColor(method), Qt::ForegroundRole);
    }
    connect(m_method, &QComboBox::activated, this, [this](int index) {
        const QString method = m_method->itemText(index);
        if (method.isEmpty() || method == m_state.activeTab().method) return;
        m_state.activeTab().method = method;
        m_state.notify();
    });
    box->addWidget(m_method);
    box->addWidget(Kit::divider(m_box, withOpacity(c.outlineVariant, 0.8), Qt::Vertical));
    m_url = new UrlFieldWithVarPopup(m_box);
    m_url->setObjectName(QStringLiteral("restUrlField"));
    m_url->setPlaceholderText(tr_("rest_enter_url"));
    m_url->setFont(SyntaxCodeEditor::codeFont(13));
    m_url->setFrame(false);
    m_url->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; padding: 0 10px; }")
                             .arg(css(c.onSurface)));
    connect(m_url, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_bound) m_bound->setText(text);
    });
    connect(m_url, &QLineEdit::returnPressed, this, [this] {
        if (!m_state.activeTab().isLoading && m_onSend) m_onSend();
    });
    box->addWidget(m_url, 1);
    row->addWidget(m_box, 1);

    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("restSendButton"));
    m_send->setFixedHeight(kHeight);
    m_send->setCursor(Qt::PointingHandCursor);
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (!m_state.activeTab().isLoading && m_onSend) m_onSend();
    });
    m_spinner = new BusySpinner(18, Qt::white, m_send);
    m_spinner->hide();
    row->addWidget(m_send);
    refresh();
}

void RestUrlRow::styleMethodBox() {
    const auto &c = AppTheme::colors();
    const QColor color = RestStyle::methodColor(m_state.activeTab().method);
    m_box->setStyleSheet(QStringLiteral("#restUrlBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(css(c.surfaceContainerLowest), css(withOpacity(c.outlineVariant, 0.8))));
    m_method->setStyleSheet(
        QStringLiteral("QComboBox { background: %1; color: %2; border: none; border-top-left-radius: 10px;"
                       " border-bottom-left-radius: 10px; padding: 0 8px 0 14px; font-weight: 700; min-width: 84px; }"
                       "QComboBox::drop-down { border: none; width: 18px; }"
                       "QComboBox QAbstractItemView { background: %3; font-weight: 700; }")
            .arg(css(withOpacity(color, 0.12)), css(color), css(c.surfaceContainerHigh)));
}

void RestUrlRow::applySendLook() {
    const bool loading = m_state.activeTab().isLoading;
    m_send->setEnabled(!loading);
    m_send->setText(loading || m_compact ? QString() : QStringLiteral("Send"));
    if (loading)
        m_send->setIcon(QIcon());
    else
        Kit::setButtonIcon(m_send, QStringLiteral("send"), Qt::white, 16);
    m_send->setMinimumWidth(m_compact ? kHeight : 96);
    m_send->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px;"
                                         " padding: 0 16px; font-weight: 700; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:disabled { background: %3; }")
                              .arg(css(RestStyle::kAccent), css(RestStyle::kAccent.lighter(110)),
                                   css(withOpacity(RestStyle::kAccent, 0.7))));
    m_spinner->setVisible(loading);
    m_spinner->move((m_send->width() - m_spinner->width()) / 2, (m_send->height() - m_spinner->height()) / 2);
}

void RestUrlRow::refresh() {
    TabSnapshot &tab = m_state.activeTab();
    CodeTextController *ctrl = &m_state.urlCtrl();
    if (ctrl != m_bound) {
        disconnect(m_boundConnection);
        m_bound = ctrl;
        m_boundConnection = connect(ctrl, &CodeTextController::changed, this, [this] {
            if (m_bound && m_url->text() != m_bound->text()) {
                m_url->setText(m_bound->text());
                // A caret the text was given with (the query rewritten from the rows) is kept.
                const TextSelection sel = m_bound->selection();
                if (sel.isValid())
                    m_url->setCursorPosition(sel.extent);
                else if (!m_url->hasFocus())
                    m_url->setCursorPosition(0);
            }
        });
    }
    if (m_url->text() != ctrl->text()) {
        m_url->setText(ctrl->text());
        // The address reads from its start, not its end.
        if (!m_url->hasFocus()) m_url->setCursorPosition(0);
    }
    const int index = m_method->findText(tab.method);
    m_method->setCurrentIndex(index);
    if (index < 0) m_method->setEditText(tab.method);
    styleMethodBox();
    applySendLook();
}

void RestUrlRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool compact = event->size().width() < kCompactWidth;
    if (compact != m_compact) {
        m_compact = compact;
    }
    applySendLook();
}
