// What the portfolio pages ask of the portfolio container. Every event carries its sender's
// view first: the container tells that view when the request has finished.
#pragma once

#include "core/bloc/union.h"
#include "core/bloc/view_context.h"
#include "features/portfolio/domain/entities/portfolio_entity.h"
#include "features/portfolio/domain/entities/portfolio_field_set.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace kv::portfolio {

struct LoadPortfolios {
    static constexpr const char* caseName = "getPortfolios";
    core::ViewContext context;
    bool operator==(const LoadPortfolios&) const = default;
    void describe(core::TextForm& f) const { f.field("context", context); }
};

struct CreatePortfolio {
    static constexpr const char* caseName = "createPortfolio";
    core::ViewContext context;
    PortfolioEntity portfolio;
    bool operator==(const CreatePortfolio&) const = default;
    void describe(core::TextForm& f) const { f.field("context", context).field("portfolio", portfolio); }
};

struct UpdatePortfolio {
    static constexpr const char* caseName = "updatePortfolio";
    core::ViewContext context;
    // The whole new version.
    PortfolioEntity portfolio;
    // The fields the sender changed. When given, only they are taken from `portfolio` and put on
    // the portfolio as the container holds it when the update starts, so changes stored by
    // other requests meanwhile are kept. When none (or when the container holds no portfolio of
    // that id), the whole portfolio is stored.
    std::optional<PortfolioFieldSet> changes;
    bool operator==(const UpdatePortfolio&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("context", context).field("portfolio", portfolio);
        if (changes)
            f.field("changes", *changes);
    }
};

struct DeletePortfolio {
    static constexpr const char* caseName = "deletePortfolio";
    core::ViewContext context;
    QString portfolioId;
    bool operator==(const DeletePortfolio&) const = default;
    void describe(core::TextForm& f) const { f.field("context", context).field("portfolioId", portfolioId); }
};

struct PublishPortfolio {
    static constexpr const char* caseName = "publishPortfolio";
    core::ViewContext context;
    QString portfolioId;
    bool operator==(const PublishPortfolio&) const = default;
    void describe(core::TextForm& f) const { f.field("context", context).field("portfolioId", portfolioId); }
};

struct ArchivePortfolio {
    static constexpr const char* caseName = "archivePortfolio";
    core::ViewContext context;
    QString portfolioId;
    bool operator==(const ArchivePortfolio&) const = default;
    void describe(core::TextForm& f) const { f.field("context", context).field("portfolioId", portfolioId); }
};

struct AddGalleryItem {
    static constexpr const char* caseName = "addGalleryItem";
    core::ViewContext context;
    QString portfolioId;
    // Appended in this order, stored exactly as given.
    QList<PortfolioGalleryItem> galleryItems;
    bool operator==(const AddGalleryItem&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("context", context).field("portfolioId", portfolioId).field("galleryItems", galleryItems);
    }
};

struct UpdateGalleryItem {
    static constexpr const char* caseName = "updateGalleryItem";
    core::ViewContext context;
    QString portfolioId;
    // Replaces the item of its id; when the gallery holds no item of that id, the one at `index`.
    PortfolioGalleryItem galleryItem;
    int index = 0;
    bool operator==(const UpdateGalleryItem&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("context", context)
            .field("portfolioId", portfolioId)
            .field("galleryItem", galleryItem)
            .field("index", index);
    }
};

struct DeleteGalleryItem {
    static constexpr const char* caseName = "deleteGalleryItem";
    core::ViewContext context;
    QString portfolioId;
    // The position in the gallery as the sender saw it.
    int index = 0;
    // When given, the item of this id goes, wherever it stands now; when the gallery no longer
    // holds it, the request fails like a position outside the gallery.
    std::optional<QString> itemId;
    bool operator==(const DeleteGalleryItem&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("context", context).field("portfolioId", portfolioId).field("index", index);
        if (itemId)
            f.field("itemId", *itemId);
    }
};

using PortfolioManagementEvent =
    std::variant<LoadPortfolios, CreatePortfolio, UpdatePortfolio, DeletePortfolio, PublishPortfolio, ArchivePortfolio,
                 AddGalleryItem, UpdateGalleryItem, DeleteGalleryItem>;

} // namespace kv::portfolio

template <>
inline constexpr const char* kv::core::unionName<kv::portfolio::PortfolioManagementEvent> = "PortfolioManagementEvent";
