// Distribution tests run against the real embedded store of this test program's private
// folders. Each test works on projects and distributions of its own, so they never meet.
#pragma once

#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/images/vips_runtime.h"
#include "core/models/collection_names.h"
#include "features/distribution/data/datasources/distribution_remote_datasource.h"
#include "features/distribution/data/models/distribution_model.h"
#include "features/distribution/domain/entities/distribution_ids.h"
#include "test_await.h"
#include "test_cloud.h"
#include "test_wait.h"
#include "virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vips/vips8>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kv::test {

enum class PictureFormat { jpeg, png, webp };

// Noise pictures, so that the encoded sizes are those of real photos. The format is the one
// asked for, whatever the file's name says.
inline void writePicture(const QString& path, int width, int height, PictureFormat format = PictureFormat::jpeg,
                         int exifOrientation = 0)
{
    core::images::ensureVipsStarted();
    vips::VImage noise = vips::VImage::gaussnoise(width, height).cast(VIPS_FORMAT_UCHAR);
    vips::VImage picture = noise.bandjoin(noise).bandjoin(noise).copy(
        vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (exifOrientation != 0)
        picture.set(VIPS_META_ORIENTATION, exifOrientation);
    const QByteArray name = QFile::encodeName(path);
    switch (format) {
    case PictureFormat::jpeg:
        picture.jpegsave(name.constData(), vips::VImage::option()->set("Q", 90));
        break;
    case PictureFormat::png:
        picture.pngsave(name.constData());
        break;
    case PictureFormat::webp:
        picture.webpsave(name.constData());
        break;
    }
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QString uniqueProjectId(const char* lead)
{
    return QString::fromLatin1(lead) + QLatin1Char('_') + QString::number(distribution::uniqueMicroseconds());
}

inline cloud::DocumentReference distributionDocument(const QString& id)
{
    return cloud::Firestore::instance().collection(core::collections::distributions).doc(id);
}

inline distribution::DistributionModel newDistribution(const QString& projectId)
{
    distribution::DistributionModel d;
    d.id = distribution::newDistributionId();
    d.projectId = projectId;
    d.userId = QStringLiteral("current_user");
    d.name = QStringLiteral("Distribution");
    d.createdAt = core::DateTime::now();
    d.updatedAt = core::DateTime::now();
    return d;
}

class DistributionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startSharedCloud();
        ASSERT_TRUE(m_files.isValid());
        datasource = std::make_shared<distribution::DistributionRemoteDatasource>(
            cloud::Firestore::instance(), cloud::Storage::instanceFor(cloud::CloudApp::options().storageBucket),
            clock.sleep());
    }
    // Time limits of calls that ended still wait on the clock: end them, so that nothing is left parked.
    void TearDown() override { clock.drain(); }

    // A stored distribution of a new project.
    distribution::DistributionModel storedDistribution(const char* lead = "project")
    {
        const distribution::DistributionModel d = newDistribution(uniqueProjectId(lead));
        await(distributionDocument(d.id).set(d.toMap()));
        return d;
    }

    distribution::DistributionModel readBack(const QString& id)
    {
        const cloud::DocumentSnapshot stored = await(distributionDocument(id).get());
        return distribution::DistributionModel::fromMap(stored.data());
    }

    QString file(const QString& name) const { return m_files.filePath(name); }

    VirtualClock clock;
    std::shared_ptr<distribution::DistributionRemoteDatasource> datasource;

private:
    QTemporaryDir m_files;
};

} // namespace kv::test
