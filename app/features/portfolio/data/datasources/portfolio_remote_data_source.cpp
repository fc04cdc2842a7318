/*
 * Reads and changes the portfolios a user owns, stored as one Firestore document each. Listing is
 * a plain query whose documents are parsed and sorted on a worker thread. Every change runs in a
 * transaction that first reads the stored document, checks what it finds there and only then
 * writes, so the check and the write belong together. Expected refusals come back as failures from
 * the handlers, while exceptions are caught in the outer coroutines, logged and turned into
 * failures with a prefix for the operation.
 */
#include "features/portfolio/data/datasources/portfolio_remote_data_source.h"

#include "core/cloud/stored_dates.h"
#include "core/cloud/value_fields.h"
#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/models/collection_names.h"
#include "core/models/user_model.h"
#include "core/utils/worker.h"
#include "kavisto/channels/error_codes.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv::portfolio {
namespace {

namespace collections = core::collections;

const QString kUserIdKey = QStringLiteral("userId");
const QString kNotFound = QStringLiteral("Portfolio not found");
const QString kNoAccess = QStringLiteral("You don't have access to this portfolio");

// The document's fields: the portfolio's map and its owner.
cloud::Fields storedFields(const PortfolioModel& portfolio, const QString& userId)
{
    // The owner comes from the caller and not from the model. Updates and status changes get here
    // only after refusalToChange has matched the same userId with the stored one, so rewriting the
    // field leaves the owner as it was.
    cloud::Fields fields = portfolio.toMap();
    fields.emplace_back(Value(kUserIdKey), Value(userId));
    return fields;
}

PortfolioModel readPortfolio(const cloud::DocumentSnapshot& document)
{
    return PortfolioModel::fromMap(cloud::normalizeFirestoreMap(document.data()));
}

bool ownedBy(const cloud::DocumentSnapshot& document, const QString& userId)
{
    return cloud::fieldString(document.data(), kUserIdKey) == userId;
}

// The fields without the two dates, which every attempt of a creation sets anew.
cloud::Fields withoutDates(cloud::Fields fields)
{
    std::erase_if(fields, [](const auto& entry) {
        return entry.first.isString()
            && (entry.first.toString() == QLatin1String("createdAt") || entry.first.toString() == QLatin1String("updatedAt"));
    });
    return fields;
}

// The document an earlier attempt of this very creation stored.
bool holdsSameCreation(const cloud::DocumentSnapshot& document, const QString& userId, const PortfolioModel& portfolio)
{
    // The owner is among the compared fields, so a document that another user stored under this id
    // does not match.
    return withoutDates(document.data()) == withoutDates(storedFields(portfolio, userId));
}

// Why the user may not change the stored portfolio; none when they may.
core::FailurePtr refusalToChange(const cloud::DocumentSnapshot& stored, const QString& userId)
{
    // Existence is checked before ownership, so a missing document is reported as not found and
    // not as a lack of access.
    if (!stored.exists())
        return core::makeServerFailure(kNotFound);
    if (!ownedBy(stored, userId))
        return core::makeServerFailure(kNoAccess);
    return nullptr;
}

cloud::DocumentReference portfolioDocument(const cloud::Firestore& firestore, const QString& portfolioId)
{
    return firestore.collection(collections::portfolios).doc(portfolioId);
}

// Call it only from inside a catch block: it takes the error from std::current_exception(), which
// is null anywhere else.
core::FailurePtr caught(const char* logLead, const char* prefix)
{
    const QString error = core::errorText(std::current_exception());
    qCWarning(lcPortfolio).noquote() << QString::fromLatin1(logLead) + error;
    return core::serverFailureOf(QString::fromLatin1(prefix), std::current_exception());
}

// What a listing read: the portfolios, latest update first, or why one document did not read.
struct ReadListing {
    PortfolioList portfolios;
    // Empty when every document was read. Otherwise the listing counts as failed, although
    // portfolios may still hold those read before the bad one.
    QString unreadableId;
    std::string error;
};

// Runs on a worker thread: reading many large portfolios would hold the UI thread for long, and
// so would freeing their documents, which end here with the snapshot.
ReadListing readListing(cloud::QuerySnapshot found)
{
    const std::vector<cloud::DocumentSnapshot>& documents = found.docs();
    ReadListing read;
    read.portfolios.reserve(qsizetype(documents.size()));
    for (const cloud::DocumentSnapshot& document : documents) {
        // Caught per document, because outside the loop the id of the one that failed would no
        // longer be known. The first failure ends the listing, so the caller gets no partial list
        // that looks complete.
        try {
            read.portfolios.append(readPortfolio(document));
        } catch (const std::exception& e) {
            read.unreadableId = document.id();
            read.error = e.what();
            return read;
        }
    }
    // Stable, so portfolios with an equal updatedAt stay in the order the query gave them.
    std::stable_sort(read.portfolios.begin(), read.portfolios.end(),
                     [](const PortfolioModel& a, const PortfolioModel& b) { return a.updatedAt > b.updatedAt; });
    return read;
}

// Transaction handlers take everything as arguments: a transaction may run them again.

QCoro::Task<core::Result<PortfolioModel>> createIn(cloud::Transaction& transaction, cloud::Firestore firestore,
                                                  QString userId, PortfolioModel portfolio)
{
    // Both documents are read before anything is written, as Firestore requires of a transaction.
    const cloud::DocumentSnapshot user =
        co_await transaction.get(firestore.collection(collections::users).doc(userId));
    if (!user.exists())
        co_return core::makeServerFailure(QStringLiteral("User not found"));
    // If the user's document does not parse, the exception leaves the handler before the create,
    // and createPortfolio reports it.
    core::UserModel::fromMap(user.data()); // only to learn that it reads
    const cloud::DocumentReference target = portfolioDocument(firestore, portfolio.id);
    const cloud::DocumentSnapshot existing = co_await transaction.get(target);
    if (existing.exists()) {
        // Makes a repeated creation harmless. If a first attempt stored the document at 10:00 but
        // its answer was lost, a second one at 10:01 with the same id and content gets the stored
        // portfolio back, with 10:00 as its dates. Different content under that id is an error,
        // and the existing document is left alone.
        if (holdsSameCreation(existing, userId, portfolio))
            co_return readPortfolio(existing);
        throw cloud::FirestoreException(error_code::alreadyExists,
                                        QStringLiteral("Document already exists: ") + target.path());
    }
    transaction.create(target, storedFields(portfolio, userId));
    co_return portfolio;
}

QCoro::Task<core::Result<PortfolioModel>> updateIn(cloud::Transaction& transaction, cloud::Firestore firestore,
                                                  QString userId, PortfolioModel portfolio)
{
    const cloud::DocumentReference target = portfolioDocument(firestore, portfolio.id);
    const cloud::DocumentSnapshot stored = co_await transaction.get(target);
    // The stored owner decides, not anything in the portfolio passed in. A refusal returns before
    // the update, so nothing is written.
    if (core::FailurePtr refusal = refusalToChange(stored, userId))
        co_return refusal;
    // A portfolio with a large gallery takes long to turn into its document.
    transaction.update(target, co_await core::onWorker(storedFields, portfolio, userId));
    co_return portfolio;
}

QCoro::Task<core::Result<PortfolioModel>> setStatusIn(cloud::Transaction& transaction, cloud::Firestore firestore,
                                                     QString userId, QString portfolioId, PortfolioStatus status)
{
    const cloud::DocumentReference target = portfolioDocument(firestore, portfolioId);
    const cloud::DocumentSnapshot stored = co_await transaction.get(target);
    if (core::FailurePtr refusal = refusalToChange(stored, userId))
        co_return refusal;
    // The whole portfolio is read and written back with only its status and updatedAt changed.
    // Reading it inside the transaction matters: a copy fetched earlier could overwrite someone's
    // newer edits with old content.
    const PortfolioModel read = co_await core::onWorker(readPortfolio, stored);
    // The time is taken inside the handler, so a rerun stamps a new one, whereas updateIn keeps
    // the time its caller set.
    const PortfolioModel written = read.copyWith({.status = status, .updatedAt = core::DateTime::now()});
    transaction.update(target, co_await core::onWorker(storedFields, written, userId));
    co_return written;
}

QCoro::Task<core::Result<core::Unit>> deleteIn(cloud::Transaction& transaction, cloud::Firestore firestore,
                                               QString userId, QString portfolioId)
{
    const cloud::DocumentReference target = portfolioDocument(firestore, portfolioId);
    const cloud::DocumentSnapshot stored = co_await transaction.get(target);
    // Without this check, any user who knew the id could delete the portfolio through this method.
    if (core::FailurePtr refusal = refusalToChange(stored, userId))
        co_return refusal;
    transaction.remove(target);
    co_return core::unit;
}

// Shared by publishing and archiving, which differ only in the status and the texts. The two texts
// are kept as bare pointers while the coroutine is suspended, so pass string literals or others
// that outlive it.
QCoro::Task<core::Result<PortfolioModel>> storeStatus(cloud::Firestore firestore, QString userId, QString portfolioId,
                                                      PortfolioStatus status, const char* logLead, const char* prefix)
{
    try {
        // The co_await has to stay inside the try: handing the task on unawaited would let its
        // exceptions pass by the catch.
        co_return co_await firestore.runTransaction(&setStatusIn, firestore, userId, portfolioId, status);
    } catch (...) {
        co_return caught(logLead, prefix);
    }
}

} // namespace

PortfolioRemoteDataSourceImpl::PortfolioRemoteDataSourceImpl(cloud::Firestore firestore)
    : m_firestore(std::move(firestore))
{
}

QString PortfolioRemoteDataSourceImpl::newPortfolioId() const
{
    // Firestore makes up such an id on the client, so nothing is stored or reserved until a
    // creation uses it.
    return m_firestore.collection(collections::portfolios).doc().id();
}

QCoro::Task<core::Result<PortfolioList>> PortfolioRemoteDataSourceImpl::getPortfolios(QString userId)
{
    try {
        const cloud::Query mine = m_firestore.collection(collections::portfolios).where(kUserIdKey, Value(userId));
        cloud::QuerySnapshot found = co_await mine.get();
        // Moved and not copied, so that no second holder of the documents stays behind in this
        // coroutine.
        ReadListing read = co_await core::onWorker(readListing, std::move(found));
        if (!read.unreadableId.isEmpty()) {
            qCWarning(lcPortfolio).noquote() << "Unreadable portfolio document: " + read.unreadableId;
            // Thrown so that an unreadable document takes the same way out as a failed query. The
            // log then has two warnings, one with the document's id and one with the parse error.
            throw std::invalid_argument(read.error);
        }
        co_return std::move(read.portfolios);
    } catch (...) {
        co_return caught("Error fetching portfolios: ", "Failed to fetch portfolios: ");
    }
}

QCoro::Task<core::Result<PortfolioModel>> PortfolioRemoteDataSourceImpl::createPortfolio(QString userId,
                                                                                         PortfolioModel portfolio)
{
    try {
        qCInfo(lcPortfolio).noquote() << "Creating portfolio for user: " + userId;
        const core::DateTime now = core::DateTime::now();
        // The id is settled before the transaction starts, so reruns of the handler aim at the
        // same document. Across separate calls this holds only if the caller passes an id: with an
        // empty one, each call gets a new id and a repeat stores a second portfolio.
        const QString id = portfolio.id.isEmpty() ? newPortfolioId() : portfolio.id;
        const PortfolioModel toStore = portfolio.copyWith({.id = id, .createdAt = now, .updatedAt = now});
        qCInfo(lcPortfolio).noquote() << "Portfolio ID: " + id;
        // A copy in the coroutine's own frame, so the transaction does not depend on this data
        // source still existing when it resumes.
        const cloud::Firestore firestore = m_firestore;
        co_return co_await firestore.runTransaction(&createIn, firestore, userId, toStore);
    } catch (...) {
        co_return caught("Error creating portfolio: ", "Failed to create portfolio: ");
    }
}

QCoro::Task<core::Result<PortfolioModel>> PortfolioRemoteDataSourceImpl::updatePortfolio(QString userId,
                                                                                         PortfolioModel portfolio)
{
    try {
        // Only updatedAt is set here; createdAt is written as the caller passed it.
        const PortfolioModel toWrite = portfolio.copyWith({.updatedAt = core::DateTime::now()});
        const cloud::Firestore firestore = m_firestore;
        co_return co_await firestore.runTransaction(&updateIn, firestore, userId, toWrite);
    } catch (...) {
        co_return caught("Error updating portfolio: ", "Failed to update portfolio: ");
    }
}

QCoro::Task<core::Result<core::Unit>> PortfolioRemoteDataSourceImpl::deletePortfolio(QString userId,
                                                                                     QString portfolioId)
{
    try {
        const cloud::Firestore firestore = m_firestore;
        co_return co_await firestore.runTransaction(&deleteIn, firestore, userId, portfolioId);
    } catch (...) {
        co_return caught("Error deleting portfolio: ", "Failed to delete portfolio: ");
    }
}

QCoro::Task<core::Result<PortfolioModel>> PortfolioRemoteDataSourceImpl::publishPortfolio(QString userId,
                                                                                          QString portfolioId)
{
    // Not a coroutine itself: the arguments move into storeStatus, whose task is returned as it is
    // and which does its own catching.
    return storeStatus(m_firestore, std::move(userId), std::move(portfolioId), PortfolioStatus::published,
                       "Error publishing portfolio: ", "Failed to publish portfolio: ");
}

QCoro::Task<core::Result<PortfolioModel>> PortfolioRemoteDataSourceImpl::archivePortfolio(QString userId,
                                                                                          QString portfolioId)
{
    return storeStatus(m_firestore, std::move(userId), std::move(portfolioId), PortfolioStatus::archived,
                       "Error archiving portfolio: ", "Failed to archive portfolio: ");
}

} // namespace kv::portfolio
