#pragma once
// The git client engine's view on a real widget: message bars through FloatingMessage (3 s,
// red or teal), questions through askConfirm (the confirm button in the error colour when
// dangerous, else in the client's teal), the folder picker through FilePicker. The inline edit dialog belongs to the
// screen; until one is set the engine offers no in-place editing.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "domain/services/git/git_client_screen_state.h"

class GitClientViewAdapter : public GitClientView {
public:
    explicit GitClientViewAdapter(QWidget *host) : m_host(host) {}

    bool isShown() const override { return !m_host.isNull(); }
    void snack(const QString &text, bool error) override;
    // askConfirm tells no dismissal from cancel: both answer false.
    QFuture<std::optional<bool>> confirm(const QString &title, const QString &body, const QString &confirmLabel,
                                         bool danger) override;
    QFuture<std::optional<QString>> pickFolder(const QString &title) override;
    bool isDark() const override;

    using InlineEditor = std::function<QFuture<void>(const QString &path, const QString &text, const QString &language, bool dark,
                                                     std::function<bool(const QString &)> save)>;
    // The screen's inline edit dialog (or a test's stand-in); empty: none.
    void setInlineEditor(InlineEditor editor) { m_editor = std::move(editor); }
    bool hasInlineEditor() const override { return bool(m_editor); }
    QFuture<void> editInline(const QString &path, const QString &text, const QString &language, bool dark,
                             std::function<bool(const QString &)> save) override;

private:
    QPointer<QWidget> m_host;
    InlineEditor m_editor;
};
