// The frame every benchmark runs in: a private home and data folders (QDir::homePath() is the
// place for its own files), the real engine with every plug-in, the cloud started, and a free
// port for the download server so it runs beside the program and the tests.
#pragma once

#include <QCoroTask>

#include <functional>

namespace kv::bench {

// Runs `cases` and returns the process's exit status: 0, or 1 after printing
// "<name> failed: <error>" when it throws.
int runBenchmark(int argc, char** argv, const char* name, std::function<QCoro::Task<void>()> cases);

} // namespace kv::bench
