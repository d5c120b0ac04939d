#include "presentation/screens/code_runner/code_runner_colour_maps.h"

#include <QColor>
#include <QFont>

namespace {
using CodeRunStyle = std::pair<const char *, std::pair<quint32, int>>; // class, colour, 1 italic 2 bold

SyntaxHighlightController::StyleMap codeRunMap(std::initializer_list<CodeRunStyle> entries) {
    SyntaxHighlightController::StyleMap map;
    for (const auto &e : entries) {
        QTextCharFormat f;
        f.setForeground(QColor::fromRgb(e.second.first));
        if (e.second.second == 1) f.setFontItalic(true);
        if (e.second.second == 2) f.setFontWeight(QFont::Bold);
        map.insert(QString::fromLatin1(e.first), f);
    }
    return map;
}
} // namespace

namespace CodeRunnerColours {

SyntaxHighlightController::StyleMap atomOneDark() {
    return codeRunMap({{"comment", {0xFF5C6370, 1}},  {"quote", {0xFF5C6370, 1}},   {"keyword", {0xFFC678DD, 0}},
                       {"selector-tag", {0xFFE06C75, 0}}, {"literal", {0xFF56B6C2, 0}}, {"string", {0xFF98C379, 0}},
                       {"regexp", {0xFF98C379, 0}},   {"number", {0xFFD19A66, 0}},  {"built_in", {0xFFE6C07B, 0}},
                       {"type", {0xFFE6C07B, 0}},     {"title", {0xFF61AEEE, 0}},   {"attr", {0xFFD19A66, 0}},
                       {"variable", {0xFFE06C75, 0}}, {"meta", {0xFF61AEEE, 0}},    {"symbol", {0xFF61AEEE, 0}},
                       {"params", {0xFFABB2BF, 0}},   {"subst", {0xFFE06C75, 0}}});
}

SyntaxHighlightController::StyleMap github() {
    return codeRunMap({{"comment", {0xFF6A737D, 1}},  {"quote", {0xFF6A737D, 1}},   {"keyword", {0xFFD73A49, 0}},
                       {"selector-tag", {0xFF22863A, 0}}, {"literal", {0xFF005CC5, 0}}, {"string", {0xFF032F62, 0}},
                       {"regexp", {0xFF032F62, 0}},   {"number", {0xFF005CC5, 0}},  {"built_in", {0xFFE36209, 0}},
                       {"type", {0xFFD73A49, 0}},     {"title", {0xFF6F42C1, 0}},   {"attr", {0xFF005CC5, 0}},
                       {"variable", {0xFFE36209, 0}}, {"meta", {0xFF005CC5, 0}},    {"symbol", {0xFFE36209, 0}},
                       {"params", {0xFF24292E, 0}},   {"subst", {0xFF24292E, 0}}});
}

} // namespace CodeRunnerColours
