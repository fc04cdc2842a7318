// SQLite's memory for the process, with the blocks that hold a whole large document kept for the
// next write or read of it.
#pragma once

namespace kv::document_store {

// Must come before SQLite's first use in the process; later, SQLite keeps its own allocator.
// Only the first call does anything.
void installSqliteMemory();

} // namespace kv::document_store
