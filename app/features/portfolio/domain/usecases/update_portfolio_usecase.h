/*
 * Forwards a changed portfolio to the repository and returns the repository's task, whose result
 * holds a portfolio or a failure.
 */
#pragma once

#include "features/portfolio/domain/repositories/portfolio_repository.h"

#include <memory>

namespace kv::portfolio {

class UpdatePortfolioUseCase {
public:
    explicit UpdatePortfolioUseCase(std::shared_ptr<PortfolioRepository> repository) : m_repository(std::move(repository)) {}
    QCoro::Task<core::Result<PortfolioEntity>> call(QString userId, PortfolioEntity portfolio)
    {
        // validatePortfolio is not applied at this point.
        return m_repository->updatePortfolio(std::move(userId), std::move(portfolio));
    }

private:
    std::shared_ptr<PortfolioRepository> m_repository;
};

} // namespace kv::portfolio
