// git's log (seven fields per line), ref decorations, ref lists, ahead/behind counts and the
// stash list: the lane layout gives every row a lane below the lane count and finds each hash.
#include "domain/services/git/git_parse.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    QList<Commit> commits = GitParse::parseLog(text);
    const GitParse::GraphLayout layout = GitParse::layoutGraph(commits);
    for (const Commit &c : commits) {
        fuzz::require(c.lane >= 0 && c.lane < layout.laneCount);
        const int row = layout.rowOfHash.value(c.hash, -1);
        fuzz::require(row >= 0 && commits[row].hash == c.hash);
    }
    for (const GitRef &r : GitParse::parseRefs(text)) fuzz::require(!r.name.isEmpty() || r.kind != RefKind::head || r.current);
    for (const GitRef &r : GitParse::parseRefList(text, RefKind::remote))
        fuzz::require(!r.name.isEmpty() && !r.name.endsWith(QLatin1String("/HEAD")));
    (void)GitParse::parseLeftRight(text);
    for (const QString &s : GitParse::parseStashList(text)) fuzz::require(!s.trimmed().isEmpty());
    return 0;
}
