/*
 * Signs users up, logs them in and loads them from Firestore, turning exceptions into failure
 * results. A sign-up first queries for the address, then hashes the password, then runs a
 * transaction that creates the user, a default project and an e-mail index entry together. The
 * index entry is keyed by the address, so two sign-ups racing for one address collide on the same
 * document. It also records the requested id, which lets a repeated attempt be recognised and
 * answered with the account it already made.
 */
#include "features/authentication/data/datasources/authentication_remote_datasource.h"

#include "core/cloud/value_fields.h"
#include "core/errors/error_text.h"
#include "core/models/collection_names.h"
#include "core/models/project_creation.h"
#include "core/security/password_hasher.h"
#include "core/utils/date_time.h"
#include "kavisto/channels/error_codes.h"

#include <QCoroFuture>
#include <QDebug>
#include <QUrl>
#include <QtConcurrent>

#include <stdexcept>

namespace kv::auth {

namespace {

using core::PasswordHasher;
using core::Result;
namespace collections = core::collections;

// Enough for any burst of sign-ups within the same milliseconds.
constexpr int kMaxIdProbes = 1000;

// Argon2id is deliberately slow: keep it off the UI thread.
QFuture<QString> hashInBackground(const QString& password)
{
    // The password is captured by value, since the lambda runs on a pool thread and may outlive
    // the caller's reference.
    return QtConcurrent::run([password] { return PasswordHasher::hash(password); });
}

QFuture<bool> verifyInBackground(const QString& password, const QString& stored)
{
    return QtConcurrent::run([password, stored] { return PasswordHasher::verify(password, stored); });
}

// The address exactly as entered (letter case counts), made safe as a document id.
QString emailKey(const QString& emailAddress)
{
    // Percent-encoding matters most for the slash, which Firestore does not allow in a document
    // id: "A/b" becomes "A%2Fb".
    return QString::fromLatin1(QUrl::toPercentEncoding(emailAddress));
}

// The e-mail index entry points at the account and remembers which sign-up made it.
cloud::Fields emailIndexFields(const QString& userId, const QString& requestedId)
{
    return cloud::makeFields({{QStringLiteral("userId"), userId}, {QStringLiteral("requestedId"), requestedId}});
}

enum class SignupOutcome { Created, MadeEarlier, EmailTaken };

// The default outcome is EmailTaken, so returning an empty SignupAnswer is a refusal; success has
// to be set explicitly.
struct SignupAnswer {
    SignupOutcome outcome = SignupOutcome::EmailTaken;
    core::UserModel user;
};

// An index entry made by this very sign-up (an earlier attempt that ran late) counts as success.
QCoro::Task<SignupAnswer> checkEarlierAttempt(cloud::Transaction* transaction, cloud::Firestore db,
                                              cloud::Fields index, SignupDetails details)
{
    // The entry counts as this sign-up's own only if the requested id matches, the account exists
    // with the same address, and the password verifies. If any of these fails, the address is
    // reported as taken.
    const auto userId = cloud::fieldString(index, QStringLiteral("userId"));
    if (cloud::fieldString(index, QStringLiteral("requestedId")) != details.userId || !userId)
        co_return SignupAnswer{};
    const cloud::DocumentReference userRef = db.collection(collections::users).doc(*userId);
    cloud::DocumentSnapshot snapshot;
    // Inside a transaction the account is read through it; signupExtended() passes null when it
    // checks outside one.
    if (transaction)
        snapshot = co_await transaction->get(userRef);
    else
        snapshot = co_await userRef.get();
    if (!snapshot.exists())
        co_return SignupAnswer{};
    core::UserModel user = core::UserModel::fromMap(snapshot.data());
    if (user.emailAddress() != details.emailAddress)
        co_return SignupAnswer{};
    if (!co_await verifyInBackground(details.password, user.password()))
        co_return SignupAnswer{};
    co_return SignupAnswer{SignupOutcome::MadeEarlier, std::move(user)};
}

// The first id from `first` on whose document does not exist yet.
QCoro::Task<QString> freeId(cloud::Transaction& transaction, cloud::CollectionReference collection, int64_t first)
{
    // Starting at 1700 with 1700 and 1701 in use, this returns "1702". At most 1000 ids are read,
    // the last being first + 999.
    for (int64_t id = first; id < first + kMaxIdProbes; ++id) {
        const QString candidate = QString::number(id);
        const cloud::DocumentReference ref = collection.doc(candidate);
        const cloud::DocumentSnapshot snapshot = co_await transaction.get(ref);
        if (!snapshot.exists())
            co_return candidate;
    }
    throw std::runtime_error("no free id after " + std::to_string(kMaxIdProbes) + " tries");
}

// Works only from its arguments and may run again in a later round, so the hash is made beforehand
// and reused instead of being computed each time.
QCoro::Task<SignupAnswer> signupInTransaction(cloud::Transaction& transaction, cloud::Firestore db,
                                              SignupDetails details, QString passwordHash)
{
    const cloud::DocumentReference indexRef = db.collection(collections::userEmails).doc(emailKey(details.emailAddress));
    const cloud::DocumentSnapshot index = co_await transaction.get(indexRef);
    // An existing entry settles the matter: either this sign-up made it earlier or the address is
    // taken. Nothing is written in either case.
    if (index.exists())
        co_return co_await checkEarlierAttempt(&transaction, db, index.data(), details);

    bool numericId = false;
    const int64_t requestedId = details.userId.toLongLong(&numericId);
    // freeId() counts upwards from a number, so an id that does not parse as a 64-bit integer
    // stops the attempt before any write.
    if (!numericId)
        throw std::invalid_argument("user id must be decimal digits");
    const cloud::CollectionReference users = db.collection(collections::users);
    const cloud::CollectionReference projects = db.collection(collections::projects);
    const QString userId = co_await freeId(transaction, users, requestedId);
    // One time value serves as the first project id to try, the seed of the image URL and both of
    // the project's timestamps.
    const core::DateTime projectTime = core::DateTime::now();
    const QString projectId = co_await freeId(transaction, projects, projectTime.millisecondsSinceEpoch());

    core::UserModel user(core::UserFields{
        .id = userId,
        .displayName = details.displayName,
        .profileUrl = std::nullopt,
        .emailAddress = details.emailAddress,
        .password = passwordHash,
        .mobileNumber = details.mobileNumber,
        .userType = details.userType,
        .studioName = details.studioName,
        .websiteUrl = details.websiteUrl.isEmpty() ? core::OptionalText() : core::OptionalText(details.websiteUrl),
        .referralSource = details.referralSource,
    });
    const core::ProjectModel project(projectId, QStringLiteral("Default project"),
                                     core::defaultProjectImageUrl(projectTime.millisecondsSinceEpoch()), projectTime,
                                     projectTime);

    // Firestore transactions need all reads before the first write, so both free ids are found
    // above. create() fails on a document that already exists instead of overwriting it, and the
    // caller's retry relies on that.
    transaction.create(users.doc(userId), user.toMap());
    core::addProjectCreation(transaction, db, userId, project, core::DateTime::now());
    // Stores the id asked for, not just the one given. If 1700 was requested but 1701 assigned, a
    // repeat that asks for 1700 is still recognised.
    transaction.create(indexRef, emailIndexFields(userId, details.userId));
    co_return SignupAnswer{SignupOutcome::Created, std::move(user)};
}

} // namespace

QCoro::Task<Result<core::UserModel>> AuthenticationRemoteDatasource::signupExtended(SignupDetails details)
{
    // The coroutine works on its own copy of the handle and on parameters taken by value, so it
    // does not touch this object after it first suspends.
    const cloud::Firestore db = m_firestore;
    try {
        // A repeat is recognised only if the caller passes the same id again; with an empty one,
        // each call takes its id from the current time.
        if (details.userId.isEmpty())
            details.userId = QString::number(core::DateTime::now().millisecondsSinceEpoch());

        // Accounts made before the e-mail index existed are found only by a query.
        const cloud::Query sameAddress =
            db.collection(collections::users).where(QStringLiteral("emailAddress"), details.emailAddress).limit(1);
        const cloud::QuerySnapshot existing = co_await sameAddress.get();
        if (!existing.empty()) {
            const cloud::DocumentReference indexRef = db.collection(collections::userEmails).doc(emailKey(details.emailAddress));
            const cloud::DocumentSnapshot index = co_await indexRef.get();
            SignupAnswer earlier;
            if (index.exists())
                earlier = co_await checkEarlierAttempt(nullptr, db, index.data(), details);
            // Covers an attempt that committed although its caller never got the answer: the
            // repeat returns the stored account instead of an error.
            if (earlier.outcome == SignupOutcome::MadeEarlier)
                co_return earlier.user;
            co_return core::makeServerFailure(QStringLiteral("Signup failed: Email already in use"));
        }

        // Hashing waits until the query has found no account, so a refused address does not cost a
        // hash.
        const QString passwordHash = co_await hashInBackground(details.password);
        SignupAnswer answer;
        // A sign-up that committed between our read and our write shows up as "already-exists";
        // the next round then reads its index entry.
        for (int round = 1;; ++round) {
            try {
                answer = co_await db.runTransaction(&signupInTransaction, db, details, passwordHash);
                break;
            } catch (const cloud::FirestoreException& e) {
                // Rounds 1 and 2 may retry after a collision; a third one, or any other error, is
                // rethrown and becomes the failure result below.
                if (e.code() != error_code::alreadyExists || round >= 3)
                    throw;
            }
        }
        if (answer.outcome == SignupOutcome::EmailTaken)
            co_return core::makeServerFailure(QStringLiteral("Signup failed: Email already in use"));
        co_return answer.user;
    } catch (...) {
        co_return core::serverFailureOf(QStringLiteral("Extended signup failed: "), std::current_exception());
    }
}

QCoro::Task<Result<core::UserModel>> AuthenticationRemoteDatasource::login(QString emailAddress, QString password)
{
    const cloud::Firestore db = m_firestore;
    try {
        const cloud::Query sameAddress =
            db.collection(collections::users).where(QStringLiteral("emailAddress"), emailAddress).limit(1);
        const cloud::QuerySnapshot found = co_await sameAddress.get();
        if (found.empty())
            co_return core::makeServerFailure(QStringLiteral("Login failed: User not found"));
        const cloud::DocumentSnapshot document = found.docs().front();
        core::UserModel user = core::UserModel::fromMap(document.data());

        // The stored format decides the path, so a stored hash is never compared as clear text.
        if (PasswordHasher::isHashed(user.password())) {
            if (!co_await verifyInBackground(password, user.password()))
                co_return core::makeServerFailure(QStringLiteral("Login failed: Incorrect password"));
            co_return user;
        }
        // A clear-text password of an older account: accepted once, then stored hashed.
        if (!PasswordHasher::matchesClearText(password, user.password()))
            co_return core::makeServerFailure(QStringLiteral("Login failed: Incorrect password"));
        const QString hashed = co_await hashInBackground(password);
        // Changes only the password field. The write is awaited, so if it fails the login fails
        // too and the old value remains for the next try.
        co_await document.reference().update(cloud::makeFields({{QStringLiteral("password"), hashed}}));
        // The user was read before the update, so the new hash is put into the returned copy to
        // match the store.
        co_return user.withPassword(hashed);
    } catch (...) {
        co_return core::serverFailureOf(QStringLiteral("Login failed: "), std::current_exception());
    }
}

QCoro::Task<Result<core::UserModel>> AuthenticationRemoteDatasource::getUser(QString userId)
{
    const cloud::Firestore db = m_firestore;
    try {
        const cloud::DocumentReference userRef = db.collection(collections::users).doc(userId);
        const cloud::DocumentSnapshot snapshot = co_await userRef.get();
        // A missing document is an ordinary answer with its own message; errors from the read go
        // through the catch and get the prefix there.
        if (!snapshot.exists())
            co_return core::makeServerFailure(QStringLiteral("User data not found"));
        co_return core::UserModel::fromMap(snapshot.data());
    } catch (...) {
        co_return core::serverFailureOf(QStringLiteral("Failed to get user data: "), std::current_exception());
    }
}

QCoro::Task<Result<bool>> AuthenticationRemoteDatasource::forgotPassword()
{
    co_return false;
}

} // namespace kv::auth
