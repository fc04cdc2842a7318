// The upload area of the distribution page: one 120-pixel click target that picks photos, also
// while a run goes on, and a drop target for files. It shows the idle view, or the progress of
// the running upload or deletion as the container's state tells it.
#pragma once

#include "core/platform/drop_zone_tracker.h"

#include <QCoroTask>
#include <QFrame>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QStackedLayout;

namespace kv::distribution {

class PhotoUploadWidget : public QFrame {
    Q_OBJECT
public:
    // Its height in the upload card; it gives way down to the least one while the card shows the
    // selection bar, so the card keeps its height.
    static constexpr int kHeight = 120;
    static constexpr int kLeastHeight = 80;
    // What the picker offers: the kinds we take, and common ones we refuse with a message.
    static const QStringList& offeredExtensions();

    // `onFiles` receives the chosen files: never an empty list.
    explicit PhotoUploadWidget(std::function<void(const QStringList&)> onFiles, QWidget* parent = nullptr);

    // From a loaded state its two values; from any other state false and 0.
    void showProgress(bool isUploading, double uploadProgress);
    bool showsProgressView() const;
    QString percentText() const;

    // Opens the picker and hands the valid files on.
    void selectPhotos();
    // Keeps the files the distribution takes, in their order; tells the user when none is left.
    void takeFiles(const QStringList& paths);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<void> pickPhotos();
    void setHovered(bool hovered);
    void showError(const QString& message);

    std::function<void(const QStringList&)> m_onFiles;
    QStackedLayout* m_views;
    QProgressBar* m_bar;
    QLabel* m_percent;
    app::DropZoneTracker m_drops;
};

} // namespace kv::distribution
