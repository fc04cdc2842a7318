// libvips is started once for the whole program, from whichever thread first needs it. Image
// jobs run one per worker thread, so libvips itself uses one thread inside a job.
#pragma once

namespace kv::core::images {

// Starts libvips on first call (later calls return at once); throws std::runtime_error when
// libvips cannot start.
void ensureVipsStarted();

} // namespace kv::core::images
