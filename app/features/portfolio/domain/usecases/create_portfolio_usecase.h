#pragma once

#include "features/portfolio/domain/repositories/portfolio_repository.h"

#include <memory>

namespace kv::portfolio {

class CreatePortfolioUseCase {
public:
    explicit CreatePortfolioUseCase(std::shared_ptr<PortfolioRepository> repository) : m_repository(std::move(repository)) {}
    QCoro::Task<core::Result<PortfolioEntity>> call(QString userId, PortfolioEntity portfolio)
    {
        return m_repository->createPortfolio(std::move(userId), std::move(portfolio));
    }
    // The id a new portfolio gets before its first attempt, so that retries store one document.
    QString newPortfolioId() const { return m_repository->newPortfolioId(); }

private:
    std::shared_ptr<PortfolioRepository> m_repository;
};

} // namespace kv::portfolio
