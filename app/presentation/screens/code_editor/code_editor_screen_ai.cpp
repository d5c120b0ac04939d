// The workspace's side of the AI panel: hosting it and taking code from its answers.
#include <QLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/utils/async.h"
#include "presentation/screens/code_editor/code_editor_ai_panel.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/overlay_panel.h"

namespace {

QString ceAiText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

} // namespace

CodeEditorAiPanel *CodeEditorScreen::aiPanel() const { return m_aiPanelView.data(); }

void CodeEditorScreen::syncAiPanel(bool shown) {
    if (!shown) {
        // Each showing starts afresh (settings closed, context on).
        delete m_aiPanelView.data();
        return;
    }
    if (!m_aiPanelView) {
        m_aiPanelView = new CodeEditorAiPanel(m_aiPanel);
        m_aiPanel->layout()->addWidget(m_aiPanelView);
        connect(m_aiPanelView, &CodeEditorAiPanel::closeRequested, this, [this] {
            m_state.showAiPanel = false;
            rebuild();
        });
        connect(m_aiPanelView, &CodeEditorAiPanel::insertCode, this,
                [this](const QString &code, const QString &mode) { insertAiCodeToEditor(code, mode); });
    }
    const CodeTextController *controller =
        m_state.active() && m_state.active()->controller ? m_state.active()->controller.get() : m_state.scratchController.get();
    const QString name = m_state.fileName();
    m_aiPanelView->setParams(controller ? controller->text() : QString(),
                             name.isEmpty() ? std::nullopt : std::optional<QString>(name),
                             name.isEmpty() ? QString() : m_state.language());
}

QFuture<void> CodeEditorScreen::insertAiCodeToEditor(const QString &code, const QString &mode) {
    OpenTab *tab = m_state.active();
    if (!tab || !tab->controller) {
        showSnack(ceAiText("ce_no_file_open_for_insert"), true);
        return async::ready();
    }
    const QPointer<CodeEditorScreen> self(this);
    const QString path = tab->path;
    // The tab may close while the question is open: the edit goes to the same tab or nowhere.
    auto sameTab = [self, path, tab]() -> OpenTab * {
        if (!self) return nullptr;
        for (const auto &t : self->m_state.tabs)
            if (t.get() == tab && t->path == path && t->controller) return t.get();
        return nullptr;
    };
    if (mode == QLatin1String("replace")) {
        ConfirmSpec spec;
        spec.icon = QStringLiteral("swap_horiz");
        spec.iconColor = AccentColors::kIndigo;
        spec.title = ceAiText("ce_replace_whole_file_q");
        spec.text = ceAiText("ce_replace_whole_file_warn1") + QStringLiteral(" \"") + m_state.fileName() +
                    QStringLiteral("\".\n") + ceAiText("ce_replace_whole_file_warn2");
        spec.cancelText = ceAiText("ce_cancel");
        spec.confirmText = ceAiText("ce_replace");
        spec.destructive = false;
        spec.confirmColor = AccentColors::kIndigo;
        return askConfirm(this, spec).then(m_life, [this, code, sameTab](bool yes) {
            OpenTab *target = sameTab();
            if (!yes || !target) return;
            // One change of the controller is one undoable edit of the tab's editor.
            target->controller->setValue(code, TextSelection::collapsed(int(code.size())));
            target->isModified = true;
            rebuild();
            showSnack(QStringLiteral("✅ ") + ceAiText("ce_ai_code_replaced"));
        });
    }
    const QString text = tab->controller->text();
    const TextSelection sel = tab->controller->selection();
    int start = sel.start(), end = sel.end();
    if (sel.base < 0 || sel.extent < 0) start = end = int(text.size());
    start = qBound(0, start, int(text.size()));
    end = qBound(start, end, int(text.size()));
    const QString before = start == 0 || text.at(start - 1) == QLatin1Char('\n') ? QString() : QStringLiteral("\n");
    const QString after = code.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n");
    const QString inserted = before + code + after;
    const QString next = text.left(start) + inserted + text.mid(end);
    tab->controller->setValue(next, TextSelection::collapsed(start + int(inserted.size())));
    tab->isModified = true;
    rebuild();
    showSnack(QStringLiteral("✅ ") + ceAiText("ce_ai_code_inserted"));
    return async::ready();
}
