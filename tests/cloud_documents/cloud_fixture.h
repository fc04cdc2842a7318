// Tests against the real embedded store: the shared engine, the default app initialised once,
// and a fresh collection per test.
#pragma once

#include "core/cloud/cloud_app.h"
#include "core/cloud/firestore.h"
#include "core/cloud/value_fields.h"
#include "test_await.h"
#include "test_engine.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::test {

class CloudTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestEngine::shared();
        if (!cloud::CloudApp::isInitialized())
            await(cloud::CloudApp::initializeApp(cloud::CloudOptions::fromDeploymentSettings()));
    }

    // A collection no other test uses.
    QString collectionName() const
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return QString::fromStdString(std::string(info->test_suite_name()) + "_" + info->name())
            .replace(QLatin1Char('/'), QLatin1Char('_'));
    }
    cloud::CollectionReference collection() const { return db.collection(collectionName()); }

    // The code of the FirestoreException the task throws, or "" when it succeeds.
    template <class T>
    static QString errorCode(QCoro::Task<T> task)
    {
        try {
            await(std::move(task));
        } catch (const cloud::FirestoreException& e) {
            return e.code();
        }
        return {};
    }

    cloud::Firestore db = cloud::Firestore::instance();
};

} // namespace kv::test
