// The photos of a distribution: the empty state when there are none; otherwise, in selection
// mode, a header with the number selected above the grid of tiles. It holds no state of its
// own: the page hands it the photos and selection and turns its requests into events.
#pragma once

#include "core/utils/timeout.h"
#include "features/distribution/domain/entities/distribution_entity.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace kv::distribution {

class PhotoGridView;

class PhotoGridWidget : public QWidget {
    Q_OBJECT
public:
    // `sleep` measures the tiles' long press (a real timer when empty).
    explicit PhotoGridWidget(core::Sleep sleep = {}, QWidget* parent = nullptr);

    void setPhotos(const DistributionPhotos& photos, const QStringList& selected, bool selectionMode);

    PhotoGridView* view() const { return m_view; }
    bool showsEmptyState() const;
    bool showsSelectionHeader() const;
    QString selectionText() const;

Q_SIGNALS:
    void openRequested(const kv::distribution::DistributionPhoto& photo);
    void deleteRequested(const QString& photoId);
    void toggleRequested(const QString& photoId);

private:
    QWidget* buildEmptyState();
    QWidget* buildSelectionHeader();

    QStackedLayout* m_pages;
    QWidget* m_empty;
    QWidget* m_header;
    QLabel* m_selectionCount;
    PhotoGridView* m_view;
};

} // namespace kv::distribution
