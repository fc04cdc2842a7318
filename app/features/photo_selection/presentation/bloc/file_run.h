// What the photo-selection runs that work file by file (import, removal) share: the container
// that started one is its owner, it stops at its next step once that container is closed or
// gone, and each file ends with a progress step, the files ended of all files.
#pragma once

#include "core/bloc/bloc.h"
#include "core/utils/self_owned_run.h"
#include "core/utils/worker.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <utility>

namespace kv::photo_selection {

template <class Run>
class FileRun : public core::ReportingRun<Run> {
protected:
    explicit FileRun(QObject* container) : core::ReportingRun<Run>(container), m_container(container) {}

    bool containerDone() const { return !m_container.stillCurrent(); }
    void setFileCount(int files) { m_total = files; }

    // `work(args...)` for one file on a worker thread: its answer, or `failed` after it threw
    // (logged under `log`, after `what`). The file ends either way.
    template <class T, class F, class... Args>
    QCoro::Task<T> fileStep(T failed, const QLoggingCategory& (*log)(), QString what, F work, Args... args)
    {
        T answer = std::move(failed);
        try {
            answer = co_await core::onWorker(std::move(work), std::move(args)...);
        } catch (const std::exception& error) {
            qCWarning(log).noquote() << what + QString::fromUtf8(error.what());
        }
        ++m_ended;
        if (!containerDone())
            Q_EMIT this->progressed({.current = m_ended, .total = m_total});
        co_return answer;
    }

private:
    core::AsyncGuard m_container;
    int m_total = 0;
    int m_ended = 0;
};

} // namespace kv::photo_selection
