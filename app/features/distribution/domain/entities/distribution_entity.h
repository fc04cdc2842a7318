// A project's distribution as the state container and the screens hold it: a named set of
// photos behind a share link. Values never change; copyWith makes a new one that shares every
// list it did not replace.
#pragma once

#include "core/utils/date_time.h"
#include "features/distribution/domain/entities/distribution_photo.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kv::distribution {

// Compared by identity: a value holding the very same list object.
using DistributionPhotos = std::shared_ptr<const QList<DistributionPhoto>>;

inline DistributionPhotos makePhotos(QList<DistributionPhoto> photos = {})
{
    return std::make_shared<const QList<DistributionPhoto>>(std::move(photos));
}

class DistributionEntity {
public:
    // What copyWith may replace; none keeps the current value, so an optional field cannot
    // be cleared by a copy.
    struct Replacements {
        std::optional<QString> id;
        std::optional<QString> projectId;
        std::optional<QString> userId;
        std::optional<QString> name;
        std::optional<QString> description;
        std::optional<DistributionPhotos> photos;
        std::optional<bool> isPublished;
        std::optional<QString> shareUrl;
        std::optional<core::DateTime> createdAt;
        std::optional<core::DateTime> updatedAt;
        std::optional<core::DateTime> publishedAt;
    };

    QString id;
    QString projectId;
    // Always "current_user" for distributions this program creates.
    QString userId;
    QString name;
    std::optional<QString> description;
    DistributionPhotos photos = makePhotos();
    bool isPublished = false;
    std::optional<QString> shareUrl;
    core::DateTime createdAt;
    core::DateTime updatedAt;
    std::optional<core::DateTime> publishedAt;

    virtual ~DistributionEntity() = default;

    DistributionEntity copyWith(const Replacements& r) const;
    // A model and a plain entity with equal fields are equal.
    bool operator==(const DistributionEntity&) const = default;
    QString toString() const;

protected:
    void replace(const Replacements& r);
};

size_t qHash(const DistributionEntity& value, size_t seed = 0);

} // namespace kv::distribution
