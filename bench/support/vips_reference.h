// The reference of the image benchmarks measured from inside a benchmark: vips_reference.sh
// (vipsthumbnail over the same files, one single-threaded process per worker of the app).
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace kv::bench {

struct VipsReference {
    double ms = 0;
    QString text; // what the reference was, for the summary line
};

// Each step is "SIZE:QUALITY" as vips_reference.sh takes it. Throws std::runtime_error when
// vipsthumbnail fails.
QCoro::Task<VipsReference> vipsReference(int workers, QStringList steps, QStringList files);

} // namespace kv::bench
