// The reference of a benchmark whose run works in batches with rests between them (the album
// hand-over): vipsthumbnail's work on the same files, by as many single-threaded worker processes
// as the run has workers, started before the clock does and fed the run's batches one after
// another with the same rests; within a batch each file goes to the first worker that is free, as
// the run's thread pool hands them out.
#pragma once

#include "vips_reference.h"

#include <QCoroTask>
#include <QStringList>

namespace kv::bench {

struct BatchShape {
    int workers = 1;
    int batchSize = 1;
    int pauseMs = 0;
};

// Thumbnails into a `side` × `side` box, never enlarged, saved at `quality`. Throws
// std::runtime_error when a worker fails.
QCoro::Task<VipsReference> vipsBatchReference(BatchShape shape, int side, int quality, QStringList files);

} // namespace kv::bench
