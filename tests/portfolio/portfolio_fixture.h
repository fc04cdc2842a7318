// Portfolio tests run against the real embedded store of this test program's private folder.
// Each test signs in a user of its own, so their portfolios never meet.
#pragma once

#include "core/cloud/firestore.h"
#include "core/models/collection_names.h"
#include "core/models/user_model.h"
#include "core/services/signed_in_user_service.h"
#include "features/portfolio/data/datasources/portfolio_remote_data_source.h"
#include "features/portfolio/data/repositories/portfolio_repository_impl.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "test_await.h"
#include "test_cloud.h"
#include "test_gate.h"
#include "test_wait.h"

#include <QAtomicInt>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
// googletest finds PrintTo by argument-dependent lookup and the Qt types live in the global
// namespace, so these overloads must stay outside kv::test. A list of a and b prints as [a, b],
// without quotes around the items.
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace kv::test {

// A portfolio with every field given.
inline portfolio::PortfolioEntity makePortfolio(const QString& id, const QString& name,
                                                core::DateTime at = core::DateTime::fromMicrosecondsSinceEpoch(
                                                    1714572202123456))
{
    using namespace kv::portfolio;
    // Gives a draft with empty lists, an email and a city but no phone, and a theme that points
    // back to the same id. Tests copy it and overwrite what they need. The default time is fixed,
    // so repeated calls give the same dates, and it has digits below the millisecond. Designated
    // initializers must keep the order in which the fields are declared.
    return PortfolioEntity{
        .id = id,
        .name = name,
        .description = QStringLiteral("Weddings and portraits"),
        .profileImageUrl = std::nullopt,
        .logoUrl = std::nullopt,
        .contactInfo = ContactInfo{.email = QStringLiteral("ana@studio.test"), .phone = std::nullopt,
                                   .website = std::nullopt, .address = std::nullopt, .city = QStringLiteral("Porto"),
                                   .state = std::nullopt, .country = std::nullopt, .postalCode = std::nullopt},
        .galleries = makeList<PortfolioGalleryItem>({}),
        .projects = makeList<PortfolioProject>({}),
        .services = makeList<PortfolioService>({}),
        .testimonials = makeList<PortfolioTestimonial>({}),
        .socialLinks = makeList<SocialLink>({}),
        .theme = PortfolioTheme{.id = QString(), .portfolioId = id, .layout = PortfolioLayout::grid,
                                .colorScheme = PortfolioColorScheme::adobeBlue, .customPrimaryColor = std::nullopt,
                                .customSecondaryColor = std::nullopt, .fontFamily = std::nullopt,
                                .fontSize = std::nullopt, .showLogo = true, .showContactInfo = true,
                                .showSocialLinks = false, .createdAt = at, .updatedAt = at},
        .status = PortfolioStatus::draft,
        .createdAt = at,
        .updatedAt = at,
    };
}

inline portfolio::PortfolioGalleryItem makeGalleryItem(const QString& id, int64_t order)
{
    // The portfolio id is "p" whatever portfolio the item is put into, and the date is fixed. Two
    // items differ only by the id, the image address built from it and the order.
    return portfolio::PortfolioGalleryItem{.id = id,
                                           .portfolioId = QStringLiteral("p"),
                                           .imageUrl = QStringLiteral("http://127.0.0.1/img/") + id,
                                           .title = std::nullopt,
                                           .description = std::nullopt,
                                           .category = QStringLiteral("Wedding"),
                                           .order = order,
                                           .createdAt = core::DateTime::fromMillisecondsSinceEpoch(1714572202000)};
}

inline QList<portfolio::PortfolioGalleryItem> galleryOf(const portfolio::PortfolioEntity& p)
{
    return portfolio::itemsOf(p.galleries);
}

// The real repository; chosen answers wait for a gate. A held answer may be given up by the
// caller (a time limit) and still arrive later.
class GatedPortfolioRepository : public portfolio::PortfolioRepository {
public:
    explicit GatedPortfolioRepository(std::shared_ptr<portfolio::PortfolioRepository> real) : m_real(std::move(real)) {}

    // While set, every answer of these operations waits for its gate.
    bool holdUpdates = false;
    // Each kind of operation has its own gate, so a test can hold an update while loads still
    // pass. A flag is read once the real answer is in, so setting it also affects a call that is
    // already under way.
    Gate updateGate;
    bool holdCreates = false;
    Gate createGate;
    bool holdLoads = false;
    Gate loadGate;
    // When set, the create that holds its answer is only this (1 = the first).
    int heldCreate = 0;
    // Raised when a create is called, while createsAnswered follows when the real repository has
    // replied, before any gate. With the first create held, both stand at 1 although its caller is
    // still waiting.
    int creates = 0;
    int createsAnswered = 0; // by the real repository
    int updates = 0;
    int loads = 0;

    QString newPortfolioId() const override { return m_real->newPortfolioId(); }
    QCoro::Task<core::Result<portfolio::PortfolioList>> getPortfolios(QString userId) override
    {
        // Counted before the real call, so the number covers calls that are still unanswered or
        // fail.
        ++loads;
        auto result = co_await m_real->getPortfolios(userId);
        if (holdLoads)
            co_await loadGate.wait();
        co_return result;
    }
    // The arguments are taken by value because the coroutine outlives the call expression.
    // References could dangle after the first co_await.
    QCoro::Task<core::Result<portfolio::PortfolioEntity>> createPortfolio(QString userId,
                                                                          portfolio::PortfolioEntity p) override
    {
        // This call's number is kept in a local, since further creates may raise the counter while
        // this one is suspended. With heldCreate at 1 and two creates started together, the first
        // waits at the gate and the second passes; with 0 both wait.
        const int call = ++creates;
        auto result = co_await m_real->createPortfolio(userId, p);
        ++createsAnswered;
        if (holdCreates && (heldCreate == 0 || heldCreate == call))
            co_await createGate.wait();
        co_return result;
    }
    QCoro::Task<core::Result<portfolio::PortfolioEntity>> updatePortfolio(QString userId,
                                                                          portfolio::PortfolioEntity p) override
    {
        ++updates;
        auto result = co_await m_real->updatePortfolio(userId, p);
        // The real update has finished by now, so a held call delays only the answer and a test
        // can already find the change in the store.
        if (holdUpdates)
            co_await updateGate.wait();
        co_return result;
    }
    // This and the two operations below are not coroutines themselves. They hand on the real
    // repository's task, so they are neither counted nor held.
    QCoro::Task<core::Result<core::Unit>> deletePortfolio(QString userId, QString id) override
    {
        return m_real->deletePortfolio(std::move(userId), std::move(id));
    }
    QCoro::Task<core::Result<portfolio::PortfolioEntity>> publishPortfolio(QString userId, QString id) override
    {
        return m_real->publishPortfolio(std::move(userId), std::move(id));
    }
    QCoro::Task<core::Result<portfolio::PortfolioEntity>> archivePortfolio(QString userId, QString id) override
    {
        return m_real->archivePortfolio(std::move(userId), std::move(id));
    }

private:
    std::shared_ptr<portfolio::PortfolioRepository> m_real;
};

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The target is set before the handler is installed, so the first message already has a
        // list to go to.
        s_lines = &m_lines;
        // Qt takes a plain function pointer here, so the lambda cannot capture `this` and reaches
        // the lines through the static pointer. Messages are not passed on to the previous handler
        // while the capture lives.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (s_lines)
                s_lines->append(text);
        });
    }
    ~LogCapture()
    {
        // The former handler comes back before the pointer is cleared, so later messages go their
        // usual way again.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QStringList linesStartingWith(const QString& lead) const
    {
        QStringList found;
        for (const QString& line : m_lines) {
            if (line.startsWith(lead))
                found << line;
        }
        return found;
    }

private:
    // One pointer serves the whole class, so only one capture may live at a time. The end of a
    // second one would clear it and the first would collect nothing more.
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// Gives the tests direct access to the store beside the code under test. Tests are kept apart by
// fresh ids rather than by emptying the store.
class PortfolioTest : public ::testing::Test {
protected:
    // googletest calls this once for each suite, before its first fixture object is built. The
    // cloud is thus started before the members below ask for the Firestore instance.
    static void SetUpTestSuite() { startSharedCloud(); }

    static QString uniqueId(const QString& prefix)
    {
        // One counter serves all prefixes for the life of the program: a first call with "pf"
        // gives "pf0", and a next one with "1714" gives "17141". Relaxed order is enough because
        // only distinct numbers matter.
        static QAtomicInt counter;
        return QStringLiteral("%1%2").arg(prefix).arg(counter.fetchAndAddRelaxed(1));
    }

    // A "users" document for a new id.
    QString makeUser()
    {
        const QString userId = uniqueId(QStringLiteral("1714"));
        const core::UserModel user(core::UserFields{.id = userId,
                                                    .displayName = QStringLiteral("Ana Lens"),
                                                    .profileUrl = std::nullopt,
                                                    .emailAddress = userId + QStringLiteral("@portfolio.test"),
                                                    .password = QStringLiteral("hash"),
                                                    .mobileNumber = std::nullopt,
                                                    .userType = std::nullopt,
                                                    .studioName = std::nullopt,
                                                    .websiteUrl = std::nullopt,
                                                    .referralSource = std::nullopt});
        // Waits for the write, so the document exists by the time a test uses the id.
        await(db.collection(core::collections::users).doc(userId).set(user.toMap()));
        return userId;
    }

    // Writes a portfolio document straight into the store, owned by `userId`.
    void storePortfolio(const portfolio::PortfolioEntity& p, const QString& userId)
    {
        cloud::Fields fields = p.toMap();
        // The owner is added beside the entity's own fields, and storedCountOf finds documents by
        // it. The write goes past the repository and the bloc, so the bloc knows of the portfolio
        // only after a load.
        fields.emplace_back(Value("userId"), Value(userId));
        await(portfolioDoc(p.id).set(fields));
    }

    cloud::DocumentReference portfolioDoc(const QString& id) const
    {
        return db.collection(core::collections::portfolios).doc(id);
    }
    cloud::Fields storedFields(const QString& id) const { return await(portfolioDoc(id).get()).data(); }
    int storedCountOf(const QString& userId) const
    {
        // Counts by owner, so documents left by other tests do not matter.
        return await(db.collection(core::collections::portfolios).where(QStringLiteral("userId"), Value(userId)).get())
            .size();
    }

    // Built anew for each test, as googletest makes one fixture object per test. The data source
    // uses the same Firestore instance, so both see the same documents.
    cloud::Firestore db = cloud::Firestore::instance();
    std::shared_ptr<portfolio::PortfolioRemoteDataSourceImpl> dataSource =
        std::make_shared<portfolio::PortfolioRemoteDataSourceImpl>(cloud::Firestore::instance());
};

} // namespace kv::test
