// Unified diff text as git prints it (or anything else): rows keep their line indexes in order,
// change rows carry their line numbers, hunks start at "@@" lines, and a patch of picked lines
// always opens with a hunk header that reads back as one.
#include "domain/services/git/editor_git_diff.h"
#include "domain/services/git/editor_git_rules.h"
#include "domain/services/git/git_parse.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOf(data, size);
    const QStringList lines = text.split(u'\n');
    const QList<DiffRow> rows = GitParse::parseDiff(text, selector & 1);
    int last = -1;
    for (const DiffRow &r : rows) {
        fuzz::require(r.rawIndex > last && r.rawIndex < lines.size());
        last = r.rawIndex;
        if (r.kind == DiffKind::add) fuzz::require(r.newLine.has_value() && !r.oldLine);
        if (r.kind == DiffKind::del) fuzz::require(r.oldLine.has_value() && !r.newLine);
    }
    for (const SplitRow &s : GitParse::pairDiff(rows)) fuzz::require(s.isHeader || s.leftText || s.rightText);
    QSet<int> picked;
    for (const Hunk &h : GitParse::computeHunks(text)) {
        fuzz::require(lines[h.headerIndex].startsWith(QLatin1String("@@")));
        for (int i : h.changeIndexes)
            if ((i + selector) % 3 != 0) picked.insert(i);
    }
    const auto patch = GitParse::buildSelectedPatch(lines, picked, selector & 2);
    if (patch) {
        fuzz::require(patch->contains(QLatin1String("\n@@ -")) || patch->startsWith(QLatin1String("@@ -")));
        fuzz::require(GitParse::hasHunkHeader(*patch));
    }
    // The editor panel's own reading of the same text, its pairing, and a commit's file list.
    const QList<EditorGitDiff::DRow> panelRows = EditorGitDiff::parseDiff(lines);
    fuzz::require(panelRows.size() <= lines.size());
    qsizetype sides = 0;
    for (const EditorGitDiff::SplitRow &s : EditorGitDiff::pair(panelRows)) {
        fuzz::require(s.hunk.has_value() != (s.left || s.right));
        sides += (s.left ? 1 : 0) + (s.right && !(s.left && s.left->kind == EditorGitDiff::DKind::context) ? 1 : 0);
    }
    fuzz::require(sides <= panelRows.size());
    for (const auto &[status, path] : EditorGitRules::parseNameStatusZ(text)) fuzz::require(!status.isEmpty());
    (void)EditorGitRules::parseLog(text);
    (void)GitParse::langFromExt(text);
    (void)GitParse::untrackedDiffText(fuzz::bytesOf(data, size));
    return 0;
}
