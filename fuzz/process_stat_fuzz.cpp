// The job watch reads every process's /proc/<pid>/stat line, whose command name the process
// chooses itself (spaces, parentheses, newlines). The reader and the monitor's sample reader
// must never crash; a line they accept gives back the name between the first "(" and the
// last ")", and every figure of a sample is a single line.
#include <QString>

#include "domain/services/local_terminal/local_monitor.h"
#include "fuzz_input.h"
#include "platform/process_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (const auto stat = ProcessTableReader::parseStat(bytes)) {
        const qsizetype open = bytes.indexOf('('), close = bytes.lastIndexOf(')');
        fuzz::require(stat->name == QString::fromUtf8(bytes.mid(open + 1, close - open - 1)));
        fuzz::require(stat->pid >= 0 && stat->parent >= 0);
    }
    const lterm::LocalStat sample = lterm::LocalStat::parse(fuzz::textOf(data, size));
    for (const QString &v : {sample.cpu, sample.ram, sample.disk, sample.load}) fuzz::require(!v.contains(QLatin1Char('\n')));
    return 0;
}
