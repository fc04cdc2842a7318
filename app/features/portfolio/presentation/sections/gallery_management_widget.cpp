/*
 * Shows a portfolio's images with a category filter and a grid or list view, and starts uploads,
 * edits and deletions. User actions go out either as an upload run in the shared GalleryUploadRuns
 * or as an event to the bloc; the answers return through runEnded() and reactTo(). Both paths end
 * in redraw(), which works out the visible page, the button and the progress texts from the
 * gallery, the filter and the two busy sources. The gallery itself is replaced only by
 * setInputs(), so an edit appears once new inputs arrive.
 */
#include "features/portfolio/presentation/sections/gallery_management_widget.h"

#include "core/bloc/bloc_provider.h"
#include "core/platform/file_picker_client.h"
#include "core/theme/app_theme.h"
#include "core/widgets/snack_bar.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/portfolio/presentation/sections/gallery_item_editor_dialog.h"
#include "features/portfolio/presentation/sections/gallery_view.h"
#include "features/portfolio/presentation/sections/picture_picking.h"
#include "features/portfolio/presentation/sections/section_parts.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kv::portfolio {
namespace {

constexpr auto kRunFailureNotice = std::chrono::seconds(5);
constexpr int kModeFade = 200;

// Draws a white arc of 270 degrees, leaving a quarter open so that the turning can be seen. Qt
// counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign makes growing
// angles turn clockwise, so 30 starts at -480.
QPixmap spinnerFrame(int angle)
{
    // 32 x 32 device pixels at a ratio of 2 give a sharp 16 x 16 icon, and the drawing below uses
    // the 16 x 16 coordinates.
    QPixmap pixmap(QSize(16, 16) * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined content, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(2, 2, 12, 12), -angle * 16, 270 * 16);
    return pixmap;
}

// HexArgb keeps the alpha channel. The plain name() would drop it and turn a transparent
// background into solid black.
void paintModeButton(QToolButton* button, const QColor& background)
{
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 6px; padding: 4px; }")
                              .arg(background.name(QColor::HexArgb)));
}

// The background of a mode button moves to its new colour over 200 ms.
void fadeBackground(QToolButton* button, const QColor& to)
{
    // The property remembers the target of the previous call. On the first call it is unset and
    // gives an invalid colour, so the button is painted at once without a fade.
    const QColor from = button->property("background").value<QColor>();
    button->setProperty("background", to);
    if (!from.isValid() || from == to) {
        paintModeButton(button, to);
        return;
    }
    auto* fade = new QVariantAnimation(button);
    fade->setDuration(kModeFade);
    fade->setStartValue(from);
    fade->setEndValue(to);
    QObject::connect(fade, &QVariantAnimation::valueChanged, button,
                     [button](const QVariant& value) { paintModeButton(button, value.value<QColor>()); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// The "all" entry must stay first: the filter offers the whole list, while editGalleryItem() cuts
// off the first entry because an image cannot be filed under it.
const QStringList& GalleryManagementWidget::categories()
{
    static const QStringList all{kAllCategories,           QStringLiteral("Portraits"), QStringLiteral("Landscapes"),
                                 QStringLiteral("Events"), QStringLiteral("Products"),  QStringLiteral("Other")};
    return all;
}

// The order matters: the timer must exist before buildProgressPanel() connects to it, and the
// header, panels and view before highlightModes() and redraw() use them.
GalleryManagementWidget::GalleryManagementWidget(const SectionInputs& inputs, QWidget* parent)
    : PortfolioSectionView(parent)
    , m_portfolioId(inputs.portfolioId)
    , m_gallery(inputs.galleries)
    , m_filter(kAllCategories)
    , m_spin(new QTimer(this))
{
    setObjectName(QStringLiteral("gallerySection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildHeader());
    m_progress = buildProgressPanel();
    m_empty = emptyStatePanel(core::paintedIcon(core::Glyph::Photos, core::AppColors::mutedText, 48).pixmap(48, 48),
                              QStringLiteral("No Photos Yet"), QStringLiteral("Add photos to showcase your work"), this);
    QPushButton* first = accentButton(core::paintedIcon(core::Glyph::AddPhoto, Qt::white, 18), QStringLiteral("Add Your First Photo"), m_empty);
    first->setObjectName(QStringLiteral("addFirstPhotoButton"));
    // The cast relies on emptyStatePanel() giving its panel a QVBoxLayout.
    static_cast<QVBoxLayout*>(m_empty->layout())->addWidget(first, 0, Qt::AlignHCenter);
    connect(first, &QPushButton::clicked, this, [this] { addPhoto(); });
    m_view = new GalleryView(this);
    // One of the three shows at a time; the hidden ones take no room.
    column->addWidget(m_progress);
    column->addWidget(m_empty);
    column->addWidget(m_view);
    connect(m_view, &GalleryView::editRequested, this, [this](int row) { editGalleryItem(row); });
    connect(m_view, &GalleryView::deleteRequested, this, &GalleryManagementWidget::deleteGalleryItem);

    // 30 degrees every 60 ms makes 12 steps, or 720 ms, for a full turn.
    m_spin->setInterval(60);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        m_add->setIcon(QIcon(spinnerFrame(m_spinAngle)));
    });

    // The runs are shared between portfolios and looked up by id, so the redraw() at the end of
    // the constructor also picks up an upload that is already under way for this one.
    GalleryUploadRuns& runs = GalleryUploadRuns::instance();
    runs.attach(m_portfolioId, this);
    // The signal also reports other portfolios' runs, hence the comparison of ids.
    connect(&runs, &GalleryUploadRuns::progressChanged, this, [this](const QString& id) {
        if (id == m_portfolioId)
            redraw();
    });
    connect(&runs, &GalleryUploadRuns::runEnded, this, &GalleryManagementWidget::runEnded);
    core::blocListener(bloc(), this, [this](const PortfolioManagementState& state) { reactTo(state); });
    m_view->galleryModel()->setItems(itemsOf(m_gallery));
    highlightModes();
    redraw();
}

PortfolioManagementBloc& GalleryManagementWidget::bloc()
{
    return core::BlocProvider::of<PortfolioManagementBloc>(this);
}

QWidget* GalleryManagementWidget::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QLabel* title = textLine(QStringLiteral("Gallery"), 18, QFont::DemiBold, core::AppColors::primaryText, header);
    row->addWidget(title);
    row->addStretch();
    m_count = textLine(QString(), 13, QFont::Normal, core::AppColors::secondaryText, header);
    m_count->setObjectName(QStringLiteral("photoCount"));
    row->addWidget(m_count);
    m_filterField = new QComboBox(header);
    m_filterField->setObjectName(QStringLiteral("categoryFilter"));
    m_filterField->addItems(categories());
    // activated fires on a choice by the user, not on setCurrentText(), so setCategoryFilter() can
    // update the field without being called again.
    connect(m_filterField, &QComboBox::activated, this,
            [this](int index) { setCategoryFilter(m_filterField->itemText(index)); });
    row->addWidget(m_filterField);
    m_gridButton = iconButton(core::paintedIcon(core::Glyph::Grid, core::AppColors::primaryText, 18), QStringLiteral("Grid"), header);
    m_gridButton->setObjectName(QStringLiteral("gridModeButton"));
    m_listButton = iconButton(core::paintedIcon(core::Glyph::List, core::AppColors::primaryText, 18), QStringLiteral("List"), header);
    m_listButton->setObjectName(QStringLiteral("listModeButton"));
    m_gridButton->setAutoRaise(false);
    m_listButton->setAutoRaise(false);
    connect(m_gridButton, &QToolButton::clicked, this, [this] { setGridMode(true); });
    connect(m_listButton, &QToolButton::clicked, this, [this] { setGridMode(false); });
    row->addWidget(m_gridButton);
    row->addWidget(m_listButton);
    m_add = accentButton(core::paintedIcon(core::Glyph::AddPhoto, Qt::white, 18), QStringLiteral("Add Photos"), header);
    m_add->setObjectName(QStringLiteral("addPhotosButton"));
    connect(m_add, &QPushButton::clicked, this, [this] { addPhoto(); });
    row->addWidget(m_add);
    return header;
}

QWidget* GalleryManagementWidget::buildProgressPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("uploadProgress"));
    // The selector names the panel because QLabel is a QFrame too; a plain QFrame rule would put
    // the border around the labels inside as well.
    panel->setStyleSheet(QStringLiteral("QFrame#uploadProgress { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    auto* ring = new QLabel(panel);
    ring->setObjectName(QStringLiteral("progressRing"));
    column->addWidget(ring, 0, Qt::AlignHCenter);
    m_statusText = textLine(QString(), 14, QFont::Medium, core::AppColors::primaryText, panel);
    m_statusText->setObjectName(QStringLiteral("statusLine"));
    column->addWidget(m_statusText, 0, Qt::AlignHCenter);
    // The caption, bar and counter share one parent so that redraw() can hide them together when
    // there is no file count.
    m_fileProgress = new QWidget(panel);
    auto* files = new QVBoxLayout(m_fileProgress);
    files->setContentsMargins(0, 0, 0, 0);
    files->addWidget(textLine(QStringLiteral("Processing files..."), 12, QFont::Normal, core::AppColors::secondaryText,
                              m_fileProgress));
    m_bar = new QProgressBar(m_fileProgress);
    m_bar->setObjectName(QStringLiteral("uploadProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                        " QProgressBar::chunk { background: %2; border-radius: 3px; }")
                             .arg(core::AppColors::border.name(), core::AppColors::accent.name()));
    files->addWidget(m_bar);
    m_progressText = textLine(QString(), 12, QFont::Normal, core::AppColors::mutedText, m_fileProgress);
    m_progressText->setObjectName(QStringLiteral("filesProcessed"));
    files->addWidget(m_progressText);
    column->addWidget(m_fileProgress);
    // This is connected before the constructor's own tick handler, so the ring still sees the
    // previous angle. When the angle goes from 30 to 60, the ring is drawn at 210 and the button
    // at 60.
    connect(m_spin, &QTimer::timeout, ring, [ring, this] { ring->setPixmap(spinnerFrame(m_spinAngle + 180)); });
    return panel;
}

// An unchanged gallery returns early and costs no redraw.
void GalleryManagementWidget::setInputs(const SectionInputs& inputs)
{
    if (inputs.galleries == m_gallery)
        return;
    m_gallery = inputs.galleries;
    redraw();
}

void GalleryManagementWidget::setCategoryFilter(const QString& category)
{
    m_filter = category;
    m_filterField->setCurrentText(category);
    redraw();
}

bool GalleryManagementWidget::isGridMode() const
{
    return m_view->mode() == GalleryView::Mode::Grid;
}

void GalleryManagementWidget::setGridMode(bool grid)
{
    m_view->setMode(grid ? GalleryView::Mode::Grid : GalleryView::Mode::List);
    highlightModes();
}

// Reads the mode back from the view, so the view must be switched before this is called.
void GalleryManagementWidget::highlightModes()
{
    fadeBackground(m_gridButton, isGridMode() ? core::AppColors::accent : QColor(Qt::transparent));
    fadeBackground(m_listButton, isGridMode() ? QColor(Qt::transparent) : core::AppColors::accent);
}

// Busy has two sources: a running upload, and a change the bloc is still working on. Either one
// disables the add button and makes startUpload() refuse.
bool GalleryManagementWidget::isBusy() const
{
    return m_containerBusy || GalleryUploadRuns::instance().isRunning(m_portfolioId);
}

// A running upload's text takes precedence over the bloc's.
QString GalleryManagementWidget::statusLine() const
{
    const GalleryUploadRuns& runs = GalleryUploadRuns::instance();
    return runs.isRunning(m_portfolioId) ? runs.progress(m_portfolioId).status : m_containerStatus;
}

// The rows that the view reports index this filtered list, not the whole gallery.
const QList<PortfolioGalleryItem>& GalleryManagementWidget::shownItems() const
{
    return m_view->galleryModel()->items();
}

// Safe to repeat at any time, since everything is set from the current state; each change to the
// filter, gallery or busy state ends here.
void GalleryManagementWidget::redraw()
{
    const QList<PortfolioGalleryItem> shown = filteredGallery(itemsOf(m_gallery), m_filter);
    // Progress signals arrive here as well, so the model is left alone while the list is the same.
    if (shown != m_view->galleryModel()->items())
        m_view->galleryModel()->setItems(shown);
    m_count->setText(QStringLiteral("%1 photos").arg(shown.size()));
    const bool busy = isBusy();
    m_add->setEnabled(!busy);
    m_add->setText(busy ? QStringLiteral("Uploading...") : QStringLiteral("Add Photos"));
    // Starting an active QTimer restarts its interval. Without this check, progress signals closer
    // together than 60 ms would keep the spinner from turning.
    if (busy && !m_spin->isActive()) {
        m_spin->start();
    } else if (!busy && m_spin->isActive()) {
        m_spin->stop();
        m_add->setIcon(core::paintedIcon(core::Glyph::AddPhoto, Qt::white, 18));
    }
    const core::RunProgress progress = GalleryUploadRuns::instance().progress(m_portfolioId);
    m_statusText->setText(statusLine());
    m_fileProgress->setVisible(progress.total > 0);
    // A range of 0 to 0 would switch QProgressBar to its endless busy animation, so the maximum is
    // at least 1.
    m_bar->setRange(0, qMax(1, progress.total));
    m_bar->setValue(progress.current);
    m_progressText->setText(QStringLiteral("%1 of %2 files processed").arg(progress.current).arg(progress.total));
    // Busy wins over empty, and empty refers to the filtered list: a category without images shows
    // the empty panel even if the gallery has others.
    QWidget* page = busy ? m_progress : shown.isEmpty() ? m_empty : static_cast<QWidget*>(m_view);
    for (QWidget* each : {m_progress, m_empty, static_cast<QWidget*>(m_view)})
        each->setVisible(each == page);
}

// Lets the user pick images and passes them to startUpload(). The id is checked first, so nobody
// picks files for a portfolio that cannot take them yet.
QCoro::Task<void> GalleryManagementWidget::addPhoto()
{
    if (m_portfolioId.isEmpty()) {
        refuseUnsaved();
        co_return;
    }
    // Taken before the wait, because the widget may be gone when the picker answers. After
    // co_await, stillCurrent() has to be asked before any member is touched.
    const core::AsyncGuard guard(this);
    QStringList picked;
    try {
        picked = co_await app::FilePickerClient::pickFiles(kImageExtensions);
    } catch (const std::exception& error) {
        if (guard.stillCurrent())
            core::showSnackBar(this, QStringLiteral("Error adding photo: ") + QString::fromUtf8(error.what()),
                               core::SnackBarKind::Failure, kRunFailureNotice);
        co_return;
    }
    // An empty choice ends without a message.
    if (!guard.stillCurrent() || picked.isEmpty())
        co_return;
    startUpload(picked);
}

// Returns whether a run was started. No files or a busy section is refused silently; a missing
// user or an unsaved portfolio shows a notice.
bool GalleryManagementWidget::startUpload(const QStringList& files)
{
    if (files.isEmpty() || isBusy())
        return false;
    const std::optional<QString> userId = signedInUserId(this);
    if (!userId) {
        core::showFailureSnackBar(this, QStringLiteral("User not authenticated"));
        return false;
    }
    if (m_portfolioId.isEmpty()) {
        refuseUnsaved();
        return false;
    }
    // existingCount is taken from the whole gallery, not the filtered view: with 40 images of
    // which the filter shows 7, it is 40.
    const bool started = GalleryUploadRuns::instance().start(GalleryUploadRuns::Start{
        .bloc = &bloc(),
        .portfolioId = m_portfolioId,
        .userId = *userId,
        .existingCount = int64_t(itemsOf(m_gallery).size()),
        .files = files,
        .shownBy = this,
        .host = parentWidget(),
    });
    // Switches to the progress page now instead of waiting for the first progress signal.
    redraw();
    return started;
}

// Images of an unsaved portfolio would land outside any portfolio's folder.
void GalleryManagementWidget::refuseUnsaved()
{
    core::showSnackBar(this, QStringLiteral("Save the portfolio first, then add its photos."), core::SnackBarKind::Validation);
}

// Handles the end of this portfolio's upload run. After Sent, the busy flag stays up until
// reactTo() sees PortfolioUpdated or PortfolioOperationFailed; the other two outcomes only show a
// notice.
void GalleryManagementWidget::runEnded(const QString& portfolioId, const GalleryRunEnd& end)
{
    if (portfolioId != m_portfolioId)
        return;
    switch (end.kind) {
    case GalleryRunEnd::Kind::Sent:
        // Busy until the container answers.
        m_containerBusy = true;
        break;
    case GalleryRunEnd::Kind::NothingStored:
        core::showFailureSnackBar(this, QStringLiteral("No images were successfully uploaded"));
        break;
    case GalleryRunEnd::Kind::Failed:
        core::showSnackBar(this, QStringLiteral("Error adding photo: ") + end.error, core::SnackBarKind::Failure,
                           kRunFailureNotice);
        break;
    }
    redraw();
}

void GalleryManagementWidget::setContainerBusy(bool busy, const QString& status)
{
    m_containerBusy = busy;
    m_containerStatus = status;
    redraw();
}

// The three working states raise the busy flag with their own text, and the success and failure
// states lower it before showing their notice. Any other state leaves the section as it is.
void GalleryManagementWidget::reactTo(const PortfolioManagementState& state)
{
    if (std::holds_alternative<AddingGalleryItems>(state)) {
        setContainerBusy(true, QStringLiteral("Adding gallery items..."));
    } else if (std::holds_alternative<UpdatingGalleryItem>(state)) {
        setContainerBusy(true, QStringLiteral("Updating gallery item..."));
    } else if (std::holds_alternative<DeletingGalleryItem>(state)) {
        setContainerBusy(true, QStringLiteral("Deleting gallery item..."));
    } else if (std::holds_alternative<PortfolioUpdated>(state)) {
        setContainerBusy(false);
        core::showSnackBar(this, QStringLiteral("Gallery updated successfully!"), core::SnackBarKind::Accent);
    } else if (const auto* failed = std::get_if<PortfolioOperationFailed>(&state)) {
        setContainerBusy(false);
        core::showFailureSnackBar(this, failed->message);
    }
}

// Opens the editor for a row of the filtered list; a row outside it gives nullptr. The dialog
// takes its own copy of the image, so a redraw while it is open does not disturb the edit.
GalleryItemEditorDialog* GalleryManagementWidget::editGalleryItem(int shownRow)
{
    if (shownRow < 0 || shownRow >= shownItems().size())
        return nullptr;
    auto* dialog = new GalleryItemEditorDialog(this, shownItems().at(shownRow), categories().mid(1));
    // The position is looked up on saving, not on opening, as the gallery may have changed
    // meanwhile. With images a, b, c, d and a filter showing b and d, row 1 is d and position 3 is
    // sent.
    connect(dialog, &GalleryItemEditorDialog::saved, this, [this](const PortfolioGalleryItem& changed) {
        // The position in the whole gallery, whatever the filter shows.
        const int index = positionOfId(itemsOf(m_gallery), changed.id);
        bloc().add(UpdateGalleryItem{core::ViewContext{this}, m_portfolioId, changed, qMax(0, index)});
    });
    dialog->open();
    return dialog;
}

void GalleryManagementWidget::deleteGalleryItem(int shownRow)
{
    if (shownRow < 0 || shownRow >= shownItems().size())
        return;
    // Copied before the question is shown, because the row may stand for another image by the time
    // the user answers.
    const QString id = shownItems().at(shownRow).id;
    // The callback can outlive this widget, so it holds a QPointer and does nothing once the
    // widget is gone.
    confirmDeletion(this, QStringLiteral("Delete Photo"),
                    QStringLiteral("Are you sure you want to delete this photo? This action cannot be undone."),
                    [guard = QPointer(this), id] {
                        if (!guard)
                            return;
                        const int index = positionOfId(itemsOf(guard->m_gallery), id);
                        guard->bloc().add(DeleteGalleryItem{core::ViewContext{guard.data()}, guard->m_portfolioId,
                                                            qMax(0, index), id});
                    });
}

} // namespace kv::portfolio
