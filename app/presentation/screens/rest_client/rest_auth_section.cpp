#include "presentation/screens/rest_client/rest_auth_section.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/screens/rest_client/rest_row_edits.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

struct KindLook {
    const char *kind;
    const char *descKey;
    const char *icon;
    quint32 argb;
};
const KindLook kKinds[] = {
    {"No Auth", "", "lock_open", 0xFF94A3B8},
    {"Bearer Token", "rest_auth_desc_bearer", "token", 0xFF6366F1},
    {"Basic Auth", "rest_auth_desc_basic", "person", 0xFF10B981},
    {"JWT Bearer", "rest_auth_desc_jwt", "verified_user", 0xFFF59E0B},
    {"API Key", "rest_auth_desc_apikey", "key", 0xFF0EA5E9},
    {"Digest Auth", "rest_auth_desc_digest", "fingerprint", 0xFF8B5CF6},
    {"OAuth 1.0", "rest_auth_desc_oauth1", "shield", 0xFFEF4444},
    {"OAuth 2.0", "rest_auth_desc_oauth2", "security", 0xFFF97316},
};

const KindLook &lookOf(const QString &kind) {
    for (const auto &look : kKinds)
        if (kind == QLatin1String(look.kind)) return look;
    return kKinds[0];
}

QString authFieldCss() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                          " padding: 6px 8px; }"
                          "QLineEdit:focus, QPlainTextEdit:focus { border-color: %4; }")
        .arg(css(c.surfaceContainerLowest), css(c.onSurface), css(withOpacity(c.outlineVariant, 0.8)), css(c.primary));
}

} // namespace

QString RestAuthKinds::description(const QString &kind) {
    const KindLook &look = lookOf(kind);
    return *look.descKey ? tr_(look.descKey) : QString();
}

QString RestAuthKinds::icon(const QString &kind) { return QString::fromLatin1(lookOf(kind).icon); }
QColor RestAuthKinds::color(const QString &kind) { return QColor::fromRgba(lookOf(kind).argb); }

RestAuthSection::RestAuthSection(RestClientState &state, QWidget *parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("restAuthSection"));
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(8);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    const QString kind = state.activeTab().authType;
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(QStringLiteral("Auth Type"), c.onSurface, Kit::pt(12), QFont::DemiBold, body));
    head->addStretch(1);
    if (kind != QLatin1String("No Auth")) {
        m_clear = Kit::textButton(QStringLiteral("Clear"), body);
        m_clear->setObjectName(QStringLiteral("restAuthClear"));
        Kit::setButtonIcon(m_clear, QStringLiteral("clear"), c.error, 14);
        m_clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 2px 6px; }"
                                              "QPushButton:hover { background: %2; border-radius: 6px; }")
                                   .arg(css(c.error), css(withOpacity(c.error, 0.08))));
        connect(m_clear, &QPushButton::clicked, this, [this] {
            m_state.activeTab().authType = QStringLiteral("No Auth");
            m_state.rebuild();
        });
        head->addWidget(m_clear);
    }
    col->addLayout(head);

    m_kind = new QComboBox(body);
    m_kind->setObjectName(QStringLiteral("restAuthKind"));
    m_kind->setMinimumHeight(34);
    for (const QString &k : RestKinds::authTypes()) {
        m_kind->addItem(MaterialIcons::icon(RestAuthKinds::icon(k), RestAuthKinds::color(k), 16), k);
        m_kind->setItemData(m_kind->count() - 1, RestAuthKinds::color(k), Qt::ForegroundRole);
    }
    m_kind->setCurrentText(kind);
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        m_state.activeTab().authType = m_kind->itemText(index);
        m_state.rebuild();
    });
    col->addWidget(m_kind);
    if (kind != QLatin1String("No Auth")) {
        auto *desc = Kit::label(RestAuthKinds::description(kind), c.onSurfaceVariant, Kit::pt(11), QFont::Normal, body);
        desc->setObjectName(QStringLiteral("restAuthDescription"));
        QFont f = desc->font();
        f.setItalic(true);
        desc->setFont(f);
        desc->setWordWrap(true);
        col->addWidget(desc);
    }
    col->addWidget(Kit::divider(body));
    col->addWidget(buildPanel());
    col->addStretch(1);
}

QWidget *RestAuthSection::buildPanel() {
    const auto &c = AppTheme::colors();
    TabSnapshot &tab = m_state.activeTab();
    const QString kind = tab.authType;
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("restAuthPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(6);

    if (kind == QLatin1String("No Auth")) {
        col->addSpacing(12);
        col->addWidget(Kit::iconLabel(QStringLiteral("lock_open"), withOpacity(c.onSurfaceVariant, 0.5), 40, panel), 0, Qt::AlignHCenter);
        auto *none = Kit::label(tr_("rest_no_auth_used"), c.onSurfaceVariant, Kit::pt(12), QFont::Normal, panel);
        none->setObjectName(QStringLiteral("restNoAuth"));
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none);
        return panel;
    }

    struct Field {
        QString label;
        CodeTextController *ctrl;
        QString hint;
        bool mono = false;
        bool hidden = false;
        QString *copyInto = nullptr; // the tab field that follows every edit
        bool paste = false;
    };
    const auto addField = [&](const Field &f) {
        col->addWidget(Kit::label(f.label, c.onSurfaceVariant, Kit::pt(11), QFont::DemiBold, panel));
        auto *row = new QHBoxLayout;
        auto *edit = new QLineEdit(f.ctrl->text(), panel);
        edit->setObjectName(QStringLiteral("restAuthField_") + f.label);
        edit->setPlaceholderText(f.hint);
        edit->setStyleSheet(authFieldCss());
        if (f.mono) edit->setFont(SyntaxCodeEditor::codeFont(12));
        if (f.hidden) {
            // Tokens and secrets are masked too; the eye shows them on demand.
            edit->setEchoMode(QLineEdit::Password);
            QAction *reveal = edit->addAction(MaterialIcons::icon(QStringLiteral("visibility"), c.onSurfaceVariant, 16),
                                              QLineEdit::TrailingPosition);
            reveal->setObjectName(QStringLiteral("restAuthReveal"));
            reveal->setToolTip(QStringLiteral("Show"));
            connect(reveal, &QAction::triggered, edit, [edit, reveal] {
                const bool masked = edit->echoMode() == QLineEdit::Password;
                edit->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
                reveal->setIcon(MaterialIcons::icon(masked ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                                    AppTheme::colors().onSurfaceVariant, 16));
            });
        }
        CodeTextController *ctrl = f.ctrl;
        QString *copyInto = f.copyInto;
        connect(edit, &QLineEdit::textEdited, this, [ctrl, copyInto](const QString &text) {
            ctrl->setText(text);
            if (copyInto) *copyInto = text;
        });
        row->addWidget(edit, 1);
        if (f.paste) {
            auto *paste = Kit::iconButton(QStringLiteral("content_paste"), c.onSurfaceVariant, QStringLiteral("Paste"), 16, panel);
            paste->setObjectName(QStringLiteral("restAuthPaste"));
            connect(paste, &QPushButton::clicked, this, &RestAuthSection::pasteToken);
            row->addWidget(paste);
        }
        col->addLayout(row);
    };
    const auto choices = [&](const QString &label, QString &field, const QList<QPair<QString, QString>> &options) {
        col->addWidget(Kit::label(label, c.onSurfaceVariant, Kit::pt(11), QFont::DemiBold, panel));
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        for (const auto &[value, text] : options) {
            const bool selected = field == value;
            auto *b = new QPushButton(text, panel);
            b->setObjectName(QStringLiteral("restAuthChoice_") + value);
            b->setCursor(Qt::PointingHandCursor);
            b->setCheckable(true);
            b->setChecked(selected);
            Kit::setButtonIcon(b, selected ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                               selected ? c.primary : c.onSurfaceVariant, 16);
            b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: %3px solid %4; border-radius: 8px;"
                                            " padding: 6px 10px; font-weight: %5; text-align: left; }")
                                 .arg(css(selected ? c.primary : c.onSurface),
                                      css(selected ? withOpacity(c.primary, 0.12) : QColor(Qt::transparent)),
                                      selected ? QStringLiteral("1.5") : QStringLiteral("1"),
                                      css(selected ? c.primary : c.outlineVariant), selected ? QStringLiteral("600") : QStringLiteral("400")));
            QString *target = &field;
            connect(b, &QPushButton::clicked, this, [this, target, value = value] {
                *target = value;
                m_state.rebuild();
            });
            row->addWidget(b, 1);
        }
        col->addLayout(row);
    };

    if (kind == QLatin1String("Bearer Token")) {
        addField({QStringLiteral("Token"), &m_state.authTokenCtrl(), QStringLiteral("eyJhbGciOiJIUzI1NiIs..."), true, true, nullptr, true});
    } else if (kind == QLatin1String("Basic Auth")) {
        addField({QStringLiteral("Username"), &m_state.authUserCtrl(), QStringLiteral("username")});
        addField({QStringLiteral("Password"), &m_state.authPassCtrl(), QStringLiteral("••••••••"), false, true});
    } else if (kind == QLatin1String("JWT Bearer")) {
        col->addWidget(Kit::label(QStringLiteral("Algorithm"), c.onSurfaceVariant, Kit::pt(11), QFont::DemiBold, panel));
        auto *alg = new QComboBox(panel);
        alg->setObjectName(QStringLiteral("restAuthJwtAlgorithm"));
        alg->addItems({QStringLiteral("HS256"), QStringLiteral("HS384"), QStringLiteral("HS512"), QStringLiteral("RS256")});
        alg->setCurrentText(tab.authJwtAlgorithm);
        connect(alg, &QComboBox::activated, this, [this, alg](int index) {
            m_state.activeTab().authJwtAlgorithm = alg->itemText(index);
            m_state.rebuild();
        });
        col->addWidget(alg);
        addField({QStringLiteral("Secret"), &m_state.authTokenCtrl(), QStringLiteral("JWT secret key"), true, true});
        col->addWidget(Kit::label(QStringLiteral("Payload (JSON)"), c.onSurfaceVariant, Kit::pt(11), QFont::DemiBold, panel));
        auto *payload = new QPlainTextEdit(m_state.authJwtPayloadCtrl().text(), panel);
        payload->setObjectName(QStringLiteral("restAuthField_Payload (JSON)"));
        payload->setPlaceholderText(QStringLiteral("{\"sub\": \"1234\", \"name\": \"User\"}"));
        payload->setFont(SyntaxCodeEditor::codeFont(12));
        payload->setStyleSheet(authFieldCss());
        payload->setFixedHeight(QFontMetrics(payload->font()).lineSpacing() * 5 + 18);
        CodeTextController *ctrl = &m_state.authJwtPayloadCtrl();
        QString *field = &tab.authJwtPayload;
        connect(payload, &QPlainTextEdit::textChanged, this, [payload, ctrl, field] {
            ctrl->setText(payload->toPlainText());
            *field = payload->toPlainText();
        });
        col->addWidget(payload);
    } else if (kind == QLatin1String("API Key")) {
        addField({QStringLiteral("Key Name"), &m_state.apiKeyNameCtrl(), QStringLiteral("X-API-Key"), false, false, &tab.apiKeyName});
        addField({QStringLiteral("Value"), &m_state.apiKeyValueCtrl(), QStringLiteral("api_key_value..."), true, true, &tab.apiKeyValue});
        choices(QStringLiteral("Add to"), tab.apiKeyAddTo, {{"header", "Header"}, {"query", "Query Params"}});
    } else if (kind == QLatin1String("Digest Auth")) {
        addField({QStringLiteral("Username"), &m_state.authDigestUserCtrl(), QStringLiteral("username"), false, false, &tab.authDigestUser});
        addField({QStringLiteral("Password"), &m_state.authDigestPassCtrl(), QStringLiteral("••••••••"), false, true, &tab.authDigestPass});
        addField({QStringLiteral("Realm (optional)"), &m_state.authDigestRealmCtrl(), QStringLiteral("api.example.com"), false, false,
                  &tab.authDigestRealm});
    } else if (kind == QLatin1String("OAuth 1.0")) {
        addField({QStringLiteral("Consumer Key"), &m_state.authUserCtrl(), QStringLiteral("oauth_consumer_key"), true});
        addField({QStringLiteral("Consumer Secret"), &m_state.authPassCtrl(), QStringLiteral("consumer_secret"), true, true});
        addField({QStringLiteral("Access Token"), &m_state.authTokenCtrl(), QStringLiteral("oauth_token"), true, true});
    } else if (kind == QLatin1String("OAuth 2.0")) {
        addField({QStringLiteral("Access Token"), &m_state.authOAuthTokenCtrl(), QStringLiteral("Paste access token..."), true, true,
                  &tab.authOAuthToken, true});
        choices(QStringLiteral("Add token to"), tab.authOAuthAddTo, {{"header", "Authorization Header"}, {"query", "Query Params"}});
    }

    if (kind != QLatin1String("Digest Auth")) {
        col->addSpacing(6);
        m_apply = Kit::filledButton(c.primary, QStringLiteral("check"), tr_("rest_apply_to_request"), panel);
        m_apply->setObjectName(QStringLiteral("restAuthApply"));
        m_apply->setMinimumHeight(38);
        connect(m_apply, &QPushButton::clicked, this, &RestAuthSection::apply);
        col->addWidget(m_apply);
    }
    return panel;
}

void RestAuthSection::apply() {
    QWidget *anchor = window();
    std::optional<RestRowEdits::Applied> applied;
    try {
        auto &store = stores<ApiWorkspaceProvider>();
        applied = RestRowEdits::applyAuth(m_state, [&store](const QString &text) { return store.replaceVariables(text); });
    } catch (const AppException &e) {
        FloatingMessage::show(anchor, displayMessage(e), 3000, AppTheme::colors().error);
        return;
    }
    if (!applied) return;
    const std::optional<QString> message = applied->message;
    m_state.rebuild();
    if (message) FloatingMessage::show(anchor, *message, 2000, RestStyle::kGreen);
}

void RestAuthSection::pasteToken() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    TabSnapshot &tab = m_state.activeTab();
    if (tab.authType == QLatin1String("OAuth 2.0")) {
        m_state.authOAuthTokenCtrl().setText(text.trimmed());
        tab.authOAuthToken = text.trimmed();
    } else {
        m_state.authTokenCtrl().setText(text.trimmed());
    }
    m_state.rebuild();
}
