/*
 * Works out what the dashboard shows for a portfolio list, a single portfolio and a window width.
 * The functions keep no state and can be called in any order; the current time is passed in rather
 * than read here.
 */
#include "features/portfolio/presentation/widgets/dashboard_rules.h"

#include "core/theme/app_theme.h"

#include <kavisto/deployment_settings.h>

namespace kv::portfolio {

PortfolioList visiblePortfolios(const PortfolioList& portfolios, const QString& query, core::SortOrder order)
{
    return core::filteredByName(portfolios, query, order, [](const PortfolioEntity& p) { return p.name; });
}

QString relativeUpdateText(const core::DateTime& updatedAt, const core::DateTime& now)
{
    constexpr int64_t minute = 60LL * 1000 * 1000;
    constexpr int64_t hour = 60 * minute;
    constexpr int64_t day = 24 * hour;
    const int64_t elapsed = now.microsecondsSinceEpoch() - updatedAt.microsecondsSinceEpoch();
    // Whole days are compared: 7 days and 23 hours still gives "7d ago", and the local date, such
    // as 5/3/2024, starts at 8 full days.
    if (elapsed / day > 7) {
        const QDate date = updatedAt.toLocalQDateTime().date();
        return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
    }
    if (elapsed >= day)
        return QStringLiteral("%1d ago").arg(elapsed / day);
    if (elapsed >= hour)
        return QStringLiteral("%1h ago").arg(elapsed / hour);
    if (elapsed >= minute)
        return QStringLiteral("%1m ago").arg(elapsed / minute);
    // An update time later than `now` gives a negative span, fails each test above and ends here
    // too.
    return QStringLiteral("Just now");
}

StatusChip statusChip(PortfolioStatus status)
{
    switch (status) {
    case PortfolioStatus::draft:
        return {QStringLiteral("Draft"), core::AppColors::warning};
    case PortfolioStatus::published:
        return {QStringLiteral("Published"), core::AppColors::success};
    case PortfolioStatus::archived:
        break;
    }
    return {QStringLiteral("Archived"), core::AppColors::mutedText};
}

QList<CardAction> cardActions(PortfolioStatus status)
{
    // Share is offered only once published; an archived portfolio gets Publish, just like a draft.
    if (status == PortfolioStatus::published)
        return {CardAction::Edit, CardAction::Share, CardAction::Delete};
    return {CardAction::Edit, CardAction::Publish, CardAction::Delete};
}

QString cardActionLabel(CardAction action)
{
    switch (action) {
    case CardAction::Edit:
        return QStringLiteral("Edit");
    case CardAction::Publish:
        return QStringLiteral("Publish");
    case CardAction::Share:
        return QStringLiteral("Share");
    case CardAction::Delete:
        break;
    }
    return QStringLiteral("Delete");
}

QString portfolioLink(const QString& portfolioId)
{
    const auto base = kv::deployment::portfolioLinkBaseUrl;
    // The path brings its own leading slash, so a base ending in one would give two.
    return QString::fromUtf8(base.data(), qsizetype(base.size())) + QStringLiteral("/app/portfolio/") + portfolioId;
}

bool deleteConfirmed(const QString& typed, const QString& name)
{
    // Spaces around the typed text are forgiven, capitals are not: "wedding" does not confirm
    // "Wedding".
    return typed.trimmed() == name;
}

PageMargins dashboardMargins(int windowWidth)
{
    // Tested from the widest down: 1100 gives 48 and 32, 1099 gives 32 and 32, 699 gives 16 and
    // 24.
    if (windowWidth >= 1100)
        return {48, 32};
    if (windowWidth >= 700)
        return {32, 32};
    return {16, 24};
}

} // namespace kv::portfolio
