// The portfolios as the use cases see them; every operation answers a failure or a value.
#pragma once

#include "core/errors/result.h"
#include "features/portfolio/domain/entities/portfolio_entity.h"

#include <QCoroTask>
#include <QString>

namespace kv::portfolio {

class PortfolioRepository {
public:
    virtual ~PortfolioRepository() = default;

    // A new generated id, fixed before a creation so that all its attempts store one document.
    virtual QString newPortfolioId() const = 0;
    virtual QCoro::Task<core::Result<PortfolioList>> getPortfolios(QString userId) = 0;
    virtual QCoro::Task<core::Result<PortfolioEntity>> createPortfolio(QString userId, PortfolioEntity portfolio) = 0;
    virtual QCoro::Task<core::Result<PortfolioEntity>> updatePortfolio(QString userId, PortfolioEntity portfolio) = 0;
    virtual QCoro::Task<core::Result<core::Unit>> deletePortfolio(QString userId, QString portfolioId) = 0;
    virtual QCoro::Task<core::Result<PortfolioEntity>> publishPortfolio(QString userId, QString portfolioId) = 0;
    virtual QCoro::Task<core::Result<PortfolioEntity>> archivePortfolio(QString userId, QString portfolioId) = 0;
};

} // namespace kv::portfolio
