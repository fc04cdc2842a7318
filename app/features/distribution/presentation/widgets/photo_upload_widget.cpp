/*
 * Turns a click or a drop into a list of image files for the callback, and shows an idle or a
 * progress page. A click runs the file picker in a coroutine and a drop arrives through m_drops;
 * both end in takeFiles(), which filters the paths and calls m_onFiles or shows an error. The
 * visible page is set from outside through showProgress(), and picking does not depend on it.
 */
#include "features/distribution/presentation/widgets/photo_upload_widget.h"

#include "core/bloc/bloc.h"
#include "core/errors/error_text.h"
#include "core/platform/file_picker_client.h"
#include "core/theme/app_theme.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/painted_icons.h"
#include "core/widgets/snack_bar.h"
#include "features/distribution/domain/services/photo_compression_service.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace kv::distribution {
namespace {

// Begins a page with a stretch and an icon and hands its layout back through `column`. The caller
// adds its labels and has to end with another stretch, or the content sinks to the bottom instead
// of sitting in the middle.
QWidget* centredColumn(core::Glyph glyph, const QColor& iconColor, QWidget* parent, QVBoxLayout** column)
{
    auto* view = new QWidget(parent);
    // Lets clicks through to the frame, whose mouseReleaseEvent() opens the picker.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    *column = new QVBoxLayout(view);
    (*column)->setContentsMargins(16, 8, 16, 8);
    (*column)->setSpacing(4);
    (*column)->addStretch();
    auto* icon = new QLabel(view);
    icon->setPixmap(core::paintedIcon(glyph, iconColor, 28).pixmap(28, 28));
    (*column)->addWidget(icon, 0, Qt::AlignHCenter);
    return view;
}

} // namespace

const QStringList& PhotoUploadWidget::offeredExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("heic"),
                                        QStringLiteral("heif"), QStringLiteral("bmp"), QStringLiteral("tif"),
                                        QStringLiteral("tiff")};
    return extensions;
}

// m_percent starts as null because its parent, the progress page, is built only in the body.
// `onFiles` has to be callable, since takeFiles() calls it without a check.
PhotoUploadWidget::PhotoUploadWidget(std::function<void(const QStringList&)> onFiles, QWidget* parent)
    : QFrame(parent)
    , m_onFiles(std::move(onFiles))
    , m_views(new QStackedLayout(this))
    , m_bar(new QProgressBar(this))
    , m_percent(nullptr)
    , m_drops(this, {[this](bool inside) { setHovered(inside); }, [this](const QStringList& paths) { takeFiles(paths); }})
{
    setObjectName(QStringLiteral("photoUploadArea"));
    setMinimumHeight(kLeastHeight);
    setMaximumHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    // Also applies the style sheet for the first time; its selector relies on the object name set
    // above.
    setHovered(false);

    QVBoxLayout* idleColumn = nullptr;
    QWidget* idle = centredColumn(core::Glyph::Upload, core::AppColors::accent, this, &idleColumn);
    idle->setObjectName(QStringLiteral("uploadIdleView"));
    idleColumn->addWidget(core::styledLabel(QStringLiteral("Upload Photos"), 14, QFont::DemiBold,
                                            core::AppColors::primaryText, idle),
                          0, Qt::AlignHCenter);
    idleColumn->addWidget(core::styledLabel(QStringLiteral("Click or drag & drop"), 11, QFont::Normal,
                                            core::AppColors::mutedText, idle),
                          0, Qt::AlignHCenter);
    idleColumn->addStretch();

    QVBoxLayout* progressColumn = nullptr;
    QWidget* progress = centredColumn(core::Glyph::Document, core::AppColors::accent, this, &progressColumn);
    progress->setObjectName(QStringLiteral("uploadProgressView"));
    progressColumn->addWidget(core::styledLabel(QStringLiteral("Processing..."), 13, QFont::DemiBold,
                                                core::AppColors::primaryText, progress),
                              0, Qt::AlignHCenter);
    m_bar->setParent(progress);
    m_bar->setObjectName(QStringLiteral("uploadProgressBar"));
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                             .arg(core::AppColors::border.name(), core::AppColors::accent.name()));
    progressColumn->addWidget(m_bar);
    m_percent = core::styledLabel(QStringLiteral("0%"), 11, QFont::Normal, core::AppColors::secondaryText, progress);
    m_percent->setObjectName(QStringLiteral("uploadPercent"));
    progressColumn->addWidget(m_percent, 0, Qt::AlignHCenter);
    progressColumn->addStretch();

    // The order matters: showProgress() and showsProgressView() take index 0 as idle and 1 as
    // progress.
    m_views->addWidget(idle);
    m_views->addWidget(progress);
}

// A progress strictly between 0 and 1 shows the progress page even without the flag. The bar has
// 1000 steps and is rounded, while the text is cut to whole percents: 0.456 sets the bar to 456
// and reads "45%", and 0.999 still reads "99%".
void PhotoUploadWidget::showProgress(bool isUploading, double uploadProgress)
{
    const bool busy = isUploading || (uploadProgress > 0.0 && uploadProgress < 1.0);
    m_views->setCurrentIndex(busy ? 1 : 0);
    m_bar->setValue(int(std::lround(std::clamp(uploadProgress, 0.0, 1.0) * 1000)));
    m_percent->setText(QString::number(static_cast<long long>(std::trunc(uploadProgress * 100))) + QStringLiteral("%"));
}

bool PhotoUploadWidget::showsProgressView() const
{
    return m_views->currentIndex() == 1;
}

QString PhotoUploadWidget::percentText() const
{
    return m_percent->text();
}

void PhotoUploadWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The frame gets the release even when the pointer has left it, so dragging out before letting
    // go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        selectPhotos();
    QFrame::mouseReleaseEvent(event);
}

void PhotoUploadWidget::selectPhotos()
{
    pickPhotos();
}

// Nobody awaits this task, so it has to report its own errors. Exceptions thrown by takeFiles() or
// by the callback end up in the same message as those of the picker.
QCoro::Task<void> PhotoUploadWidget::pickPhotos()
{
    const core::AsyncGuard guard(this);
    try {
        const QStringList picked = co_await app::FilePickerClient::pickFiles(offeredExtensions());
        // An empty pick has to stop here, as takeFiles() would answer it with an error message.
        if (!guard.stillCurrent() || picked.isEmpty())
            co_return;
        takeFiles(picked);
    } catch (...) {
        if (guard.stillCurrent())
            showError(QStringLiteral("Failed to select photos: ") + core::errorText(std::current_exception()));
    }
}

// Folders and missing paths drop out before the image check. In a mixed list the refused files are
// left out without a word; the message appears only when nothing remains, which includes an empty
// list.
void PhotoUploadWidget::takeFiles(const QStringList& paths)
{
    QStringList valid;
    for (const QString& path : paths) {
        if (QFileInfo(path).isFile() && PhotoCompressionService::isValidImageFile(path))
            valid << path;
    }
    if (valid.isEmpty()) {
        showError(QStringLiteral("Please select valid image files (JPG, PNG, WebP)"));
        return;
    }
    m_onFiles(valid);
}

// Replaces the whole style sheet each time. The selector by object name keeps the dashed border
// off the labels inside.
void PhotoUploadWidget::setHovered(bool hovered)
{
    setStyleSheet(QStringLiteral("#photoUploadArea { background: %1; border: 1px dashed %2; border-radius: 8px; }")
                      .arg(hovered ? QStringLiteral("rgba(26, 188, 156, 0.12)") : QStringLiteral("#232323"),
                           (hovered ? core::AppColors::accent : core::AppColors::border).name()));
}

void PhotoUploadWidget::showError(const QString& message)
{
    core::showFailureSnackBar(this, message);
}

} // namespace kv::distribution
