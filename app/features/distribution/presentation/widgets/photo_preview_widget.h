// One distribution photo over the whole window, on black: the full image fitted in a view that
// zooms (wheel) and pans (drag), its loading progress or failure, a close and a download button
// along the top and the photo's name, size, type and dimensions along the bottom.
#pragma once

#include "features/distribution/domain/entities/distribution_photo.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>

class QGraphicsPixmapItem;
class QGraphicsView;
class QLabel;
class QPushButton;

namespace kv::distribution {

class ProgressRing;

class PhotoPreviewWidget : public QWidget {
    Q_OBJECT
public:
    enum class ImageStatus { Loading, Ready, Failed };

    // Covers the window of `anchor` until closed; deletes itself then.
    static PhotoPreviewWidget* showOver(QWidget* anchor, const DistributionPhoto& photo, std::function<void()> onDownload);

    // "Dimensions: 1920 × 1080", "Unknown" for a missing or empty side; empty without metadata.
    static QString dimensionsLine(const ValueMap& metadata);

    const DistributionPhoto& photo() const { return m_photo; }
    ImageStatus imageStatus() const { return m_status; }
    QGraphicsView* imageView() const { return m_view; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* downloadButton() const { return m_download; }
    // The zoom against the fitted image: 1 when fitted.
    double zoom() const { return m_zoom; }
    void zoomBy(double factor);

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PhotoPreviewWidget(const DistributionPhoto& photo, std::function<void()> onDownload, QWidget* window);
    QCoro::Task<void> load(QString url);
    void showImage(const QImage& image);
    void showFailure();
    void fitImage();
    void placeParts();
    void closePreview();

    DistributionPhoto m_photo;
    std::function<void()> m_onDownload;
    ImageStatus m_status = ImageStatus::Loading;
    double m_zoom = 1.0;
    QGraphicsView* m_view;
    QGraphicsPixmapItem* m_item = nullptr;
    ProgressRing* m_ring;
    QWidget* m_failure;
    QWidget* m_topBar;
    QWidget* m_bottomBar;
    QPushButton* m_close;
    QPushButton* m_download;
};

} // namespace kv::distribution
