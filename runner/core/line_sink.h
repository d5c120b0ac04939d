#pragma once
// Where the runner's modes write their lines: standard output and standard error in the
// command-line modes, any collector in tests.
#include <functional>
#include <string>

using LineSink = std::function<void(const std::string &line)>;

// Writes the line and one line feed to the stream at once, flushed.
LineSink stdoutLines();
LineSink stderrLines();
