/*
 * Builds a preview inside a dialog overlay: a header row with icon, name and close button above a
 * label for the picture. The panel's size is fixed from the window's size at opening, and the
 * picture's size is derived from it. The label asks the shared thumbnail cache at once, and asks
 * again when the cache reports that the file is ready or has failed.
 */
#include "features/photo_selection/presentation/widgets/file_preview_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_overlay.h"
#include "core/widgets/local_thumbnail_cache.h"
#include "core/widgets/painted_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::photo_selection {
namespace {

constexpr int kMaxWidth = 700;
constexpr int kSideMargin = 16;
constexpr int kTopMargin = 32;
constexpr int kHeaderHeight = 40;

void showPicture(QLabel* picture, const QString& path, QSize size)
{
    // The cache is asked for device pixels: 668 logical pixels at a ratio of 2 become 1336, so the
    // picture stays sharp on dense screens.
    const qreal ratio = picture->devicePixelRatioF();
    QImage image;
    const auto status =
        core::LocalThumbnailCache::instance().thumbnail(path, size * ratio, Qt::KeepAspectRatio, &image);
    if (status != core::LocalThumbnailCache::Status::Ready) {
        // A failed file gets a message; one still being decoded leaves the label empty until a
        // signal brings this function back.
        picture->setText(status == core::LocalThumbnailCache::Status::Failed ? QStringLiteral("Cannot show this file")
                                                                             : QString());
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Without the ratio the label would take device pixels for logical ones and draw the picture
    // too large.
    pixmap.setDevicePixelRatio(ratio);
    picture->setPixmap(pixmap);
}

} // namespace

core::DialogOverlay* FilePreviewDialog::showOver(QWidget* anchor, const LocalObjectEntity& node, const QColor& iconColor)
{
    auto* overlay = new core::DialogOverlay(anchor, true);
    QWidget* window = anchor->window();
    const int width = std::min(kMaxWidth, window->width() - 2 * kSideMargin);
    // Three quarters is the smaller value for windows higher than 256, so 800 gives 600. Below
    // that the margins decide: 240 gives 176 rather than 180.
    const int height = std::min(window->height() * 3 / 4, window->height() - 2 * kTopMargin);
    // The lower bounds keep the panel usable in a tiny window, even at the cost of the margins.
    overlay->panel()->setFixedSize(std::max(200, width), std::max(160, height));

    auto* header = new QHBoxLayout();
    auto* icon = new QLabel(overlay->panel());
    icon->setPixmap(core::paintedIcon(core::Glyph::Image, iconColor, 20).pixmap(20, 20));
    auto* name = new QLabel(node.name(), overlay->panel());
    name->setFont(core::getNormalTextStyle(14, QFont::DemiBold).font);
    auto* close = new QPushButton(core::paintedIcon(core::Glyph::Close, core::AppColors::secondaryText), QString(),
                                  overlay->panel());
    close->setObjectName(QStringLiteral("previewClose"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    header->addWidget(icon);
    header->addWidget(name, 1);
    header->addWidget(close);
    overlay->panelLayout()->addLayout(header);

    auto* picture = new QLabel(overlay->panel());
    picture->setObjectName(QStringLiteral("previewPicture"));
    picture->setAlignment(Qt::AlignCenter);
    overlay->panelLayout()->addWidget(picture, 1);
    // Repeats the panel's bounds and takes off the header and the margins: a panel of 700 by 600
    // leaves 668 by 528.
    const QSize pictureSize(std::max(200, width) - 2 * kSideMargin, std::max(160, height) - kHeaderHeight - 2 * kSideMargin);
    const QString path = node.localFilePath();
    showPicture(picture, path, pictureSize);
    // The cache reports files for all its users, so the path is compared first. With the label as
    // context, Qt drops the connection when the label is destroyed, and the lambda cannot reach a
    // dead widget.
    QObject::connect(&core::LocalThumbnailCache::instance(), &core::LocalThumbnailCache::thumbnailReady, picture,
                     [picture, path, pictureSize](const QString& ready) {
                         if (ready == path)
                             showPicture(picture, path, pictureSize);
                     });
    QObject::connect(&core::LocalThumbnailCache::instance(), &core::LocalThumbnailCache::thumbnailFailed, picture,
                     [picture, path, pictureSize](const QString& failed) {
                         if (failed == path)
                             showPicture(picture, path, pictureSize);
                     });
    QObject::connect(close, &QPushButton::clicked, overlay, [overlay] { overlay->close(); });
    overlay->open();
    return overlay;
}

} // namespace kv::photo_selection
