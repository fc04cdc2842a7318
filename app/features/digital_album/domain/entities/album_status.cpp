/*
 * Maps album statuses to their stored names and back. The switch is the one place that spells the
 * names; reading tries each listed status against it, so both directions stay in step.
 */
#include "features/digital_album/domain/entities/album_status.h"

#include <array>

namespace kv::digital_album {
namespace {

// A status left out of this list would still be written by name but would read back as draft.
constexpr std::array kStatuses{AlbumStatus::draft, AlbumStatus::generating, AlbumStatus::ready, AlbumStatus::shared};

} // namespace

QString albumStatusName(AlbumStatus status)
{
    switch (status) {
    case AlbumStatus::draft:
        return QStringLiteral("draft");
    case AlbumStatus::generating:
        return QStringLiteral("generating");
    case AlbumStatus::ready:
        return QStringLiteral("ready");
    case AlbumStatus::shared:
        return QStringLiteral("shared");
    }
    return QStringLiteral("draft");
}

AlbumStatus albumStatusFromName(const std::optional<QString>& name)
{
    if (name) {
        for (AlbumStatus status : kStatuses) {
            // The comparison is exact: "ready" matches, "Ready" falls through to draft.
            if (albumStatusName(status) == *name)
                return status;
        }
    }
    return AlbumStatus::draft;
}

QString albumStatusText(AlbumStatus status)
{
    return QStringLiteral("AlbumStatus.") + albumStatusName(status);
}

} // namespace kv::digital_album
