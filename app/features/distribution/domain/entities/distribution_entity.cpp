/*
 * Copies, prints and hashes a distribution. A copy starts as a full duplicate and then takes over
 * just the replacements that are set, so its photo list stays the same shared object unless a new
 * one is given. The hash relies on that sharing, because it reads the list's address and not its
 * photos.
 */
#include "features/distribution/domain/entities/distribution_entity.h"

#include "core/models/text_form.h"

#include <QHashFunctions>

namespace kv::distribution {
namespace {

QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("null");
}

template <class T>
void keepOrReplace(T& field, const std::optional<T>& replacement)
{
    if (replacement)
        field = *replacement;
}

} // namespace

void DistributionEntity::replace(const Replacements& r)
{
    keepOrReplace(id, r.id);
    keepOrReplace(projectId, r.projectId);
    keepOrReplace(userId, r.userId);
    keepOrReplace(name, r.name);
    // Optional fields are assigned directly: keepOrReplace would deduce T as both the optional and
    // the text inside it, and not compile.
    if (r.description)
        description = r.description;
    keepOrReplace(photos, r.photos);
    keepOrReplace(isPublished, r.isPublished);
    if (r.shareUrl)
        shareUrl = r.shareUrl;
    keepOrReplace(createdAt, r.createdAt);
    keepOrReplace(updatedAt, r.updatedAt);
    if (r.publishedAt)
        publishedAt = r.publishedAt;
}

DistributionEntity DistributionEntity::copyWith(const Replacements& r) const
{
    // Copies the entity part alone, so calling this on a derived model yields a plain entity.
    DistributionEntity copy(*this);
    copy.replace(r);
    return copy;
}

QString DistributionEntity::toString() const
{
    // The first arg call fills %1 to %9, the second the two left over. The photo list is
    // dereferenced, so it must not be null.
    return QStringLiteral("DistributionEntity(id: %1, projectId: %2, userId: %3, name: %4, description: %5, "
                          "photos: %6, isPublished: %7, shareUrl: %8, createdAt: %9, updatedAt: %10, publishedAt: %11)")
        .arg(id, projectId, userId, name, optionalText(description), core::text_form::list(*photos),
             isPublished ? QStringLiteral("true") : QStringLiteral("false"), optionalText(shareUrl),
             createdAt.toString())
        .arg(updatedAt.toString(), publishedAt ? publishedAt->toString() : QStringLiteral("null"));
}

size_t qHash(const DistributionEntity& v, size_t seed)
{
    // Must agree with operator==: two lists with equal photos but separate storage count as
    // different there, so hashing the address is enough. An absent optional adds 0.
    return seed ^ ::qHash(v.id) ^ ::qHash(v.projectId) ^ ::qHash(v.userId) ^ ::qHash(v.name)
        ^ (v.description ? ::qHash(*v.description) : 0) ^ ::qHash(static_cast<const void*>(v.photos.get()))
        ^ ::qHash(v.isPublished) ^ (v.shareUrl ? ::qHash(*v.shareUrl) : 0) ^ core::qHash(v.createdAt)
        ^ core::qHash(v.updatedAt) ^ (v.publishedAt ? core::qHash(*v.publishedAt) : 0);
}

} // namespace kv::distribution
