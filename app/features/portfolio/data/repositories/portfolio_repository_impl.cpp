/*
 * Forwards the portfolio operations to the shared data source and adds handling of its own only
 * when reading the list. That read is a coroutine, so it can wait for the answer and catch what is
 * thrown meanwhile; the operations that write are plain functions that return the data source's
 * task as they got it. The repository holds no state besides the data source pointer.
 */
#include "features/portfolio/data/repositories/portfolio_repository_impl.h"

#include "core/errors/error_text.h"

#include <exception>

namespace kv::portfolio {

PortfolioRepositoryImpl::PortfolioRepositoryImpl(std::shared_ptr<PortfolioRemoteDataSource> remoteDataSource)
    : m_remoteDataSource(std::move(remoteDataSource))
{
}

QString PortfolioRepositoryImpl::newPortfolioId() const
{
    return m_remoteDataSource->newPortfolioId();
}

QCoro::Task<core::Result<PortfolioList>> PortfolioRepositoryImpl::getPortfolios(QString userId)
{
    // The local copy lives in the coroutine frame, so the data source outlives the wait even if
    // this repository is destroyed before the answer comes.
    const std::shared_ptr<PortfolioRemoteDataSource> source = m_remoteDataSource;
    try {
        // An error thrown during the wait surfaces at the co_await, so that has to stand inside
        // the try.
        co_return co_await source->getPortfolios(std::move(userId));
    } catch (...) {
        co_return core::makeServerFailure(core::errorText(std::current_exception()));
    }
}

QCoro::Task<core::Result<PortfolioEntity>> PortfolioRepositoryImpl::createPortfolio(QString userId,
                                                                                    PortfolioEntity portfolio)
{
    // Model and entity are one type, so the task already has the declared return type.
    return m_remoteDataSource->createPortfolio(std::move(userId), PortfolioModel::fromEntity(portfolio));
}

QCoro::Task<core::Result<PortfolioEntity>> PortfolioRepositoryImpl::updatePortfolio(QString userId,
                                                                                    PortfolioEntity portfolio)
{
    return m_remoteDataSource->updatePortfolio(std::move(userId), PortfolioModel::fromEntity(portfolio));
}

QCoro::Task<core::Result<core::Unit>> PortfolioRepositoryImpl::deletePortfolio(QString userId, QString portfolioId)
{
    return m_remoteDataSource->deletePortfolio(std::move(userId), std::move(portfolioId));
}

QCoro::Task<core::Result<PortfolioEntity>> PortfolioRepositoryImpl::publishPortfolio(QString userId,
                                                                                     QString portfolioId)
{
    return m_remoteDataSource->publishPortfolio(std::move(userId), std::move(portfolioId));
}

QCoro::Task<core::Result<PortfolioEntity>> PortfolioRepositoryImpl::archivePortfolio(QString userId,
                                                                                     QString portfolioId)
{
    return m_remoteDataSource->archivePortfolio(std::move(userId), std::move(portfolioId));
}

} // namespace kv::portfolio
