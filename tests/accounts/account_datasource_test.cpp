/*
 * Tests sign-up, sign-in and user lookup of the account datasource against the database of the
 * fixture. A typical test runs an operation to its end with await() and then reads the documents
 * back through db, so it checks what was stored as well as what was answered. Addresses come from
 * uniqueEmail(), and failures are compared by their exact text, which is therefore part of the
 * behaviour kept here.
 */
#include "accounts_fixture.h"

#include "core/cloud/value_fields.h"
#include "core/security/password_hasher.h"
#include "core/models/project_model.h"

namespace kv::test {
namespace {

using core::UserModel;

// Gives an empty text for a success, so comparing it with an expected message also fails when the
// operation wrongly succeeds.
QString failureText(const core::Result<UserModel>& result)
{
    return result.isFailure() ? result.failure()->message() : QString();
}

class AccountDatasourceTest : public AccountsTest {
protected:
    // Matches the address exactly, letter case included, which the count in the letter case test
    // relies on.
    cloud::QuerySnapshot usersWithEmail(const QString& email)
    {
        return await(db.collection(QStringLiteral("users")).where(QStringLiteral("emailAddress"), email).get());
    }
};

TEST_F(AccountDatasourceTest, SignupWritesUserDefaultProjectAccessRecordAndEmailIndex)
{
    const QString email = uniqueEmail(QStringLiteral("signup"));
    const auto result = await(datasource.signupExtended(details(email)));
    ASSERT_TRUE(result.isValue()) << failureText(result).toStdString();
    const UserModel user = result.value();
    // The returned user carries the hash, so the clear password is verified against it instead of
    // compared.
    EXPECT_TRUE(core::PasswordHasher::verify(QStringLiteral("secret-pass"), user.password()));

    const auto userDoc = await(db.doc(QStringLiteral("users/") + user.id()).get());
    ASSERT_TRUE(userDoc.exists());
    // The exact count notices a field that is added to or dropped from the stored user; a
    // deliberate change of the model has to change it too.
    EXPECT_EQ(userDoc.data().size(), 10u);
    EXPECT_TRUE(cloud::fieldValue(userDoc.data(), QStringLiteral("websiteUrl")).isNull());
    EXPECT_TRUE(cloud::fieldValue(userDoc.data(), QStringLiteral("profileUrl")).isNull());
    // Reading the document back must give an equal user, so no field may be lost or altered on the
    // way through the map.
    EXPECT_EQ(UserModel::fromMap(userDoc.data()), user);

    const auto access = await(db.collection(QStringLiteral("user-access"))
                                  .where(QStringLiteral("userId"), user.id())
                                  .get());
    // This has to stop the test on failure, since the lines below take the first document.
    ASSERT_EQ(access.size(), 1);
    const cloud::Fields& grant = access.docs()[0].data();
    // The new project's id is known just from this access record, and leads to the project
    // document below.
    const QString projectId = *cloud::fieldString(grant, QStringLiteral("projectId"));
    // The record's id is built from both ids: user 17 and project 90 would give "17_90". One user
    // and project pair can thus have one record at most.
    EXPECT_EQ(access.docs()[0].id(), user.id() + QLatin1Char('_') + projectId);
    EXPECT_EQ(cloud::fieldString(grant, QStringLiteral("role")), QStringLiteral("admin"));
    EXPECT_TRUE(cloud::fieldValue(grant, QStringLiteral("createdAt")).isInt());

    const auto project = await(db.doc(QStringLiteral("projects/") + projectId).get());
    ASSERT_TRUE(project.exists());
    const core::ProjectModel model = core::ProjectModel::fromMap(project.data());
    EXPECT_EQ(model.id(), projectId);
    EXPECT_EQ(model.name(), QStringLiteral("Default project"));
    // The number after "random=" is not fixed, so the stable part of the address is all that is
    // compared.
    EXPECT_TRUE(model.imageUrl().contains(QStringLiteral("/200/300?random=")));
    EXPECT_EQ(model.createdAt(), model.updatedAt());

    const auto index = await(db.collection(QStringLiteral("user-emails")).get());
    // Searches by user id, so entries of other accounts do not matter and the id of the index
    // document is left open.
    const auto entry = std::find_if(index.docs().begin(), index.docs().end(), [&](const auto& d) {
        return cloud::fieldString(d.data(), QStringLiteral("userId")) == user.id();
    });
    EXPECT_NE(entry, index.docs().end());
}

TEST_F(AccountDatasourceTest, SecondSignupWithTheAddressFailsButOtherLetterCaseIsAnotherAccount)
{
    const QString email = uniqueEmail(QStringLiteral("twice"));
    ASSERT_TRUE(await(datasource.signupExtended(details(email))).isValue());
    EXPECT_EQ(failureText(await(datasource.signupExtended(details(email)))),
              QStringLiteral("Signup failed: Email already in use"));
    EXPECT_TRUE(await(datasource.signupExtended(details(email.toUpper()))).isValue());
    // Two accounts exist by now, but the query finds the lower case address alone.
    EXPECT_EQ(usersWithEmail(email).size(), 1);
}

TEST_F(AccountDatasourceTest, OverlappingSignupsWithOneAddressMakeOneAccount)
{
    const QString email = uniqueEmail(QStringLiteral("race"));
    // A QCoro task starts running when it is called, so all four sign-ups are under way before the
    // first is awaited.
    std::vector<QCoro::Task<core::Result<UserModel>>> running;
    // The second argument is the clock id. Steps of 7 give ids ending in 000, 007, 014 and 021, so
    // no request looks like a retry of another.
    for (int i = 0; i < 4; ++i)
        running.push_back(datasource.signupExtended(details(email, QString::number(1'700'000'000'000 + i * 7))));
    int created = 0;
    int refused = 0;
    for (auto& task : running) {
        const auto result = await(std::move(task));
        // Which of the four wins is left open; any other outcome than success or the address
        // refusal is reported with its text.
        if (result.isValue())
            ++created;
        else if (failureText(result) == QStringLiteral("Signup failed: Email already in use"))
            ++refused;
        else
            ADD_FAILURE() << failureText(result).toStdString();
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(usersWithEmail(email).size(), 1);
}

TEST_F(AccountDatasourceTest, RetryOfASignupThatAlreadySucceededAnswersTheSameAccount)
{
    const QString email = uniqueEmail(QStringLiteral("retry"));
    // The fixed clock id makes both requests identical, as when a client repeats a request whose
    // answer it did not get.
    const auto request = details(email, QStringLiteral("1600000000000"));
    const auto first = await(datasource.signupExtended(request));
    ASSERT_TRUE(first.isValue());
    const auto again = await(datasource.signupExtended(request));
    ASSERT_TRUE(again.isValue()) << failureText(again).toStdString();
    EXPECT_EQ(again.value(), first.value());
    EXPECT_EQ(usersWithEmail(email).size(), 1);

    // Another sign-up for the address with a different password is not mistaken for it.
    auto other = request;
    // The clock id and address stay the same, so the password alone separates this request from a
    // retry.
    other.password = QStringLiteral("another-pass");
    EXPECT_EQ(failureText(await(datasource.signupExtended(other))), QStringLiteral("Signup failed: Email already in use"));
}

TEST_F(AccountDatasourceTest, ClockIdThatIsTakenMovesToTheNextMillisecondWithoutOverwriting)
{
    const QString takenId = QStringLiteral("1500000000000");
    // This user has no address, so the sign-up can collide with it by id but not by e-mail.
    cloud::Fields existing = cloud::makeFields({{QStringLiteral("id"), takenId}, {QStringLiteral("displayName"), "Old"}});
    await(db.doc(QStringLiteral("users/") + takenId).set(existing));

    const auto result = await(datasource.signupExtended(details(uniqueEmail(QStringLiteral("clash")), takenId)));
    ASSERT_TRUE(result.isValue()) << failureText(result).toStdString();
    // The id moves up by one: 1500000000000 is taken, 1500000000001 is free. The old document is
    // then read to show that it was not replaced.
    EXPECT_EQ(result.value().id(), QStringLiteral("1500000000001"));
    const auto old = await(db.doc(QStringLiteral("users/") + takenId).get());
    EXPECT_EQ(cloud::fieldString(old.data(), QStringLiteral("displayName")), QStringLiteral("Old"));
}

TEST_F(AccountDatasourceTest, LegacyClearTextPasswordSignsInOnceThenIsStoredHashed)
{
    const QString email = uniqueEmail(QStringLiteral("legacy"));
    core::UserModel legacy(core::UserFields{.id = QStringLiteral("42"), .displayName = QStringLiteral("Old Timer"),
                                            .emailAddress = email, .password = QStringLiteral("plain-old")});
    // The document's name differs from the id field "42", so the hash must be written to the
    // document that the sign-in found, not to one named after the id.
    const auto ref = db.doc(QStringLiteral("users/42legacy") + QString::number(qHash(email)));
    await(ref.set(legacy.toMap()));

    // A wrong password changes nothing.
    EXPECT_EQ(failureText(await(datasource.login(email, QStringLiteral("plain-older")))),
              QStringLiteral("Login failed: Incorrect password"));
    // The refused password above begins with the right one, so a comparison of beginnings would
    // show up as a sign-in and a changed document here.
    EXPECT_EQ(cloud::fieldString(await(ref.get()).data(), QStringLiteral("password")), QStringLiteral("plain-old"));

    const auto first = await(datasource.login(email, QStringLiteral("plain-old")));
    ASSERT_TRUE(first.isValue()) << failureText(first).toStdString();
    const QString stored = *cloud::fieldString(await(ref.get()).data(), QStringLiteral("password"));
    EXPECT_TRUE(core::PasswordHasher::isHashed(stored));
    // The answered user must hold the new hash, not the clear text it was read with.
    EXPECT_EQ(first.value().password(), stored);

    // From now on the hash decides; the stored hash text itself is not a password.
    EXPECT_TRUE(await(datasource.login(email, QStringLiteral("plain-old"))).isValue());
    EXPECT_EQ(failureText(await(datasource.login(email, stored))), QStringLiteral("Login failed: Incorrect password"));
    // The text is unchanged after further sign-ins, so a password that is already hashed is not
    // hashed again.
    EXPECT_EQ(*cloud::fieldString(await(ref.get()).data(), QStringLiteral("password")), stored);
}

TEST_F(AccountDatasourceTest, FailureTextsOfSignInAndFetch)
{
    EXPECT_EQ(failureText(await(datasource.login(uniqueEmail(QStringLiteral("nobody")), QStringLiteral("whatever")))),
              QStringLiteral("Login failed: User not found"));
    EXPECT_EQ(failureText(await(datasource.getUser(QStringLiteral("999")))), QStringLiteral("User data not found"));
    // An id with a slash is an error of the lookup, with another text than an id that is not
    // found; just the beginning is compared, as the rest is detail.
    EXPECT_TRUE(failureText(await(datasource.getUser(QStringLiteral("a/b")))).startsWith(QStringLiteral("Failed to get user data: ")));

    // A stored value of the wrong type is an error of the operation.
    const QString email = uniqueEmail(QStringLiteral("typed"));
    // The mobile number is a text in the model, and the integer 5 makes the document unreadable as
    // a user.
    await(db.doc(QStringLiteral("users/typed") + QString::number(qHash(email)))
              .set(cloud::makeFields({{QStringLiteral("emailAddress"), email}, {QStringLiteral("mobileNumber"), 5}})));
    EXPECT_TRUE(failureText(await(datasource.login(email, QStringLiteral("whatever")))).startsWith(QStringLiteral("Login failed: ")));
    // Needed beside the line above, because "Login failed: Incorrect password" has the same
    // beginning and would pass there.
    EXPECT_NE(failureText(await(datasource.login(email, QStringLiteral("whatever")))), QStringLiteral("Login failed: Incorrect password"));

    const auto reset = await(datasource.forgotPassword());
    ASSERT_TRUE(reset.isValue());
    // The request itself succeeds but holds false, which the pages report as a reset mail that was
    // not sent.
    EXPECT_FALSE(reset.value());
}

} // namespace
} // namespace kv::test
