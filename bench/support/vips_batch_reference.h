// The reference of a benchmark whose run hands files to a pool of workers (the album hand-over in
// batches with rests between them, the sync from one queue): vipsthumbnail's work on the same
// files, by as many single-threaded worker processes as the run has workers, started before the
// clock does and fed the run's batches one after another with the same rests; within a batch each
// file goes to the first worker that is free, as the run's thread pool hands them out. One batch
// of every file is one shared queue.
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

// What each file becomes: a thumbnail at most `width` wide and `height` high (0: any height, as
// vipsthumbnail's "1080x>" says), never enlarged, saved at `quality`.
struct ThumbnailStep {
    int width = 0;
    int height = 0;
    int quality = 75;
};

// Throws std::runtime_error when a worker fails.
QCoro::Task<VipsReference> vipsBatchReference(BatchShape shape, ThumbnailStep step, QStringList files);

} // namespace kv::bench
