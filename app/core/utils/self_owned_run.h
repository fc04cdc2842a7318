// A long run that owns itself (a hand-over of picked files, an upload of pages or images): it
// starts on the next turn of the event loop, so that whoever starts it can connect to its signals
// first, and deletes itself once it has ended, however it ended. It tells how far it has come
// with `progressed`. Its owner (the page, panel or state container it works for) only watches:
// once the owner is gone the run reports no outcome; each run says what else it stops then.
#pragma once

#include "core/errors/error_text.h"
#include "core/utils/completer.h"
#include "core/utils/run_progress.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace kv::core {

class SelfOwnedRun : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void progressed(const kv::core::RunProgress& progress);

protected:
    explicit SelfOwnedRun(QObject* owner) : m_owner(owner) {}

    // Calls run() on the next turn of the event loop; the run is deleted once run() has ended.
    void startLater();
    virtual QCoro::Task<void> run() = 0;

    bool ownerGone() const { return !m_owner; }

private:
    QCoro::Task<void> runThenDelete();

    QPointer<QObject> m_owner;
};

// The outcome of a run that either ends with a value or breaks off, for runs that need no
// other kinds.
template <class Value>
struct RunOutcome {
    enum class Kind { Ended, Broken };
    Kind kind = Kind::Ended;
    Value value{};
    // The error's text, for Broken.
    QString error;
};

// A self-owned run that ends with one outcome. `Run` befriends `ReportingRun<Run>` and gives:
// - `Request` and a private constructor `Run(Request, QObject* owner)`;
// - `Outcome`, with a `kind` (one of them `Broken`) declared before its `error` text (a
//   RunOutcome, or a struct of its own);
// - `QCoro::Task<std::optional<Outcome>> handOver()`: the work, answering none once the owner
//   has gone;
// - the signal `finished(const Outcome&)`.
// The work's outcome is reported unless the owner has gone; a work that throws reports Broken
// with the error's text, unless `Run` gives its own `static Outcome outcomeOfError(error)`.
template <class Run>
class ReportingRun : public SelfOwnedRun {
public:
    // Starts the run on the next turn of the event loop, so that the caller can connect first.
    // (A template only because `Run` is not complete where this class is.)
    template <class Self = Run>
    static Self* start(typename Self::Request request, QObject* owner)
    {
        auto* run = new Self(std::move(request), owner);
        run->startLater();
        return run;
    }

    // How the run ended, for an owner that awaits it (a container's handler): its outcome, or
    // none once the run is deleted without reporting one. Take it on the turn of start().
    template <class Self = Run>
    QCoro::Task<std::optional<typename Self::Outcome>> ended()
    {
        using Outcome = typename Self::Outcome;
        auto end = std::make_shared<Completer<std::optional<Outcome>>>();
        connect(static_cast<Self*>(this), &Self::finished, this, [end](const Outcome& outcome) {
            end->complete(outcome);
        });
        connect(this, &QObject::destroyed, [end] {
            if (!end->isCompleted())
                end->complete(std::nullopt);
        });
        co_return co_await end->result();
    }

protected:
    explicit ReportingRun(QObject* owner) : SelfOwnedRun(owner) {}

    static auto outcomeOfError(const std::exception_ptr& error)
    {
        using Outcome = typename Run::Outcome;
        return Outcome{.kind = Outcome::Kind::Broken, .error = errorText(error)};
    }

private:
    QCoro::Task<void> run() final
    {
        auto* self = static_cast<Run*>(this);
        std::optional<typename Run::Outcome> outcome;
        try {
            outcome = co_await self->handOver();
        } catch (...) {
            outcome = Run::outcomeOfError(std::current_exception());
        }
        if (outcome && !ownerGone())
            Q_EMIT self->finished(*outcome);
    }
};

} // namespace kv::core
