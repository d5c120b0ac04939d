#include "presentation/screens/git_client/git_client_view_adapter.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/git/git_types.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"

void GitClientViewAdapter::snack(const QString &text, bool error) {
    if (m_host) FloatingMessage::show(m_host, text, 3000, error ? GitPalette::kRed : GitPalette::kTeal);
}

QFuture<std::optional<bool>> GitClientViewAdapter::confirm(const QString &title, const QString &body, const QString &confirmLabel,
                                                           bool danger) {
    if (!m_host) return async::ready(std::optional<bool>());
    ConfirmSpec spec;
    spec.title = title;
    spec.text = body;
    spec.cancelText = tr_("gitc_cancel");
    spec.confirmText = confirmLabel;
    spec.destructive = danger;
    // The client's other questions confirm in its teal accent.
    if (!danger) spec.confirmColor = GitPalette::kTeal;
    return askConfirm(m_host, spec).then([](bool yes) { return std::optional<bool>(yes); });
}

QFuture<std::optional<QString>> GitClientViewAdapter::pickFolder(const QString &title) {
    return FilePicker::chooseFolder(m_host, title);
}

bool GitClientViewAdapter::isDark() const { return AppTheme::isDark(); }

QFuture<void> GitClientViewAdapter::editInline(const QString &path, const QString &text, const QString &language, bool dark,
                                               std::function<bool(const QString &)> save) {
    if (!m_editor) return async::ready();
    return m_editor(path, text, language, dark, std::move(save));
}
