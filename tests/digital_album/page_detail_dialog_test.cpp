// The page detail decodes its picture off the UI thread: with every worker busy the dialog still
// waits once all bytes have come, shows the picture once a worker has decoded it, and may close
// before that happens.
#include "album_fixture.h"

#include "features/digital_album/presentation/widgets/page_detail_dialog.h"
#include "test_wait.h"

#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>
#include <QWidget>

#include <memory>
#include <optional>

namespace kv::test {
namespace {

using digital_album::PageDetailDialog;

// Keeps every thread of the global pool busy until released, so work handed to it waits. A
// thread that waits on them (painting does) is let go after a minute, so it fails, not hangs.
class HeldWorkers {
public:
    HeldWorkers()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        m_count = pool->maxThreadCount();
        for (int i = 0; i < m_count; ++i) {
            pool->start([started = m_started, held = m_held] {
                started->release();
                held->tryAcquire(1, 60000);
            });
        }
        m_started->acquire(m_count);
    }
    ~HeldWorkers() { release(); }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;

    void release()
    {
        if (!m_released)
            m_held->release(m_count);
        m_released = true;
    }

private:
    int m_count = 0;
    bool m_released = false;
    std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_held = std::make_shared<QSemaphore>();
};

class PageDetailDialogTest : public AlbumTest {
protected:
    // The window is never shown: painting splits large fills over the global pool and would
    // itself wait for the held workers.
    void SetUp() override { window.resize(1000, 800); }

    // The dialog of a stored page whose bytes have all come while no worker is free.
    PageDetailDialog* openWithBytesInAndWorkersHeld()
    {
        digital_album::AlbumPageEntity page;
        page.id = QStringLiteral("page1");
        page.imageUrl = stored(albumFolder(QStringLiteral("pictures")) + QStringLiteral("p.jpg"), pictureBytes(QSize(400, 300)));
        auto* detail = new PageDetailDialog(&window, page, 1);
        detail->open();
        // The reply is read on this thread's loop, so nothing is decoded before the workers are held.
        workers.emplace();
        if (!waitFor([&] { return detail->progress() == 1.0; }) || !settle())
            return nullptr;
        return detail;
    }

    QWidget window;
    // Released at the latest when the test ends, whatever happened in it.
    std::optional<HeldWorkers> workers;
};

TEST_F(PageDetailDialogTest, ThePictureShowsOnceAWorkerHasDecodedIt)
{
    PageDetailDialog* detail = openWithBytesInAndWorkersHeld();
    ASSERT_TRUE(detail);
    EXPECT_FALSE(detail->showsImage());
    EXPECT_FALSE(detail->showsFailure());
    workers->release();
    ASSERT_TRUE(waitFor([&] { return detail->showsImage(); }));
    EXPECT_FALSE(detail->showsFailure());
}

TEST_F(PageDetailDialogTest, ClosingBeforeTheDecodeEndsIsSafe)
{
    QPointer<PageDetailDialog> detail = openWithBytesInAndWorkersHeld();
    ASSERT_TRUE(detail);
    ASSERT_FALSE(detail->showsImage());
    detail->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(detail);
    workers->release();
    // The decode ends and its answer reaches this thread with no dialog to show it in.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    ASSERT_TRUE(settle());
}

} // namespace
} // namespace kv::test
