// A conflicted file's text as the resolver splits it: any text splits, no marker line is kept,
// and leaving every block at "ours" rebuilds a text no longer than the input.
#include "domain/services/git/git_conflict.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    const QList<ConflictSeg> segs = GitConflict::parse(text);
    QStringList results;
    for (const ConflictSeg &s : segs) {
        fuzz::require(s.isConflict || !s.lines.isEmpty());
        for (const QString &l : s.lines) fuzz::require(!l.startsWith(QLatin1String("<<<<<<<")));
        if (s.isConflict) results << GitConflict::oursText(s);
    }
    fuzz::require(GitConflict::blockCount(segs) == results.size());
    fuzz::require(GitConflict::rebuild(segs, results).size() <= text.size());
    return 0;
}
