#include "presentation/widgets/code_editor_control/code_editor_surface.h"

#include "core/theme/app_theme.h"

CodeEditorTimings &codeEditorTimings() {
    static CodeEditorTimings timings;
    return timings;
}

QFont codeEditorFont(qreal pixelSize) {
    QFont f(AppTheme::codeFamily());
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(pixelSize * 0.75); // 96 dpi: 1 px = 0.75 pt
    // Debian's JetBrains Mono has ligatures in every face and Qt 6.4 cannot switch single
    // OpenType features off, so text is laid out unshaped: "->", "=>", "!=" stay apart.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}
