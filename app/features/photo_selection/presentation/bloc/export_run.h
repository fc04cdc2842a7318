// One export of the picked tree into the destination folder; export_copies says how its files
// are copied.
//
// The run owns itself and ends with `finished`. Its owner is the photo-selection container; the
// copying goes on once the container is closed or gone, only its outcome is not reported then.
#pragma once

#include "core/utils/self_owned_run.h"
#include "features/photo_selection/data/models/local_object_model.h"
#include "features/photo_selection/domain/services/export_copies.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace kv::photo_selection {

class ExportRun : public core::ReportingRun<ExportRun> {
    Q_OBJECT
    friend class core::ReportingRun<ExportRun>;

public:
    // Its value says how the copying went, also when it stopped at an error.
    using Outcome = core::RunOutcome<CpExportResult>;

    struct Request {
        QString projectId;
        QString destinationFolder;
        LocalObjectList pickedTree;
    };

Q_SIGNALS:
    void finished(const kv::core::RunOutcome<kv::photo_selection::CpExportResult>& outcome);

private:
    ExportRun(Request request, QObject* owner) : ReportingRun(owner), m_request(std::move(request)) {}
    QCoro::Task<std::optional<Outcome>> handOver();

    Request m_request;
};

} // namespace kv::photo_selection
