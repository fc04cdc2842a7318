/*
 * Forwards a request for a user's portfolios to the repository and returns its task unchanged,
 * failures included.
 */
#pragma once

#include "features/portfolio/domain/repositories/portfolio_repository.h"

#include <memory>

namespace kv::portfolio {

class GetPortfoliosUseCase {
public:
    // The repository must not be null, as call does not check.
    explicit GetPortfoliosUseCase(std::shared_ptr<PortfolioRepository> repository) : m_repository(std::move(repository)) {}
    QCoro::Task<core::Result<PortfolioList>> call(QString userId) { return m_repository->getPortfolios(std::move(userId)); }

private:
    std::shared_ptr<PortfolioRepository> m_repository;
};

} // namespace kv::portfolio
