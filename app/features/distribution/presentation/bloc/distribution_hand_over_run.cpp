#include "features/distribution/presentation/bloc/distribution_hand_over_run.h"

#include "core/bloc/bloc_provider.h"
#include "core/errors/app_exception.h"
#include "core/utils/completer.h"
#include "core/utils/path_names.h"
#include "features/distribution/presentation/bloc/distribution_bloc.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace kv::distribution {
namespace {

using distribution_state::DistributionError;
using distribution_state::DistributionLoaded;
using Wake = core::Completer<void>;
using Kind = DistributionHandOverRun::Outcome::Kind;

// A failure that ends the run with the given kind of outcome.
class RunFailed : public core::AppException {
public:
    RunFailed(Kind kind, const QString& message) : core::AppException(message), kind(kind) {}
    Kind kind;
};

// What the listener has seen of the container while the run listens.
struct Watch {
    int newFiles = 0;
    QStringList newPaths;
    bool loaded = false;
    bool failedWhileLoading = false;
    // Some state came since the upload wait last looked.
    bool activity = false;
    std::optional<QString> error;
    std::shared_ptr<UploadRunHandle> handle = std::make_shared<UploadRunHandle>();
    std::shared_ptr<Wake> loadSeen = std::make_shared<Wake>();
    std::shared_ptr<Wake> runEnded = std::make_shared<Wake>();
    std::optional<UploadRunCounts> counts;
};

// The container's own upload failures already begin with the prefix; it is said once.
QString uploadFailedText(const QString& message)
{
    const QString prefix = QStringLiteral("Upload failed: ");
    return message.startsWith(prefix) ? message : prefix + message;
}

constexpr qsizetype kNamedFailures = 3;

// The files not stored, each with its problem: the first few, then how many more.
QString namedFailures(const QList<FailedPhoto>& failures)
{
    QStringList named;
    for (const FailedPhoto& failure : failures.mid(0, kNamedFailures))
        named << failure.name + QStringLiteral(": ") + failure.problem;
    QString text = named.join(QStringLiteral("; "));
    if (failures.size() > kNamedFailures)
        text += QStringLiteral(" and %1 more").arg(failures.size() - kNamedFailures);
    return text;
}

// Waits for `wake` at most `limit`; false when the time passed first.
QCoro::Task<bool> wokenWithin(std::shared_ptr<Wake> wake, std::chrono::milliseconds limit, core::Sleep sleep)
{
    try {
        co_await core::withTimeout<void>([wake] { return wake->result(); }, limit, QString(), std::move(sleep));
        co_return true;
    } catch (const core::TimeoutError&) {
        co_return false;
    }
}

// Lets the states published so far reach the listeners.
QCoro::Task<void> afterQueuedDeliveries()
{
    auto done = std::make_shared<Wake>();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done] { done->complete(); }, Qt::QueuedConnection);
    co_await done->result();
}

QCoro::Task<void> noteRunEnd(std::shared_ptr<Watch> watch)
{
    watch->counts = co_await watch->handle->result();
    watch->runEnded->complete();
}

int roundedCount(int files, double progress)
{
    return std::clamp(int(std::lround(files * progress)), 0, files);
}

// Starts the upload once the container holds a loaded distribution with no load of ours still
// queued before the upload: a load that starts after the loaded state would make the container
// ignore the upload. Looked at again on a later turn, after what was queued before.
void startUploadWhenLoaded(std::shared_ptr<Watch> watch, QPointer<DistributionHandOverRun> run,
                           QPointer<DistributionBloc> bloc)
{
    QMetaObject::invokeMethod(
        bloc,
        [watch, run, bloc] {
            if (!run || !bloc || watch->loaded || watch->failedWhileLoading
                || !std::holds_alternative<DistributionLoaded>(bloc->state()))
                return;
            watch->loaded = true;
            Q_EMIT run->progressed({0, watch->newFiles, QStringLiteral("Uploading files to distribution..."), 0, 0});
            // Only one upload per run.
            bloc->add(distribution_event::UploadPhotos{watch->newPaths, watch->handle});
            // Waited for only once an upload will fill it: a run given up before would leave the wait behind.
            noteRunEnd(watch);
            watch->loadSeen->complete();
        },
        Qt::QueuedConnection);
}

void onState(const DistributionState& state, const std::shared_ptr<Watch>& watch,
             QPointer<DistributionHandOverRun> run, QPointer<DistributionBloc> bloc)
{
    watch->activity = true;
    const int files = watch->newFiles;
    if (const auto* loaded = std::get_if<DistributionLoaded>(&state)) {
        if (!watch->loaded && !watch->failedWhileLoading) {
            startUploadWhenLoaded(watch, run, bloc);
        } else if (loaded->isUploading && run) {
            const double progress = loaded->uploadProgress;
            Q_EMIT run->progressed(
                {roundedCount(files, progress), files,
                 QStringLiteral("Uploading files to distribution... %1%").arg(int(std::floor(progress * 100))), 0, 0});
        }
    } else if (const auto* failed = std::get_if<DistributionError>(&state)) {
        watch->error = failed->message;
        if (!watch->loaded && !watch->failedWhileLoading) {
            watch->failedWhileLoading = true;
            watch->loadSeen->complete();
        }
    }
}

enum class UploadWait { Ended, OwnerGone, Silent };

// The wait ends with the container's run; it gives up only after a long silence.
QCoro::Task<UploadWait> waitForUploadEnd(std::shared_ptr<Watch> watch, core::Sleep sleep,
                                         std::function<bool()> ownerGone)
{
    int idle = 0;
    watch->activity = false;
    while (!co_await wokenWithin(watch->runEnded, DistributionHandOverRun::kUploadPoll, sleep)) {
        if (ownerGone())
            co_return UploadWait::OwnerGone;
        idle = std::exchange(watch->activity, false) ? 0 : idle + 1;
        if (idle >= DistributionHandOverRun::kUploadIdlePolls)
            co_return UploadWait::Silent;
    }
    co_return UploadWait::Ended;
}

// The paths whose file names are no photo's of the loaded distribution, in order.
QStringList notInDistribution(const QStringList& paths, const DistributionState& state)
{
    QSet<QString> present;
    if (const auto* loaded = std::get_if<DistributionLoaded>(&state)) {
        for (const auto& photo : *loaded->distribution.photos)
            present.insert(photo.name);
    }
    QStringList fresh;
    for (const QString& path : paths) {
        if (!present.contains(core::baseNameOf(path)))
            fresh << path;
    }
    return fresh;
}

// The container failed to load the distribution, or did not within the time allowed.
[[noreturn]] void throwLoadFailure(const Watch& watch, DistributionHandOverRun* run)
{
    if (watch.failedWhileLoading) {
        const QString message = watch.error.value_or(QString());
        Q_EMIT run->progressed({0, watch.newFiles, uploadFailedText(message), 0, watch.newFiles});
        throw RunFailed(Kind::Refused, QStringLiteral("Distribution load failed: ") + message);
    }
    const auto limit = DistributionHandOverRun::kLoadPoll * DistributionHandOverRun::kLoadPolls;
    throw RunFailed(Kind::TimedOut, QStringLiteral("Distribution load timeout after %1ms").arg(limit.count()));
}

// The upload ended without a photo stored.
[[noreturn]] void throwNothingStored(const Watch& watch, const UploadRunCounts& counts, DistributionHandOverRun* run)
{
    // The container's message numbers the photos and nests its errors' text forms; the user is
    // told which files, and why, when every failed file is named (else the run itself broke
    // and the container's error says how).
    const QString message = !counts.failures.isEmpty() && counts.failures.size() == counts.failed
                                ? namedFailures(counts.failures)
                                : watch.error.value_or(QStringLiteral("No photos were uploaded successfully"));
    Q_EMIT run->progressed({0, watch.newFiles, uploadFailedText(message), 0, watch.newFiles});
    throw RunFailed(Kind::Refused, uploadFailedText(message));
}

} // namespace

QPointer<DistributionBloc> DistributionHandOverRun::providedTo(const QWidget* context)
{
    return &core::BlocProvider::of<DistributionBloc>(context);
}

DistributionHandOverRun::DistributionHandOverRun(Request request, QObject* owner)
    : ReportingRun(owner)
    , m_request(std::move(request))
{
}

DistributionHandOverRun::Outcome DistributionHandOverRun::outcomeOfError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RunFailed& failure) {
        return Outcome{.kind = failure.kind, .error = failure.message()};
    } catch (const core::AppException& failure) {
        return Outcome{.kind = Kind::Broken, .error = failure.message()};
    } catch (...) {
        return ReportingRun::outcomeOfError(error);
    }
}

QCoro::Task<std::optional<DistributionHandOverRun::Outcome>> DistributionHandOverRun::handOver()
{
    const QPointer<DistributionBloc> bloc = m_request.bloc;
    const QPointer<DistributionHandOverRun> self(this);
    const core::Sleep sleep = m_request.sleep;
    if (!bloc)
        throw core::AppException(QStringLiteral("The distribution is not available"));
    bloc->add(distribution_event::LoadDistribution{m_request.projectId});
    co_await core::sleepOn(sleep, kFirstLoadWait);
    if (ownerGone())
        co_return std::nullopt;
    if (!bloc)
        throw core::AppException(QStringLiteral("The distribution is not available"));

    auto watch = std::make_shared<Watch>();
    watch->newPaths = notInDistribution(m_request.paths, bloc->state());
    const int files = int(watch->newPaths.size());
    watch->newFiles = files;
    if (files == 0) {
        Q_EMIT progressed({0, 0, QStringLiteral("All files already exist in distribution"), 0, 0});
        co_return Outcome{.kind = Kind::AllPresent};
    }

    Q_EMIT progressed({0, files, QStringLiteral("Loading distribution..."), 0, 0});
    const core::ListenerId listener = bloc->listen(
        [watch, self, bloc](const DistributionState& state) { onState(state, watch, self, bloc); }, this);
    const auto stopListening = [bloc, listener] {
        if (bloc)
            bloc->removeListener(listener);
    };
    bloc->add(distribution_event::LoadDistribution{m_request.projectId});

    co_await wokenWithin(watch->loadSeen, kLoadPoll * kLoadPolls, sleep);
    if (ownerGone()) {
        stopListening();
        co_return std::nullopt;
    }
    if (watch->failedWhileLoading || !watch->loaded) {
        stopListening();
        throwLoadFailure(*watch, this);
    }

    const UploadWait waited = co_await waitForUploadEnd(watch, sleep, [this] { return ownerGone(); });
    if (waited != UploadWait::Ended) {
        stopListening();
        if (waited == UploadWait::OwnerGone)
            co_return std::nullopt;
        throw RunFailed(Kind::TimedOut, QStringLiteral("Upload timeout after %1 seconds").arg(kUploadIdlePolls));
    }
    // The run's last states were published before it ended.
    co_await afterQueuedDeliveries();
    stopListening();
    if (ownerGone())
        co_return std::nullopt;
    const UploadRunCounts counts = watch->counts.value_or(UploadRunCounts{});
    if (counts.stored == 0)
        throwNothingStored(*watch, counts, this);
    Q_EMIT progressed({files, files, QStringLiteral("Upload completed!"), counts.stored, counts.failed});
    co_return Outcome{.kind = Kind::Completed, .newFiles = files, .counts = counts};
}

} // namespace kv::distribution
