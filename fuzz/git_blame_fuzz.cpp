// What the git client's history reads from git: "blame --line-porcelain" output, "log --follow"
// lines of the file history, and a working-tree file's line count; every blamed line keeps its
// content whole, and the blame rows' looks are defined for every line.
#include "domain/services/git/git_history_rules.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    namespace H = GitHistoryRules;
    const QString text = fuzz::textOf(data, size);
    const QList<BlameLine> lines = H::parseBlamePorcelain(text);
    fuzz::require(lines.size() <= text.count(u'\t'));
    for (int i = 0; i < int(lines.size()); ++i) {
        fuzz::require(lines[i].hash.isEmpty() || lines[i].hash.size() == 40);
        fuzz::require(H::startsBlock(lines, i) || i > 0);
        fuzz::require(H::blameShortHash(lines[i].hash).size() <= 7);
        fuzz::require(H::blameColor(lines[i]).isValid());
        (void)H::blameDate(lines[i].authorTime);
    }
    for (const Commit &c : H::parseFileHistory(text)) fuzz::require(!c.hash.contains(QChar(0x1F)) && !c.isWip);
    const auto count = H::textLineCount(fuzz::bytesOf(data, size));
    fuzz::require(!count || *count <= int(size));
    const QString initials = H::initials(text);
    fuzz::require(!initials.isEmpty());
    const int colour = H::avatarIndex(text);
    fuzz::require(colour >= 0 && colour < 10);
    return 0;
}
