// What the portfolio dashboard shows of the portfolios, apart from how it paints them.
#pragma once

#include "core/utils/date_time.h"
#include "core/widgets/card_grid_rules.h"
#include "features/portfolio/domain/entities/portfolio_entity.h"

#include <QColor>
#include <QList>
#include <QString>

namespace kv::portfolio {

// The portfolios whose name holds the query, sorted by name (core::filteredByName).
PortfolioList visiblePortfolios(const PortfolioList& portfolios, const QString& query, core::SortOrder order);

// How long ago `updatedAt` was: "Just now", "<m>m ago", "<h>h ago" or "<d>d ago" up to 7 whole
// days; from 8 days on the date as day/month/year without leading zeros. A future time is
// "Just now".
QString relativeUpdateText(const core::DateTime& updatedAt, const core::DateTime& now);

struct StatusChip {
    QString text;
    QColor color;
};
StatusChip statusChip(PortfolioStatus status);

// The entries of a card's menu, in order.
enum class CardAction { Edit, Publish, Share, Delete };
QList<CardAction> cardActions(PortfolioStatus status);
QString cardActionLabel(CardAction action);

// The public page of a portfolio.
QString portfolioLink(const QString& portfolioId);

// The delete dialog's "Confirm" is enabled only for the exact name, blanks around it aside.
bool deleteConfirmed(const QString& typed, const QString& name);

// The page's outer margins at a window width.
struct PageMargins {
    int side;
    int vertical;
    bool operator==(const PageMargins&) const = default;
};
PageMargins dashboardMargins(int windowWidth);

} // namespace kv::portfolio
