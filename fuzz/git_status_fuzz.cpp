// git's status (-z), a commit's numstat (-z) and the unmerged stages (ls-files -u -z) output, and its C-quoted names: every entry has
// one-letter columns, and nothing is read beyond the fields given.
#include "domain/services/git/git_parse.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    const qsizetype fields = text.count(QChar(0)) + 1;
    const QList<FileStatus> files = GitParse::parseStatusZ(text);
    fuzz::require(files.size() <= fields);
    for (const FileStatus &f : files) {
        fuzz::require(f.x.size() == 1 && f.y.size() == 1);
        (void)f.conflicted();
    }
    const QList<ChangedFile> changed = GitParse::parseNumstatZ(text);
    fuzz::require(changed.size() <= fields);
    for (const int stage : GitParse::unmergedStages(text)) fuzz::require(stage >= 1 && stage <= 3);
    const QString unquoted = GitParse::unquoteCPath(text);
    fuzz::require(unquoted.size() <= text.size() * 2);
    return 0;
}
