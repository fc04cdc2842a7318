// The only code that reads and writes the "portfolios" documents. Every operation answers a
// failure or a value and never throws. Operations on an existing portfolio read it, check its
// owner and write in one transaction, so a change of owner or a deletion in between is seen.
#pragma once

#include "core/cloud/firestore.h"
#include "core/errors/result.h"
#include "features/portfolio/data/models/portfolio_models.h"

#include <QCoroTask>
#include <QString>

namespace kv::portfolio {

class PortfolioRemoteDataSource {
public:
    virtual ~PortfolioRemoteDataSource() = default;

    // A new generated document id, for a portfolio that is about to be created.
    virtual QString newPortfolioId() const = 0;
    // The user's portfolios, most recently updated first.
    virtual QCoro::Task<core::Result<PortfolioList>> getPortfolios(QString userId) = 0;
    // Stores the portfolio under its id (a new one when empty) with both dates now. A document
    // of that id is never replaced; finding this user's same portfolio there (an earlier attempt
    // that went through) answers that one.
    virtual QCoro::Task<core::Result<PortfolioModel>> createPortfolio(QString userId, PortfolioModel portfolio) = 0;
    // Rewrites every field of the user's portfolio, with "updatedAt" now.
    virtual QCoro::Task<core::Result<PortfolioModel>> updatePortfolio(QString userId, PortfolioModel portfolio) = 0;
    virtual QCoro::Task<core::Result<core::Unit>> deletePortfolio(QString userId, QString portfolioId) = 0;
    // The stored portfolio with the status set and "updatedAt" now.
    virtual QCoro::Task<core::Result<PortfolioModel>> publishPortfolio(QString userId, QString portfolioId) = 0;
    virtual QCoro::Task<core::Result<PortfolioModel>> archivePortfolio(QString userId, QString portfolioId) = 0;
};

class PortfolioRemoteDataSourceImpl : public PortfolioRemoteDataSource {
public:
    explicit PortfolioRemoteDataSourceImpl(cloud::Firestore firestore);

    QString newPortfolioId() const override;
    QCoro::Task<core::Result<PortfolioList>> getPortfolios(QString userId) override;
    QCoro::Task<core::Result<PortfolioModel>> createPortfolio(QString userId, PortfolioModel portfolio) override;
    QCoro::Task<core::Result<PortfolioModel>> updatePortfolio(QString userId, PortfolioModel portfolio) override;
    QCoro::Task<core::Result<core::Unit>> deletePortfolio(QString userId, QString portfolioId) override;
    QCoro::Task<core::Result<PortfolioModel>> publishPortfolio(QString userId, QString portfolioId) override;
    QCoro::Task<core::Result<PortfolioModel>> archivePortfolio(QString userId, QString portfolioId) override;

private:
    cloud::Firestore m_firestore;
};

} // namespace kv::portfolio
