/*
 * Converts a hand-over's progress to a string-keyed map and back, and publishes such maps to
 * listeners. publish() keeps the map for latest() and then emits that same map.
 */
#include "features/photo_selection/presentation/widgets/handover/handover_run.h"

namespace kv::photo_selection::handover {

QVariantMap Progress::toMap() const
{
    QVariantMap map{{progress_key::current, current},
                    {progress_key::total, total},
                    {progress_key::status, status},
                    {progress_key::successCount, successCount},
                    {progress_key::failCount, failCount}};
    // An unset count is left out instead of written as 0, so that fromMap() can restore it as
    // unset.
    if (totalFiles)
        map.insert(progress_key::totalFiles, *totalFiles);
    if (existingFiles)
        map.insert(progress_key::existingFiles, *existingFiles);
    return map;
}

Progress Progress::fromMap(const QVariantMap& map)
{
    const auto number = [&map](const QString& key) -> std::optional<int> {
        const QVariant value = map.value(key);
        // Accepts a stored int and converts nothing: the text "5" or a 64-bit 5 counts as missing.
        if (value.typeId() != QMetaType::Int)
            return std::nullopt;
        return value.toInt();
    };
    Progress progress;
    progress.current = number(progress_key::current).value_or(0);
    progress.total = number(progress_key::total).value_or(0);
    progress.status = map.value(progress_key::status).toString();
    progress.successCount = number(progress_key::successCount).value_or(0);
    progress.failCount = number(progress_key::failCount).value_or(0);
    // No default here, as an absent key must stay distinct from a count of 0.
    progress.totalFiles = number(progress_key::totalFiles);
    progress.existingFiles = number(progress_key::existingFiles);
    return progress;
}

void HandOverRun::publish(const Progress& progress)
{
    // Stored before the signal, so a slot that calls latest() sees the step it is being told
    // about.
    m_latest = progress.toMap();
    Q_EMIT progressed(m_latest);
}

} // namespace kv::photo_selection::handover
