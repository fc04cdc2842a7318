// Files a hostile or careless user hands the program: a FIFO with a picture's name, a link to a
// device, a huge sparse file; and the means to run a risky call with bounded memory.
#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::test {

inline QString makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// A file of `size` bytes that takes no room on disk.
inline QString makeSparseFile(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size) ? path : QString();
}

inline QString makeLink(const QString& path, const QString& target)
{
    return QFile::link(target, path) ? path : QString();
}

// Opens and closes the FIFO's writing end over and over while it lives, so code that opens the
// FIFO to read gets an empty file instead of blocking the test for ever.
class FifoUnblocker {
public:
    explicit FifoUnblocker(const QString& fifo)
        : m_thread([this, path = QFile::encodeName(fifo)] {
            while (!m_stop) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~FifoUnblocker()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The process's peak resident memory so far.
inline qint64 peakResidentBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Starts the peak of resident memory afresh from what the process holds now, so a child that had
// to make large inputs first measures only what comes after.
inline bool resetPeakResidentBytes()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return bool(clear);
}

// Bounds this process's address space to what it holds now plus `headroom`, so a call that
// would read without end fails instead of taking the machine's memory. For a death test's child.
inline void limitAddressSpace(qint64 headroom)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    qint64 used = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0)
            used = std::stoll(line.substr(7)) * 1024;
    }
    const rlimit limit{rlim_t(used + headroom), rlim_t(used + headroom)};
    ::setrlimit(RLIMIT_AS, &limit);
}

} // namespace kv::test
