// Accounts tests run against the real embedded store of this test program's private folder.
#pragma once

#include "core/cloud/firestore.h"
#include "features/authentication/data/datasources/authentication_remote_datasource.h"
#include "features/authentication/data/repositories/authentication_repo_impl.h"
#include "test_await.h"
#include "test_cloud.h"

#include <QAtomicInt>

#include <gtest/gtest.h>

namespace kv::test {

// Gives each test a data source object of its own, while the accounts behind it stay shared: what
// one test signs up is still there for the next.
class AccountsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        startSharedCloud();
    }

    // Addresses differ per test: the store lives as long as the test program.
    static QString uniqueEmail(const QString& name)
    {
        static QAtomicInt counter;
        return QStringLiteral("%1.%2@studio.test").arg(name).arg(counter.fetchAndAddRelaxed(1));
    }

    // A complete form in which only the address and the id vary; tests that sign in afterwards
    // repeat its password, secret-pass.
    static auth::SignupDetails details(const QString& email, const QString& userId = {})
    {
        return auth::SignupDetails{
            .userId = userId,
            .displayName = QStringLiteral("Ana Lens"),
            .emailAddress = email,
            .password = QStringLiteral("secret-pass"),
            .mobileNumber = QStringLiteral("0123456789"),
            .userType = QStringLiteral("Studio"),
            .studioName = QStringLiteral("North Light"),
            .websiteUrl = QString(),
            .referralSource = QStringLiteral("Friend/Colleague"),
        };
    }

    cloud::Firestore db = cloud::Firestore::instance();
    std::shared_ptr<auth::AuthenticationRemoteDatasource> source =
        std::make_shared<auth::AuthenticationRemoteDatasource>(cloud::Firestore::instance());
    // Refers into the object that source owns, so source has to be declared first.
    auth::AuthenticationRemoteDatasource& datasource = *source;
};

} // namespace kv::test
