/*
 * Holds one list of portfolios and serves it to Qt views; setPortfolios() swaps the whole list
 * inside a model reset, so a view drops its old indexes.
 */
#include "features/portfolio/presentation/widgets/portfolio_list_model.h"

namespace kv::portfolio {

PortfolioListModel::PortfolioListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void PortfolioListModel::setPortfolios(PortfolioList portfolios)
{
    beginResetModel();
    m_portfolios = std::move(portfolios);
    endResetModel();
}

int PortfolioListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_portfolios.size());
}

QVariant PortfolioListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_portfolios.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_portfolios.at(index.row()).name;
    return {};
}

} // namespace kv::portfolio
