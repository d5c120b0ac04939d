#include "presentation/screens/rest_client/rest_environments_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/screens/rest_client/rest_folder_name_dialog.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

class EnvTapRow : public QWidget {
public:
    EnvTapRow(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

int enabledCount(const ApiEnvironment &env) {
    int n = 0;
    for (const EnvVariable &v : env.variables) n += v.enabled ? 1 : 0;
    return n;
}

QString monoFieldStyle(const QColor &text) {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 6px; padding: 3px 6px; color: %3; }"
                          "QLineEdit:focus { border-color: %4; }")
        .arg(css(c.surfaceContainer), css(withOpacity(c.outlineVariant, 0.7)), css(text), css(RestStyle::kAccent));
}

} // namespace

RestEnvironmentsPanel::RestEnvironmentsPanel(ApiWorkspaceProvider &store, QWidget *parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("restEnvironmentsPage"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    const auto &c = AppTheme::colors();
    auto *head = new QWidget(this);
    head->setFixedHeight(36);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(12, 0, 6, 0);
    h->addWidget(Kit::caption(QStringLiteral("ENVIRONMENTS"), c.onSurfaceVariant, 10, QFont::Bold, 1.2), 1);
    auto *add = Kit::iconButton(QStringLiteral("add"), c.onSurfaceVariant, tr_("rest_new_environment"), 18, head);
    add->setObjectName(QStringLiteral("restNewEnvButton"));
    connect(add, &QPushButton::clicked, this, &RestEnvironmentsPanel::showCreateEnvDialog);
    h->addWidget(add);
    m_col->addWidget(head);
    // Takes the room the variables leave while none are shown.
    m_col->addStretch(0);
    connect(&m_store, &Store::changed, this, &RestEnvironmentsPanel::sync);
    sync();
}

void RestEnvironmentsPanel::sync() {
    buildList();
    const auto env = m_store.activeEnv();
    const QString id = env ? env->id : QString();
    const int count = env ? int(env->variables.size()) : -1;
    if (id != m_shownEnvId || count != m_shownCount || !m_varsPart) {
        buildVariables();
        return;
    }
    // Same environment, same rows: bring the fields up to date without touching the one typed in.
    for (int i = 0; i < m_rows.size(); ++i) {
        const EnvVariable &v = env->variables[i];
        if (m_rows[i].key->text() != v.key) m_rows[i].key->setText(v.key);
        if (m_rows[i].value->text() != v.value) m_rows[i].value->setText(v.value);
        if (m_rows[i].enabled->isChecked() != v.enabled) {
            const QSignalBlocker block(m_rows[i].enabled);
            m_rows[i].enabled->setChecked(v.enabled);
        }
    }
}

void RestEnvironmentsPanel::buildList() {
    const auto &c = AppTheme::colors();
    if (m_listPart) {
        m_listPart->hide();
        m_listPart->deleteLater();
    }
    m_listPart = new QWidget(this);
    m_listPart->setObjectName(QStringLiteral("restEnvList"));
    m_col->insertWidget(1, m_listPart);
    auto *col = new QVBoxLayout(m_listPart);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const QList<ApiEnvironment> &envs = m_store.environments();
    if (envs.isEmpty()) {
        auto *hint = Kit::label(tr_("rest_no_environment"), c.onSurfaceVariant, 12, QFont::Normal, m_listPart);
        hint->setObjectName(QStringLiteral("restNoEnvironment"));
        hint->setAlignment(Qt::AlignCenter);
        col->addSpacing(24);
        col->addWidget(hint);
        return;
    }
    auto *scroll = new QScrollArea(m_listPart);
    scroll->setFixedHeight(120);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(6, 0, 6, 0);
    rows->setSpacing(2);
    const auto active = m_store.activeEnv();
    for (const ApiEnvironment &env : envs) {
        const bool on = active && active->id == env.id;
        const QString id = env.id;
        auto *row = new EnvTapRow([this, id] { m_store.setActiveEnvironment(id); }, inner);
        const QString name = QStringLiteral("restEnvRow_") + QString::number(rows->count());
        row->setObjectName(name);
        row->setProperty("envId", id);
        row->setProperty("active", on);
        row->setStyleSheet(on ? QStringLiteral("#%1 { background: %2; border-left: 3px solid %3; border-radius: 6px; }")
                                    .arg(name, css(withOpacity(RestStyle::kAccent, 0.10)), css(RestStyle::kAccent))
                              : QStringLiteral("#%1 { background: transparent; border-left: 3px solid transparent; }").arg(name));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 4, 2, 4);
        h->setSpacing(8);
        auto *dot = new QLabel(row);
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(css(on ? RestStyle::kAccent : QColor(0x9E, 0x9E, 0x9E))));
        h->addWidget(dot);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::label(env.name, c.onSurface, 12, on ? QFont::Bold : QFont::Normal, row));
        auto *count = Kit::label(trCount_(enabledCount(env), "rest_var_active"), c.onSurfaceVariant, 10,
                                 QFont::Normal, row);
        count->setObjectName(QStringLiteral("restEnvCount"));
        texts->addWidget(count);
        h->addLayout(texts, 1);
        auto *del = Kit::iconButton(QStringLiteral("delete_outline"), c.error, QString(), 16, row);
        del->setObjectName(QStringLiteral("restEnvDelete"));
        connect(del, &QPushButton::clicked, this, [this, id] { m_store.deleteEnvironment(id); });
        h->addWidget(del);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll);
}

void RestEnvironmentsPanel::buildVariables() {
    const auto &c = AppTheme::colors();
    if (m_varsPart) {
        m_varsPart->hide();
        m_varsPart->deleteLater();
        m_varsPart = nullptr;
    }
    m_rows.clear();
    const auto env = m_store.activeEnv();
    m_shownEnvId = env ? env->id : QString();
    m_shownCount = env ? int(env->variables.size()) : -1;
    if (!env) return;
    m_varsPart = new QWidget(this);
    m_varsPart->setObjectName(QStringLiteral("restEnvVariables"));
    m_col->insertWidget(m_col->count() - 1, m_varsPart, 1);
    auto *col = new QVBoxLayout(m_varsPart);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *line = new QFrame(m_varsPart);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(css(c.divider)));
    col->addWidget(line);
    auto *head = new QWidget(m_varsPart);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(12, 6, 6, 6);
    auto *title = Kit::label((tr_("rest_variables_caps") + QStringLiteral(" · ") + env->name).toUpper(), c.onSurfaceVariant, 10, QFont::Bold,
                             head);
    title->setObjectName(QStringLiteral("restEnvVarsTitle"));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(title, 1);
    auto *add = Kit::iconButton(QStringLiteral("add"), RestStyle::kAccent, QString(), 16, head);
    add->setObjectName(QStringLiteral("restEnvAddVar"));
    connect(add, &QPushButton::clicked, this, &RestEnvironmentsPanel::addVariable);
    h->addWidget(add);
    col->addWidget(head);
    auto *scroll = new QScrollArea(m_varsPart);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(8, 0, 8, 8);
    rows->setSpacing(4);
    for (int i = 0; i < env->variables.size(); ++i) {
        const EnvVariable &v = env->variables[i];
        auto *row = new QWidget(inner);
        auto *rh = new QHBoxLayout(row);
        rh->setContentsMargins(0, 0, 0, 0);
        rh->setSpacing(4);
        VarRow vr;
        vr.enabled = new QCheckBox(row);
        vr.enabled->setChecked(v.enabled);
        vr.key = new QLineEdit(v.key, row);
        vr.key->setPlaceholderText(QStringLiteral("KEY"));
        vr.key->setFont(AppTheme::monospaceFont(9));
        vr.key->setStyleSheet(monoFieldStyle(RestStyle::kAccent));
        vr.value = new QLineEdit(v.value, row);
        vr.value->setPlaceholderText(QStringLiteral("value"));
        vr.value->setFont(AppTheme::monospaceFont(9));
        vr.value->setStyleSheet(monoFieldStyle(c.onSurface));
        // Show the start of a long key or value.
        vr.key->setCursorPosition(0);
        vr.value->setCursorPosition(0);
        auto *remove = Kit::iconButton(QStringLiteral("remove_circle_outline"), c.error, QString(), 14, row);
        vr.remove = remove;
        rh->addWidget(vr.enabled);
        rh->addWidget(vr.key, 2);
        rh->addWidget(vr.value, 3);
        rh->addWidget(remove);
        // The row's position at the time of the edit names the variable.
        connect(vr.enabled, &QCheckBox::toggled, this, [this, i](bool on) { editVariable(i, [on](EnvVariable &x) { x.enabled = on; }); });
        connect(vr.key, &QLineEdit::textEdited, this, [this, i](const QString &t) { editVariable(i, [t](EnvVariable &x) { x.key = t; }); });
        connect(vr.value, &QLineEdit::textEdited, this,
                [this, i](const QString &t) { editVariable(i, [t](EnvVariable &x) { x.value = t; }); });
        connect(remove, &QPushButton::clicked, this, [this, i] { removeVariable(i); });
        m_rows.append(vr);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
}

void RestEnvironmentsPanel::editVariable(int index, const std::function<void(EnvVariable &)> &change) {
    const auto env = m_store.activeEnv();
    if (!env || index < 0 || index >= env->variables.size()) return;
    QList<EnvVariable> vars = env->variables;
    change(vars[index]);
    m_store.updateEnvironment(env->copyWith(vars));
}

void RestEnvironmentsPanel::addVariable() {
    const auto env = m_store.activeEnv();
    if (!env) return;
    QList<EnvVariable> vars = env->variables;
    vars.append(EnvVariable{});
    m_store.updateEnvironment(env->copyWith(vars));
}

void RestEnvironmentsPanel::removeVariable(int index) {
    const auto env = m_store.activeEnv();
    if (!env || index < 0 || index >= env->variables.size()) return;
    QList<EnvVariable> vars = env->variables;
    vars.removeAt(index);
    m_store.updateEnvironment(env->copyWith(vars));
}

void RestEnvironmentsPanel::showCreateEnvDialog() {
    ApiWorkspaceProvider *store = &m_store;
    auto *d = new RestFolderNameDialog(this, QStringLiteral("New Environment"), tr_("rest_create"), QString(), tr_("rest_environment_name"),
                                       [store](const QString &name) { store->createEnvironment(name); });
    d->setObjectName(QStringLiteral("restCreateEnvDialog"));
    d->field()->setPlaceholderText(QStringLiteral("Development, Staging, Production..."));
    d->open();
}

OverlayPanel *RestEnvironmentsPanel::showEnvManager(QWidget *host, ApiWorkspaceProvider &store, std::function<void()> manageEnv) {
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(host, OverlayPanel::Placement::bottomSheet, QSize(560, 520), 0.55, 20);
    sheet->setObjectName(QStringLiteral("restEnvChooser"));
    sheet->setFitContent(true);
    QVBoxLayout *box = sheet->bodyLayout();
    box->setContentsMargins(16, 12, 16, 16);
    box->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(tr_("rest_choose_environment"), c.onSurface, 15, QFont::Bold), 1);
    auto *manage = Kit::textButton(tr_("rest_manage_env"));
    manage->setObjectName(QStringLiteral("restManageEnv"));
    Kit::setButtonIcon(manage, QStringLiteral("tune"), c.primary, 16);
    QPointer<OverlayPanel> guard(sheet);
    QObject::connect(manage, &QPushButton::clicked, sheet, [guard, manageEnv] {
        if (guard) guard->close();
        if (manageEnv) manageEnv();
    });
    head->addWidget(manage);
    box->addLayout(head);
    ApiWorkspaceProvider *s = &store;
    const auto active = store.activeEnv();
    const auto row = [&](const QString &objectName, const QString &icon, const QString &title, const QString &subtitle, bool checked,
                         const QColor &checkColor, std::optional<QString> id) {
        auto *r = new EnvTapRow(
            [guard, s, id] {
                s->setActiveEnvironment(id);
                if (guard) guard->close();
            },
            sheet->body());
        r->setObjectName(objectName);
        r->setProperty("checked", checked);
        auto *h = new QHBoxLayout(r);
        h->setContentsMargins(8, 6, 8, 6);
        h->setSpacing(12);
        h->addWidget(Kit::iconLabel(icon, c.onSurfaceVariant, 20));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::label(title, c.onSurface, 13, QFont::DemiBold));
        if (!subtitle.isEmpty()) {
            auto *sub = Kit::label(subtitle, c.onSurfaceVariant, 11);
            sub->setObjectName(QStringLiteral("restEnvChooserCount"));
            texts->addWidget(sub);
        }
        h->addLayout(texts, 1);
        if (checked) h->addWidget(Kit::iconLabel(QStringLiteral("check"), checkColor, 18));
        box->addWidget(r);
    };
    int index = 0;
    for (const ApiEnvironment &env : store.environments())
        row(QStringLiteral("restEnvChoice_%1").arg(index++), QStringLiteral("layers"), env.name,
            trCount_(enabledCount(env), "rest_variables_active"), active && active->id == env.id,
            RestStyle::kAccent, env.id);
    row(QStringLiteral("restEnvChoiceNone"), QStringLiteral("block"), QStringLiteral("No Environment"), QString(), !active,
        c.onSurfaceVariant, std::nullopt);
    sheet->open();
    return sheet;
}
