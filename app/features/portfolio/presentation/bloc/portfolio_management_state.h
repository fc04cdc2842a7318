// What the portfolio container publishes. A `portfolios` field holds the container's portfolios
// as they stood when the state was made; lists are implicitly shared and never changed once
// handed out, so comparing two states costs one comparison per portfolio at most.
#pragma once

#include "core/bloc/union.h"
#include "features/portfolio/domain/entities/portfolio_entity.h"

#include <QString>

#include <variant>

namespace kv::portfolio {

// First alternative of the union below, so a default-constructed PortfolioManagementState holds
// it. Putting another type in front would change that starting value.
struct PortfolioInitial {
    static constexpr const char* caseName = "initial";
    // Two values of an empty struct are equal by definition, so for the states without fields,
    // comparing two unions comes down to whether they hold the same alternative.
    bool operator==(const PortfolioInitial&) const = default;
};

// The in-progress states carry no portfolios: portfoliosOf gives null for them, and a reader that
// wants the former list during a request has to keep its own copy, as the dashboard does in
// m_portfolios. They have no `message` either, which is why the dashboard shows its spinner for
// them and not its error body.
struct LoadingPortfolios {
    static constexpr const char* caseName = "loadingPortfolios";
    bool operator==(const LoadingPortfolios&) const = default;
};

struct CreatingPortfolio {
    static constexpr const char* caseName = "creatingPortfolio";
    bool operator==(const CreatingPortfolio&) const = default;
};

struct UpdatingPortfolio {
    static constexpr const char* caseName = "updatingPortfolio";
    bool operator==(const UpdatingPortfolio&) const = default;
};

struct DeletingPortfolio {
    static constexpr const char* caseName = "deletingPortfolio";
    bool operator==(const DeletingPortfolio&) const = default;
};

struct PublishingPortfolio {
    static constexpr const char* caseName = "publishingPortfolio";
    bool operator==(const PublishingPortfolio&) const = default;
};

struct ArchivingPortfolio {
    static constexpr const char* caseName = "archivingPortfolio";
    bool operator==(const ArchivingPortfolio&) const = default;
};

// The gallery requests have in-progress types of their own but no success or failure types, so
// their outcome can only be published as one of the shared types further down.
struct AddingGalleryItems {
    static constexpr const char* caseName = "addingGalleryItems";
    bool operator==(const AddingGalleryItems&) const = default;
};

struct UpdatingGalleryItem {
    static constexpr const char* caseName = "updatingGalleryItem";
    bool operator==(const UpdatingGalleryItem&) const = default;
};

struct DeletingGalleryItem {
    static constexpr const char* caseName = "deletingGalleryItem";
    bool operator==(const DeletingGalleryItem&) const = default;
};

// An empty list is still a successful load: the dashboard switches to its loaded body and shows
// the empty panel there.
struct PortfoliosLoaded {
    static constexpr const char* caseName = "portfoliosLoaded";
    PortfolioList portfolios;
    bool operator==(const PortfoliosLoaded&) const = default;
    void describe(core::TextForm& f) const { f.field("portfolios", portfolios); }
};

// `portfolio` is the single one concerned, `portfolios` the full list. The dashboard redraws from
// the list alone, and its render dereferences the result of portfoliosOf unchecked, so a success
// type shown there cannot do without one.
struct PortfolioCreated {
    static constexpr const char* caseName = "portfolioCreated";
    PortfolioEntity portfolio;
    PortfolioList portfolios;
    bool operator==(const PortfolioCreated&) const = default;
    void describe(core::TextForm& f) const { f.field("portfolio", portfolio).field("portfolios", portfolios); }
};

struct PortfolioUpdated {
    static constexpr const char* caseName = "portfolioUpdated";
    PortfolioEntity portfolio;
    PortfolioList portfolios;
    bool operator==(const PortfolioUpdated&) const = default;
    void describe(core::TextForm& f) const { f.field("portfolio", portfolio).field("portfolios", portfolios); }
};

// Carries neither the deleted portfolio nor its id; a receiver that wants to name it must have
// kept it from the request.
struct PortfolioDeleted {
    static constexpr const char* caseName = "portfolioDeleted";
    PortfolioList portfolios;
    bool operator==(const PortfolioDeleted&) const = default;
    void describe(core::TextForm& f) const { f.field("portfolios", portfolios); }
};

// Has the same fields as PortfolioUpdated and differs only by type, so code that tests types, such
// as the dashboard's pageFor, has to list both.
struct PortfolioPublished {
    static constexpr const char* caseName = "portfolioPublished";
    PortfolioEntity portfolio;
    PortfolioList portfolios;
    bool operator==(const PortfolioPublished&) const = default;
    void describe(core::TextForm& f) const { f.field("portfolio", portfolio).field("portfolios", portfolios); }
};

struct PortfolioArchived {
    static constexpr const char* caseName = "portfolioArchived";
    PortfolioEntity portfolio;
    PortfolioList portfolios;
    bool operator==(const PortfolioArchived&) const = default;
    void describe(core::TextForm& f) const { f.field("portfolio", portfolio).field("portfolios", portfolios); }
};

// The case name is "failed", not a form of the type's name. This is the one failure that the
// dashboard also reports in a snack bar.
struct PortfolioOperationFailed {
    static constexpr const char* caseName = "failed";
    QString message;
    PortfolioList portfolios;
    bool operator==(const PortfolioOperationFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message).field("portfolios", portfolios); }
};

// The one failure without a list, so a reader that treats failures alike must check portfoliosOf
// for null.
struct LoadPortfoliosFailed {
    static constexpr const char* caseName = "loadPortfoliosFailed";
    QString message;
    bool operator==(const LoadPortfoliosFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message); }
};

// The dashboard picks its error body by the presence of a member called `message`, not by type.
// With that member renamed, pageFor would still compile and show this failure as a spinner.
struct CreatePortfolioFailed {
    static constexpr const char* caseName = "createPortfolioFailed";
    QString message;
    PortfolioList portfolios;
    bool operator==(const CreatePortfolioFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message).field("portfolios", portfolios); }
};

struct UpdatePortfolioFailed {
    static constexpr const char* caseName = "updatePortfolioFailed";
    QString message;
    PortfolioList portfolios;
    bool operator==(const UpdatePortfolioFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message).field("portfolios", portfolios); }
};

struct DeletePortfolioFailed {
    static constexpr const char* caseName = "deletePortfolioFailed";
    QString message;
    PortfolioList portfolios;
    bool operator==(const DeletePortfolioFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message).field("portfolios", portfolios); }
};

struct PublishPortfolioFailed {
    static constexpr const char* caseName = "publishPortfolioFailed";
    QString message;
    PortfolioList portfolios;
    bool operator==(const PublishPortfolioFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message).field("portfolios", portfolios); }
};

struct ArchivePortfolioFailed {
    static constexpr const char* caseName = "archivePortfolioFailed";
    QString message;
    PortfolioList portfolios;
    bool operator==(const ArchivePortfolioFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message).field("portfolios", portfolios); }
};

// The dashboard does not read `field`: there this state looks like the other failures, with only
// its message on the error body.
struct PortfolioValidationError {
    static constexpr const char* caseName = "validationError";
    QString field;
    QString message;
    PortfolioList portfolios;
    bool operator==(const PortfolioValidationError&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("field", field).field("message", message).field("portfolios", portfolios);
    }
};

using PortfolioManagementState =
    std::variant<PortfolioInitial, LoadingPortfolios, CreatingPortfolio, UpdatingPortfolio, DeletingPortfolio,
                 PublishingPortfolio, ArchivingPortfolio, AddingGalleryItems, UpdatingGalleryItem, DeletingGalleryItem,
                 PortfoliosLoaded, PortfolioCreated, PortfolioUpdated, PortfolioDeleted, PortfolioPublished,
                 PortfolioArchived, PortfolioOperationFailed, LoadPortfoliosFailed, CreatePortfolioFailed,
                 UpdatePortfolioFailed, DeletePortfolioFailed, PublishPortfolioFailed, ArchivePortfolioFailed,
                 PortfolioValidationError>;

// The portfolios a state carries; none for the initial, in-progress and load-failure states.
const PortfolioList* portfoliosOf(const PortfolioManagementState& state);

// The message of a failure state; none for the other states.
const QString* failureMessageOf(const PortfolioManagementState& state);

} // namespace kv::portfolio

// Stands outside kv::portfolio because a specialization has to be declared in a namespace that
// encloses the template. It must be visible before unionName is first used for this union;
// `inline` lets several translation units include the definition.
template <>
inline constexpr const char* kv::core::unionName<kv::portfolio::PortfolioManagementState> = "PortfolioManagementState";
