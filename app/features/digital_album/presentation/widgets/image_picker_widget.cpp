/*
 * Gathers image files and hands their paths on once the user confirms. pickImages awaits the file
 * picker, sortPicked divides its answer, compressLarge shrinks the large files on a worker, and
 * addAccepted merges the outcome into m_selected. m_picking, m_compressing and the progress fields
 * describe the running step, and refresh redraws the widgets from them. m_copies is told of the
 * folders that hold compressed copies, so an entry that leaves the selection can give up its copy.
 * After each wait the coroutines ask their guard before they touch the widget again.
 */
#include "features/digital_album/presentation/widgets/image_picker_widget.h"

#include "core/bloc/bloc.h"
#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/platform/file_picker_client.h"
#include "core/services/image_upload_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/user_file.h"
#include "core/utils/worker.h"
#include "core/widgets/snack_bar.h"
#include "features/digital_album/presentation/widgets/album_parts.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"
#include "features/digital_album/presentation/widgets/compression_dialog.h"
#include "features/digital_album/presentation/widgets/picker_compression.h"
#include "features/digital_album/presentation/widgets/picker_previews.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <utility>

namespace kv::digital_album {
namespace {

QString baseName(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// The album takes at most 10 MiB per page image.
QString tooLargeProblem()
{
    return QStringLiteral("File too large (max 10MB): ");
}

// Each compressed copy lies in a folder of its own.
QString copyFolder(const QString& copy)
{
    return QFileInfo(copy).path();
}

// The lower-cased text after the last dot of the path, or the whole path without one.
QString pickedExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.mid(dot + 1)).toLower();
}

} // namespace

ImagePickerWidget::ImagePickerWidget(int maxImages, bool allowMultiple, QWidget* parent)
    : QWidget(parent)
    , m_maxImages(maxImages)
    , m_allowMultiple(allowMultiple)
    , m_temporaryFolder(QDir::tempPath())
{
    setObjectName(QStringLiteral("imagePicker"));
    setMaximumSize(420, 500);
    setMinimumWidth(340);
    // Held as a function value, so pickImages awaits m_pick without naming the client. sortPicked
    // tests the answer against the same extension list again and does not rely on the dialog's
    // filter.
    m_pick = [] { return app::FilePickerClient::pickFiles(kImageExtensions, QStringLiteral("Select images")); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->addWidget(album_parts::icon(core::Glyph::Photos, core::AppColors::accent, 24, this));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(album_parts::text(QStringLiteral("Add Images to Album"), 16, QFont::DemiBold,
                                        core::AppColors::primaryText, this));
    titles->addWidget(album_parts::text(QStringLiteral("Select up to %1 images").arg(maxImages), 12, QFont::Normal,
                                        core::AppColors::secondaryText, this));
    header->addLayout(titles, 1);
    m_clearAll = album_parts::plainButton(QStringLiteral("Clear All"), this);
    m_clearAll->setObjectName(QStringLiteral("clearAllButton"));
    header->addWidget(m_clearAll);
    column->addLayout(header);

    m_previews = new PickerPreviews(this);
    m_previews->setFixedHeight(140);
    column->addWidget(m_previews);

    m_pickArea = new QPushButton(this);
    m_pickArea->setObjectName(QStringLiteral("pickArea"));
    m_pickArea->setCursor(Qt::PointingHandCursor);
    m_pickArea->setMinimumHeight(150);
    m_pickArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pickArea->setStyleSheet(QStringLiteral("QPushButton#pickArea { background: #252525; border: 2px dashed %1;"
                                             " border-radius: 12px; }"
                                             "QPushButton#pickArea:hover { border-color: %2; }")
                                  .arg(core::AppColors::border.name(), core::AppColors::accent.name()));
    auto* area = new QVBoxLayout(m_pickArea);
    area->setSpacing(6);
    area->addStretch();
    m_pickIcon = album_parts::icon(core::Glyph::Upload, core::AppColors::accent, 36, m_pickArea);
    area->addWidget(m_pickIcon, 0, Qt::AlignHCenter);
    m_spinner = new album_parts::ProgressRing(28, false, m_pickArea);
    area->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_pickText = album_parts::text(QString(), 14, QFont::Medium, core::AppColors::primaryText, m_pickArea);
    m_pickText->setObjectName(QStringLiteral("pickAreaText"));
    m_pickText->setAlignment(Qt::AlignCenter);
    m_pickText->setWordWrap(true);
    area->addWidget(m_pickText);
    m_pickBar = new QProgressBar(m_pickArea);
    m_pickBar->setRange(0, 100);
    m_pickBar->setTextVisible(false);
    m_pickBar->setFixedSize(200, 4);
    area->addWidget(m_pickBar, 0, Qt::AlignHCenter);
    m_pickPercent = album_parts::text(QString(), 11, QFont::Normal, core::AppColors::secondaryText, m_pickArea);
    m_pickPercent->setObjectName(QStringLiteral("pickAreaPercent"));
    area->addWidget(m_pickPercent, 0, Qt::AlignHCenter);
    m_pickFormats = album_parts::text(QStringLiteral("JPG, PNG, GIF, WebP supported"), 11, QFont::Normal,
                                      core::AppColors::mutedText, m_pickArea);
    area->addWidget(m_pickFormats, 0, Qt::AlignHCenter);
    m_chip = album_parts::text(QString(), 11, QFont::DemiBold, core::AppColors::accent, m_pickArea);
    m_chip->setObjectName(QStringLiteral("selectionChip"));
    // Appended, because setStyleSheet replaces the whole sheet and would drop whatever style the
    // label already has.
    m_chip->setStyleSheet(m_chip->styleSheet() +
                          QStringLiteral(" background: rgba(26,188,156,40); border-radius: 10px; padding: 2px 10px;"));
    area->addWidget(m_chip, 0, Qt::AlignHCenter);
    area->addStretch();
    column->addWidget(m_pickArea, 1);

    auto* buttons = new QHBoxLayout();
    m_cancel = album_parts::plainButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm = album_parts::filledButton(QString(), std::nullopt, core::AppColors::accent, this);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_confirm, 2);
    column->addLayout(buttons);

    connect(m_clearAll, &QPushButton::clicked, this, &ImagePickerWidget::clearSelection);
    connect(m_previews, &PickerPreviews::removeRequested, this, &ImagePickerWidget::removeImage);
    // The area stays enabled while busy and ignores the click instead: a second run would
    // overwrite the progress fields of the first.
    connect(m_pickArea, &QPushButton::clicked, this, [this] {
        if (!m_picking && !m_compressing)
            pickImages();
    });
    connect(m_cancel, &QPushButton::clicked, this, &ImagePickerWidget::cancelled);
    connect(m_confirm, &QPushButton::clicked, this, &ImagePickerWidget::confirmSelection);
    refresh();
}

QString ImagePickerWidget::pickAreaText() const
{
    if (m_compressing)
        return m_status.isEmpty() ? QStringLiteral("Compressing images...") : m_status;
    if (m_picking)
        return QStringLiteral("Processing images...");
    return m_selected.isEmpty() ? QStringLiteral("Tap to select images") : QStringLiteral("Tap to add more images");
}

QString ImagePickerWidget::confirmLabel() const
{
    if (m_selected.isEmpty())
        return QStringLiteral("No Images Selected");
    return QStringLiteral("Add %1 Image%2").arg(m_selected.size()).arg(m_selected.size() > 1 ? "s" : "");
}

QString ImagePickerWidget::chipText() const
{
    // Reads the chip's own hidden flag as refresh set it, so the answer does not depend on the
    // picker being on screen.
    return m_chip->isHidden() ? QString() : m_chip->text();
}

// Has to follow a change to the selection, the busy flags or the progress values. It sets the
// widgets from those fields rather than toggling them, so an extra call does no harm to what is
// shown.
void ImagePickerWidget::refresh()
{
    const bool busy = m_picking || m_compressing;
    const bool any = !m_selected.isEmpty();
    m_clearAll->setVisible(any);
    m_previews->setVisible(any);
    m_previews->setFiles(m_selected);
    m_pickText->setText(pickAreaText());
    m_pickIcon->setVisible(!busy);
    m_spinner->setVisible(busy);
    // m_total keeps its last value when a run ends, so m_compressing has to be tested as well.
    const bool showsProgress = m_compressing && m_total > 0;
    m_pickBar->setVisible(showsProgress);
    m_pickBar->setValue(m_percent);
    m_pickPercent->setVisible(showsProgress);
    m_pickPercent->setText(
        QStringLiteral("%1% (%2/%3)").arg(m_percent).arg(filesForPercent(m_percent, m_total)).arg(m_total));
    m_pickFormats->setVisible(!busy);
    m_chip->setText(QStringLiteral("%1/%2 selected").arg(m_selected.size()).arg(m_maxImages));
    m_chip->setVisible(!busy && any);
    m_confirm->setText(confirmLabel());
    m_confirm->setIcon(any ? core::paintedIcon(core::Glyph::Add, Qt::white, 16) : QIcon());
    m_confirm->setEnabled(any);
    if (m_dialog)
        m_dialog->showProgress(m_status, m_percent, m_total);
    // Comes last, so a listener that reads chipText() finds the chip already updated.
    Q_EMIT stateChanged();
}

void ImagePickerWidget::showError(const QString& message)
{
    core::showFailureSnackBar(this, message);
}

QCoro::Task<void> ImagePickerWidget::pickImages()
{
    const core::AsyncGuard guard(this);
    m_picking = true;
    refresh();
    QStringList picked;
    // A failure leaves `picked` empty: after the message the flow goes on, clears m_picking and
    // ends at the empty check below, as it does when no file was chosen. The guard is asked before
    // the message because the picker may have gone during the wait.
    try {
        picked = co_await m_pick();
    } catch (...) {
        if (guard.stillCurrent())
            showError(QStringLiteral("Failed to pick images: ") + core::errorText(std::current_exception()));
    }
    if (!guard.stillCurrent())
        co_return;
    m_picking = false;
    refresh();
    if (!m_allowMultiple && picked.size() > 1)
        picked = picked.mid(0, 1);
    if (picked.isEmpty())
        co_return;
    // Processing starts as a task of its own once picking has ended.
    QTimer::singleShot(0, this, [this, picked] { processSelectedFiles(picked); });
}

// Takes the list by value, since the coroutine outlives the timer's lambda once it suspends.
// `picked` lives in this coroutine's frame, so the reference given to compressLarge stays valid
// while that is awaited. Files kept as picked are accepted before the compression starts and
// therefore come before the compressed ones in the selection, whatever the picking order.
QCoro::Task<void> ImagePickerWidget::processSelectedFiles(QStringList files)
{
    const core::AsyncGuard guard(this);
    PickedFiles picked = sortPicked(files);
    if (!picked.toCompress.isEmpty()) {
        co_await compressLarge(std::move(picked.toCompress), picked);
        if (!guard.stillCurrent())
            co_return;
    }
    addAccepted(picked);
}

// Puts each file into one of three lists, and a refused file does not stop the rest. The extension
// is judged by name before the file itself is looked at. Size decides last: a file of exactly
// kKeepAsPickedBytes is accepted as it is, one byte more sends it to toCompress.
ImagePickerWidget::PickedFiles ImagePickerWidget::sortPicked(const QStringList& files)
{
    PickedFiles picked;
    for (const QString& file : files) {
        const QString extension = pickedExtension(file);
        if (!kImageExtensions.contains(extension)) {
            picked.problems << QStringLiteral("Unsupported format: ") + extension;
            continue;
        }
        const QFileInfo info(file);
        if (const auto refusal = core::checkUserFile(file, core::kMaxPictureFileBytes)) {
            picked.problems << (refusal->kind == core::UserFileRefusal::Kind::tooLarge
                                    ? tooLargeProblem()
                                    : QStringLiteral("Cannot read file: "))
                                   + baseName(file);
            continue;
        }
        if (!info.isReadable()) {
            picked.problems << QStringLiteral("Cannot read file: ") + baseName(file);
            continue;
        }
        (info.size() <= kKeepAsPickedBytes ? picked.accepted : picked.toCompress) << file;
    }
    return picked;
}

QCoro::Task<void> ImagePickerWidget::compressLarge(QStringList files, PickedFiles& picked)
{
    const core::AsyncGuard guard(this);
    // Set before the dialog opens, because refresh passes these values on to it.
    m_compressing = true;
    m_total = int(files.size());
    m_percent = 0;
    m_status = QStringLiteral("Preparing compression...");
    m_dialog = new CompressionDialog(this);
    // It cannot be closed by hand, so it goes with the panel.
    connect(this, &QObject::destroyed, m_dialog.data(), &QWidget::close);
    m_dialog->open();
    refresh();
    // The files are awaited in turn, so the status names the one in work and the percentage covers
    // those finished.
    for (int i = 0; i < files.size(); ++i) {
        const QString file = files[i];
        m_status = QStringLiteral("Compressing ") + baseName(file) + QStringLiteral("...");
        refresh();
        const PickerCompression answer = co_await core::onWorker(&compressPickedImage, file, m_temporaryFolder);
        // The members may no longer be used, so m_copies cannot take charge of the new folder. It
        // is removed here from local values alone; otherwise the copy would be left behind in the
        // temporary folder.
        if (!guard.stillCurrent()) {
            if (answer.isSuccess)
                QDir(copyFolder(answer.copyPath)).removeRecursively();
            co_return;
        }
        takeCompressed(file, answer, picked);
        // Rounded to the nearest percent: 2 of 3 files give 66.67, so 67. The division is in
        // double, as whole numbers would give 0 until the last file.
        m_percent = int(std::lround(double(i + 1) / m_total * 100));
        refresh();
    }
    m_compressing = false;
    m_status.clear();
    m_percent = 0;
    if (m_dialog)
        m_dialog->close();
    refresh();
}

// Decides whether the copy, the original or neither enters the selection. A 12 MiB original with a
// smaller copy: the copy is accepted. The same original after a failed compression: refused. An 8
// MiB original after a failed compression: accepted as picked, with a warning in the log.
void ImagePickerWidget::takeCompressed(const QString& file, const PickerCompression& answer, PickedFiles& picked)
{
    // Registered before the decision, so the discard below refers to a folder m_copies already
    // knows.
    if (answer.isSuccess)
        m_copies->add(copyFolder(answer.copyPath));
    // The upload takes at most 10 MiB: a file that stays as large is refused now, not after the
    // whole selection was confirmed.
    const bool stillTooLarge = (!answer.isSuccess || answer.unchanged)
        && QFileInfo(file).size() > core::ImageUploadService::kMaxImageBytes;
    // When the answer is `unchanged`, the original's size stands for the copy's, so one
    // measurement covers both this case and a failure.
    if (stillTooLarge) {
        picked.problems << tooLargeProblem() + baseName(file);
        if (answer.isSuccess)
            m_copies->discard(copyFolder(answer.copyPath));
    } else if (answer.isSuccess) {
        picked.accepted << answer.copyPath;
    } else {
        qCWarning(lcAlbum).noquote() << "Compression of " + file + " failed: " + answer.errorMessage;
        picked.accepted << file;
    }
}

void ImagePickerWidget::addAccepted(const PickedFiles& picked)
{
    // With a limit of 10, 8 entries selected and 5 accepted, the list grows to 13; the last three
    // go to discardCopies and the first ten stay. The discard has to come before the cut, which
    // loses their paths.
    m_selected << picked.accepted;
    if (m_selected.size() > m_maxImages) {
        discardCopies(m_selected.mid(m_maxImages));
        m_selected = m_selected.mid(0, m_maxImages);
        showError(QStringLiteral("Only %1 images allowed. Some images were not added.").arg(m_maxImages));
    }
    refresh();
    // Names the first three problems at most, which keeps the message short after a large pick.
    if (!picked.problems.isEmpty())
        showError(QStringLiteral("Some files were invalid: ") + picked.problems.mid(0, 3).join(QStringLiteral(", ")));
}

void ImagePickerWidget::removeImage(int position)
{
    // takeAt needs an index inside the list, so a position that no longer fits is logged and
    // ignored.
    if (position < 0 || position >= m_selected.size()) {
        qCDebug(lcAlbum).noquote() << QStringLiteral("Invalid index: %1. Cannot remove image.").arg(position);
        return;
    }
    qCDebug(lcAlbum).noquote() << QStringLiteral("Removing image at index: %1, total images: %2").arg(position).arg(m_selected.size());
    discardCopies({m_selected.takeAt(position)});
    qCDebug(lcAlbum).noquote() << QStringLiteral("Image removed successfully. Remaining images: %1").arg(m_selected.size());
    refresh();
}

void ImagePickerWidget::clearSelection()
{
    // Empties m_selected and passes the old entries on in one step, so their folders are still
    // known for the discard.
    discardCopies(std::exchange(m_selected, {}));
    refresh();
}

// An entry may also be an original as picked, whose folder takeCompressed did not add to m_copies.
// This relies on discard leaving alone a folder it was not given.
void ImagePickerWidget::discardCopies(const QStringList& entries)
{
    for (const QString& entry : entries)
        m_copies->discard(copyFolder(entry));
}

void ImagePickerWidget::confirmSelection()
{
    // The selection and its copies stay in place after the signal: some of the paths may point to
    // compressed copies, which must still exist when the receiver reads them.
    if (!m_selected.isEmpty())
        Q_EMIT imagesSelected(m_selected);
}

} // namespace kv::digital_album
