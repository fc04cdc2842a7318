/*
 * Forwards a publish request to the repository and returns its task unchanged.
 */
#pragma once

#include "features/portfolio/domain/repositories/portfolio_repository.h"

#include <memory>

namespace kv::portfolio {

class PublishPortfolioUseCase {
public:
    explicit PublishPortfolioUseCase(std::shared_ptr<PortfolioRepository> repository) : m_repository(std::move(repository)) {}
    // Both ids are plain strings, so swapping them still compiles; the user comes first.
    QCoro::Task<core::Result<PortfolioEntity>> call(QString userId, QString portfolioId)
    {
        return m_repository->publishPortfolio(std::move(userId), std::move(portfolioId));
    }

private:
    std::shared_ptr<PortfolioRepository> m_repository;
};

} // namespace kv::portfolio
