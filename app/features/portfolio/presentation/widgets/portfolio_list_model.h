// The portfolios the dashboard shows, one row per card, in the order shown.
#pragma once

#include "features/portfolio/domain/entities/portfolio_entity.h"

#include <QAbstractListModel>

namespace kv::portfolio {

class PortfolioListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PortfolioListModel(QObject* parent = nullptr);

    void setPortfolios(PortfolioList portfolios);
    const PortfolioList& portfolios() const { return m_portfolios; }
    const PortfolioEntity& portfolioAt(int row) const { return m_portfolios.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    // The name as display text and tooltip; the card reads the rest from portfolioAt().
    QVariant data(const QModelIndex& index, int role) const override;

private:
    PortfolioList m_portfolios;
};

} // namespace kv::portfolio
