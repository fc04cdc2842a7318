// Hands the portfolios to the data source as models and its answers back unchanged.
#pragma once

#include "features/portfolio/data/datasources/portfolio_remote_data_source.h"
#include "features/portfolio/domain/repositories/portfolio_repository.h"

#include <memory>

namespace kv::portfolio {

class PortfolioRepositoryImpl : public PortfolioRepository {
public:
    explicit PortfolioRepositoryImpl(std::shared_ptr<PortfolioRemoteDataSource> remoteDataSource);

    QString newPortfolioId() const override;
    // Also turns an error the data source let through into a failure with the error's text.
    QCoro::Task<core::Result<PortfolioList>> getPortfolios(QString userId) override;
    QCoro::Task<core::Result<PortfolioEntity>> createPortfolio(QString userId, PortfolioEntity portfolio) override;
    QCoro::Task<core::Result<PortfolioEntity>> updatePortfolio(QString userId, PortfolioEntity portfolio) override;
    QCoro::Task<core::Result<core::Unit>> deletePortfolio(QString userId, QString portfolioId) override;
    QCoro::Task<core::Result<PortfolioEntity>> publishPortfolio(QString userId, QString portfolioId) override;
    QCoro::Task<core::Result<PortfolioEntity>> archivePortfolio(QString userId, QString portfolioId) override;

private:
    std::shared_ptr<PortfolioRemoteDataSource> m_remoteDataSource;
};

} // namespace kv::portfolio
