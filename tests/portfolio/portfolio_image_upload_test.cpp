// Storing a picked picture of a portfolio section: what is not a regular file is refused with
// its reason before anything is read, and the compressed copy goes whatever the outcome.
#include "features/portfolio/presentation/uploads/portfolio_image_upload.h"
#include "hostile_files.h"
#include "test_await.h"
#include "test_cloud.h"
#include "test_wait.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using namespace kv::portfolio;

const QString kLead = QStringLiteral("Failed to upload gallery image: ");

PortfolioImageTarget galleryOf(const QString& portfolioId)
{
    return {.userId = QStringLiteral("u1"), .portfolioId = portfolioId, .folder = QStringLiteral("gallery"),
            .prefix = QStringLiteral("gallery"), .failureLead = kLead};
}

// The error text of storing `picked`, empty when it was stored.
QString storeError(const QString& picked, const QString& portfolioId)
{
    try {
        await(storePortfolioImage(picked, galleryOf(portfolioId)));
        return {};
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

QStringList compressedFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("kavisto-compressed-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

class PortfolioImageUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startSharedCloud();
        ASSERT_TRUE(folder.isValid());
    }

    QString at(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
};

TEST_F(PortfolioImageUploadTest, WhatIsNotARegularFileIsRefusedWithItsReason)
{
    ASSERT_TRUE(QDir().mkdir(at("folder.jpg")));
    const QString fifo = makeFifo(at("fifo.jpg"));
    ASSERT_FALSE(fifo.isEmpty());
    const FifoUnblocker unblocker(fifo); // the code before the check read it on the UI thread
    for (const QString& picked : {at("folder.jpg"), fifo}) {
        EXPECT_EQ(storeError(picked, QStringLiteral("p1")), kLead + QStringLiteral("Not a regular file: ") + picked);
    }
    EXPECT_TRUE(compressedFolders().isEmpty());
}

TEST_F(PortfolioImageUploadTest, AFailedUploadLeavesNoCompressedCopy)
{
    QImage image(1600, 900, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString picked = at("wide.png");
    ASSERT_TRUE(image.save(picked, "PNG"));
    // Compressed first, then refused: the portfolio has no id yet.
    EXPECT_EQ(storeError(picked, QString()), kLead + QStringLiteral("the portfolio has not been saved yet"));
    EXPECT_TRUE(kv::test::waitFor([] { return compressedFolders().isEmpty(); }))
        << compressedFolders().join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(picked));
}

} // namespace
} // namespace kv::test
