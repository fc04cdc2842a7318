// The tiles of the photo grid: one model/view list in wrapping flow, tiles painted only for the
// cells in view. Columns follow the whole window's width. A tap opens a photo (or, in selection
// mode, toggles it); holding a tile for 500 ms toggles it outside selection mode. Thumbnails are
// decoded at tile size into a cache of the grid's own that holds a few screenfuls of them, so
// scrolling through thousands of photos keeps memory flat.
#pragma once

#include "core/bloc/bloc.h"
#include "core/utils/timeout.h"
#include "features/distribution/presentation/widgets/photo_grid_model.h"

#include "core/widgets/window_following_list_view.h"
#include <QPersistentModelIndex>

#include <chrono>

namespace kv::core {
class NetworkImageCache;
}

namespace kv::distribution {

class PhotoItemDelegate;

class PhotoGridView : public core::WindowFollowingListView {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLongPress{500};
    // Screenfuls of decoded thumbnails kept: the one in view and room to scroll back and on.
    static constexpr int kScreensKept = 3;

    // `sleep` measures the long press (a real timer when empty).
    explicit PhotoGridView(core::Sleep sleep = {}, QWidget* parent = nullptr);

    PhotoGridModel* photoModel() const { return m_model; }
    core::NetworkImageCache* thumbnails() const { return m_thumbnails; }
    int columnCount() const;
    QSize tileSize() const;
    // The space around the tiles.
    int padding() const { return viewportMargins().left(); }

Q_SIGNALS:
    void openRequested(const kv::distribution::DistributionPhoto& photo);
    void deleteRequested(const QString& photoId);
    void toggleRequested(const QString& photoId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QCoro::Task<void> watchLongPress();
    void updateGrid() override;
    void repaintTilesOf(const QString& url);
    void longPress();

    PhotoGridModel* m_model;
    core::NetworkImageCache* m_thumbnails;
    PhotoItemDelegate* m_delegate;
    core::Sleep m_sleep;
    QPersistentModelIndex m_pressed;
    core::Generation m_presses;
    bool m_pressHandled = false;
};

} // namespace kv::distribution
