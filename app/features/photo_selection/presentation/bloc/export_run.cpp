/*
 * Runs the copying of the picked tree and hands on whatever result it returns as the run's
 * outcome.
 */
#include "features/photo_selection/presentation/bloc/export_run.h"

namespace kv::photo_selection {

QCoro::Task<std::optional<ExportRun::Outcome>> ExportRun::handOver()
{
    co_return Outcome{.value = co_await export_copies::copyPickedTree(
                          m_request.projectId, m_request.destinationFolder, m_request.pickedTree)};
}

} // namespace kv::photo_selection
