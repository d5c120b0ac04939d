#include "line_sink.h"

#include <cstdio>

namespace {
LineSink linesTo(FILE *stream) {
    return [stream](const std::string &line) {
        const std::string text = line + "\n";
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
    };
}
} // namespace

LineSink stdoutLines() { return linesTo(stdout); }
LineSink stderrLines() { return linesTo(stderr); }
