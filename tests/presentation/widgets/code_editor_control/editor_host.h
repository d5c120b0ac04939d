#pragma once
// A window holding one SyntaxCodeEditor for the tests of its find bar, completion and
// definition link: the features' delays are zero, so a test processes events instead of
// sleeping, and the theme store starts empty.
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

#include "presentation/widgets/code_editor_control/code_editor_surface.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "support/test_env.h"

namespace editor_host {

class EditorHostTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        editor_theme_testing::reset();
        m_timings = codeEditorTimings();
        CodeEditorTimings &t = codeEditorTimings();
        t.completionDelayMs = 0;
        t.hoverDelayMs = 0;
        t.linkDismissMs = 0;
        t.findScrollMs = 0;
        t.jumpScrollMs = 0;
    }
    void TearDown() override {
        editor.reset();
        window.reset();
        codeEditorTimings() = m_timings;
        editor_theme_testing::reset();
    }

    // A shown window of `size` with the editor filling it; `tweak` may change the parameters.
    SyntaxCodeEditor &make(const QString &text, const QString &language = QStringLiteral("javascript"),
                           const std::function<void(SyntaxCodeEditor::Params &)> &tweak = {}, QSize size = QSize(800, 600),
                           bool isDark = true) {
        editor.reset();
        window = std::make_unique<QWidget>();
        window->resize(size);
        host = std::make_unique<CodeTextController>(text);
        SyntaxCodeEditor::Params p;
        p.controller = host.get();
        p.language = language;
        p.isDark = isDark;
        p.accentColor = QColor(0xFF6366F1);
        if (tweak) tweak(p);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        editor.reset(new SyntaxCodeEditor(p, window.get()));
        column->addWidget(editor.get());
        window->show();
        settle();
        return *editor;
    }

    void select(int base, int extent) {
        QTextCursor c(editor->textArea()->document());
        c.setPosition(base);
        c.setPosition(extent, QTextCursor::KeepAnchor);
        editor->textArea()->setTextCursor(c);
    }
    void place(int offset) { select(offset, offset); }

    // Lets zero-time timers and posted events run.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(1);
        }
    }

    // The point of the text field's viewport in the middle of the character at `offset`.
    QPoint pointAt(int offset) const {
        QTextCursor c(editor->textArea()->document());
        c.setPosition(offset);
        const QRect r = editor->textArea()->cursorRect(c);
        return QPoint(r.left() + 3, r.center().y());
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<CodeTextController> host;
    std::unique_ptr<SyntaxCodeEditor> editor;

private:
    CodeEditorTimings m_timings;
};

} // namespace editor_host
