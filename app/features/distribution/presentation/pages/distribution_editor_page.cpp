/*
 * Shows one distribution in one of three stacked views (loading, error or loaded) and turns user
 * actions into events for the shared container. Clicks and edits go through send; the answer comes
 * back as a state, which render draws into the views and react uses for the text fields and snack
 * bars. Typed text waits in a pending value for each field until its pause ends, and until then
 * states do not overwrite it. The last loaded distribution and selection are kept, because the
 * buttons and the destructor read them. Link copying and photo downloads run here, outside the
 * container.
 */
#include "features/distribution/presentation/pages/distribution_editor_page.h"

#include "core/bloc/bloc_provider.h"
#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/platform/file_picker_client.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_functions.h"
#include "core/utils/date_time.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/snack_bar.h"
#include "features/distribution/presentation/widgets/distribution_card_parts.h"
#include "features/distribution/presentation/widgets/photo_download.h"
#include "features/distribution/presentation/widgets/photo_grid_widget.h"
#include "features/distribution/presentation/widgets/photo_preview_widget.h"
#include "features/distribution/presentation/widgets/photo_upload_widget.h"
#include "kavisto/deployment_settings.h"

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <chrono>

namespace kv::distribution {
namespace {

using namespace distribution_event;
using Loaded = distribution_state::DistributionLoaded;
using Failed = distribution_state::DistributionError;
using namespace std::chrono_literals;

// Both cards of the upper band take this height, so they stay level and the gallery below gets the
// space that is left.
constexpr int kBandHeight = 160;

const QColor kDraftGrey(0xB3, 0xB3, 0xB3);

QString legacyShareDomain()
{
    // The length is passed along with the data, so the conversion does not depend on a terminating
    // zero.
    return QString::fromUtf8(deployment::legacyShareDomain.data(), qsizetype(deployment::legacyShareDomain.size()));
}

// A single-line field that shows the start of its text while the user is not in it, as a
// label would, instead of the end where typing left the cursor.
class StartShowingField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // The base class runs first because it may change the cursor or the selection; the move to
        // the end has to come after that to last.
        QLineEdit::focusInEvent(event);
        // A click places the cursor and Tab selects the text; focus given otherwise goes on typing
        // at the end.
        if (event->reason() == Qt::OtherFocusReason)
            end(false);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        // home(false) moves the cursor without selecting, which scrolls a long text back to its
        // first characters.
        QLineEdit::focusOutEvent(event);
        // A context menu or another window does not take the user out of the field.
        if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
            home(false);
    }
};

void showFromStart(QLineEdit* field, const QString& text)
{
    // setText leaves the cursor at the end, so a text wider than the field would show its tail;
    // moving the cursor home shows the beginning.
    field->setText(text);
    field->home(false);
}

// A caption above a single-line field with a leading icon and a hint.
QLineEdit* captionedField(const QString& caption, const QString& hint, core::Glyph glyph, const QString& name,
                          QWidget* parent, QVBoxLayout* column)
{
    // The caller passes a new column and puts it into its own layout afterwards. The label and the
    // field belong to the parent widget, not to the column.
    column->setSpacing(4);
    column->addWidget(core::styledLabel(caption, 11, QFont::Medium, core::AppColors::secondaryText, parent));
    auto* field = new StartShowingField(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->addAction(core::paintedIcon(glyph, core::AppColors::mutedText, 16), QLineEdit::LeadingPosition);
    field->setFixedHeight(32);
    column->addWidget(field);
    return field;
}

} // namespace

DistributionEditorPage::DistributionEditorPage(QString projectId, QWidget* parent, core::Sleep sleep)
    : QWidget(parent)
    , m_projectId(std::move(projectId))
    , m_sleep(std::move(sleep))
{
    setObjectName(QStringLiteral("distributionEditorPage"));
    // The provider above the page makes the container at this first read.
    m_bloc = core::BlocProvider::sharedOf<DistributionBloc>(this);
    // All three views are built before the container is watched, because render and react write to
    // their widgets without checking for null.
    m_views = new QStackedLayout(this);
    m_loading = core::loadingView(QStringLiteral("distributionLoadingBar"), this);
    m_error = buildErrorView();
    m_loaded = buildLoadedView();
    m_views->addWidget(m_loading);
    m_views->addWidget(m_error);
    m_views->addWidget(m_loaded);

    core::blocBuilder(*m_bloc, this, [this](const DistributionState& state) { render(state); });
    core::blocListener(*m_bloc, this, [this](const DistributionState& state) { react(state); });
    // Sent last, so that both callbacks are in place for the states that the load brings.
    send(LoadDistribution{m_projectId});
}

// The fields can still be read here, since QWidget deletes its children only after this body has
// run. Without a loaded distribution there is nothing to apply the edit to, so nothing is stored.
DistributionEditorPage::~DistributionEditorPage()
{
    // The tab's container closes with the view, so a waiting edit goes straight to the
    // repository, which the registry's container shares.
    if (!hasPendingEdit() || !m_shown)
        return;
    // A field with no waiting edit contributes the text it shows. If only the name is pending, the
    // stored entity gets the pending name and the description as it stands in its field.
    const QString name = m_pendingName.value_or(m_name->text());
    const QString description = m_pendingDescription.value_or(m_description->text());
    storeEdit(m_bloc->repository(),
              m_shown->copyWith({.name = name, .description = description, .updatedAt = core::DateTime::now()}));
}

// Static, with its arguments taken by value, because the page is being destroyed when this starts.
// The coroutine holds its own share of the repository and its own entity, and touches no member
// after the await.
QCoro::Task<void> DistributionEditorPage::storeEdit(std::shared_ptr<DistributionRepository> repository,
                                                    DistributionEntity changed)
{
    // With the page going away there is no place for a snack bar, so a failure is only logged.
    const core::Result<DistributionEntity> stored = co_await repository->updateDistribution(std::move(changed));
    if (stored.isFailure())
        qCWarning(lcDistribution).noquote() << "The last edit of the distribution was not stored: " + stored.failure()->message();
}

QWidget* DistributionEditorPage::buildErrorView()
{
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("distributionErrorView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(48, 0, 48, 24);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(card_parts::iconLabel(core::Glyph::Error, core::AppColors::error, 56, view), 0, Qt::AlignHCenter);
    m_errorMessage = core::styledLabel(QString(), 14, QFont::Normal, core::AppColors::primaryText, view);
    m_errorMessage->setObjectName(QStringLiteral("distributionErrorMessage"));
    m_errorMessage->setWordWrap(true);
    m_errorMessage->setAlignment(Qt::AlignCenter);
    m_errorMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_errorMessage);
    m_retry = card_parts::filledButton(core::Glyph::Refresh, QStringLiteral("Retry"), core::AppColors::accent, view);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(2);
    // Retry sends the same event as the constructor, so a failed load starts over for the same
    // project.
    connect(m_retry, &QPushButton::clicked, this, [this] { send(LoadDistribution{m_projectId}); });
    return view;
}

QWidget* DistributionEditorPage::buildLoadedView()
{
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto* band = new QHBoxLayout();
    band->setSpacing(16);
    band->addWidget(buildInfoCard(view), 1);
    band->addWidget(buildUploadCard(view), 1);
    column->addLayout(band);
    // Only the gallery has a stretch factor in this column, so extra window height goes to the
    // photos while the band and the share row keep their height.
    column->addWidget(buildGalleryCard(view), 1);
    column->addWidget(buildShareRow(view));
    return view;
}

QWidget* DistributionEditorPage::buildInfoCard(QWidget* parent)
{
    // Creates the card with empty or draft-looking parts; renderLoaded fills in the badge, the
    // button and the status line for each loaded state, so the texts set here are only starting
    // values.
    QFrame* card = card_parts::card(QStringLiteral("distributionInfoCard"), parent);
    card->setFixedHeight(kBandHeight);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 8, 14, 8);
    column->setSpacing(8);

    QHBoxLayout* header = card_parts::header(core::Glyph::Share, QStringLiteral("Distribution Portal"), card);
    m_statusBadge = card_parts::badge(kDraftGrey, card);
    m_statusBadge->setObjectName(QStringLiteral("distributionStatusBadge"));
    header->addWidget(m_statusBadge, 0, Qt::AlignVCenter);
    header->addStretch();
    m_publish = card_parts::filledButton(core::Glyph::Globe, QStringLiteral("Publish"), core::AppColors::accent, card);
    m_publish->setObjectName(QStringLiteral("publishButton"));
    header->addWidget(m_publish);
    column->addLayout(header);

    auto* fields = new QHBoxLayout();
    fields->setSpacing(12);
    auto* nameColumn = new QVBoxLayout();
    m_name = captionedField(QStringLiteral("Distribution Name"), QStringLiteral("Enter a name for your distribution"),
                            core::Glyph::Edit, QStringLiteral("distributionNameField"), card, nameColumn);
    auto* descriptionColumn = new QVBoxLayout();
    m_description = captionedField(QStringLiteral("Description"), QStringLiteral("Optional description"),
                                   core::Glyph::Notes, QStringLiteral("distributionDescriptionField"), card,
                                   descriptionColumn);
    fields->addLayout(nameColumn, 1);
    fields->addLayout(descriptionColumn, 1);
    column->addLayout(fields);

    auto* status = new QHBoxLayout();
    status->setSpacing(6);
    m_statusIcon = new QLabel(card);
    m_statusText = core::styledLabel(QString(), 12, QFont::Medium, core::AppColors::warning, card);
    m_statusText->setObjectName(QStringLiteral("distributionStatusLine"));
    status->addWidget(m_statusIcon);
    status->addWidget(m_statusText);
    status->addStretch();
    column->addLayout(status);
    column->addStretch();

    // One button serves both directions. The choice is made at click time from the last rendered
    // distribution, so it matches the label the user sees, and the label changes only when a new
    // state arrives.
    connect(m_publish, &QPushButton::clicked, this, [this] {
        if (m_shown && m_shown->isPublished)
            send(UnpublishDistribution{});
        else
            send(PublishDistribution{});
    });
    // textEdited fires for user input but not for setText, so texts that react writes into the
    // fields do not count as edits and are not sent back to the container.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { edited(Field::Name, text); });
    connect(m_description, &QLineEdit::textEdited, this,
            [this](const QString& text) { edited(Field::Description, text); });
    return card;
}

QWidget* DistributionEditorPage::buildUploadCard(QWidget* parent)
{
    QFrame* card = card_parts::card(QStringLiteral("distributionUploadCard"), parent);
    // The selection bar takes room from the upload area, not from the gallery below the band.
    card->setFixedHeight(kBandHeight);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 6, 14, 6);
    column->setSpacing(4);
    QHBoxLayout* header = card_parts::header(core::Glyph::Upload, QStringLiteral("Photo Upload"), card);
    m_uploadCount = card_parts::badge(core::AppColors::accent, card);
    m_uploadCount->setObjectName(QStringLiteral("uploadCountBadge"));
    header->addWidget(m_uploadCount, 0, Qt::AlignVCenter);
    header->addStretch();
    column->addLayout(header);
    // The page passes no handle with its uploads; it follows them through isUploading and
    // uploadProgress in the loaded states.
    m_upload = new PhotoUploadWidget([this](const QStringList& files) { send(UploadPhotos{files, nullptr}); }, card);
    column->addWidget(m_upload, 1);

    m_selectionBar = new QWidget(card);
    m_selectionBar->setObjectName(QStringLiteral("uploadSelectionBar"));
    auto* bar = new QHBoxLayout(m_selectionBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(card_parts::iconLabel(core::Glyph::Check, core::AppColors::accent, 16, m_selectionBar));
    m_selectedCount = core::styledLabel(QString(), 12, QFont::DemiBold, core::AppColors::primaryText, m_selectionBar);
    m_selectedCount->setObjectName(QStringLiteral("selectedCount"));
    bar->addWidget(m_selectedCount);
    bar->addStretch();
    m_deleteSelected =
        card_parts::filledButton(core::Glyph::Delete, QStringLiteral("Delete"), core::AppColors::error, m_selectionBar);
    m_deleteSelected->setObjectName(QStringLiteral("deleteSelectedButton"));
    bar->addWidget(m_deleteSelected);
    // Hidden until a loaded state carries a selection; renderLoaded switches it from then on.
    m_selectionBar->hide();
    column->addWidget(m_selectionBar);
    // m_selected is read when the button is clicked, so the event carries the selection of the
    // latest loaded state and not the one from when the card was built.
    connect(m_deleteSelected, &QPushButton::clicked, this, [this] { send(DeleteSelectedPhotos{m_selected}); });
    return card;
}

QWidget* DistributionEditorPage::buildGalleryCard(QWidget* parent)
{
    QFrame* card = card_parts::card(QStringLiteral("distributionGalleryCard"), parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(2, 10, 2, 2);
    column->setSpacing(4);
    QHBoxLayout* header = card_parts::header(core::Glyph::Photos, QStringLiteral("Photo Gallery"), card);
    // The card keeps only 2 px at the sides so the grid can use nearly its full width. The header
    // adds 12 px of its own, and 2 + 12 = 14 lines it up with the headers of the other cards.
    header->setContentsMargins(12, 0, 12, 0);
    m_galleryCount = card_parts::badge(core::AppColors::accent, card);
    m_galleryCount->setObjectName(QStringLiteral("galleryCountBadge"));
    header->addWidget(m_galleryCount, 0, Qt::AlignVCenter);
    header->addStretch();
    column->addLayout(header);
    m_grid = new PhotoGridWidget(m_sleep, card);
    column->addWidget(m_grid, 1);
    // The grid only reports what the user asked for. Deletion and selection go to the container as
    // events and show up with the next loaded state, while the preview opens directly from the
    // page.
    connect(m_grid, &PhotoGridWidget::openRequested, this, &DistributionEditorPage::openPreview);
    connect(m_grid, &PhotoGridWidget::deleteRequested, this, [this](const QString& id) { send(DeletePhoto{id}); });
    connect(m_grid, &PhotoGridWidget::toggleRequested, this,
            [this](const QString& id) { send(TogglePhotoSelection{id}); });
    return card;
}

QWidget* DistributionEditorPage::buildShareRow(QWidget* parent)
{
    QFrame* row = card_parts::card(QStringLiteral("distributionShareRow"), parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 8, 14, 8);
    line->setSpacing(8);
    line->addWidget(card_parts::iconLabel(core::Glyph::Link, core::AppColors::accent, 18, row));
    line->addWidget(core::styledLabel(QStringLiteral("Share Link:"), 12, QFont::DemiBold, core::AppColors::primaryText, row));
    m_shareUrl = core::styledLabel(QString(), 12, QFont::Normal, core::AppColors::accent, row);
    m_shareUrl->setObjectName(QStringLiteral("shareUrl"));
    m_shareUrl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With the Ignored policy the length of the link does not count towards the row's width, so a
    // long address cannot force the page wider. It is cut off at the space available, and the
    // tooltip set in renderLoaded holds the full text.
    m_shareUrl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(m_shareUrl, 1);
    m_updateUrl = card_parts::filledButton(core::Glyph::Refresh, QStringLiteral("Update URL"), core::AppColors::warning, row);
    m_updateUrl->setObjectName(QStringLiteral("updateUrlButton"));
    line->addWidget(m_updateUrl);
    m_copy = card_parts::filledButton(core::Glyph::Copy, QStringLiteral("Copy"), core::AppColors::accent, row);
    m_copy->setObjectName(QStringLiteral("copyUrlButton"));
    line->addWidget(m_copy);
    m_shareRow = row;
    row->hide();
    connect(m_updateUrl, &QPushButton::clicked, this, [this] { send(UpdateDistributionUrl{}); });
    connect(m_copy, &QPushButton::clicked, this, &DistributionEditorPage::copyLink);
    return row;
}

bool DistributionEditorPage::showsLoading() const
{
    return m_views->currentWidget() == m_loading;
}

bool DistributionEditorPage::showsError() const
{
    return m_views->currentWidget() == m_error;
}

bool DistributionEditorPage::showsLoaded() const
{
    return m_views->currentWidget() == m_loaded;
}

// A state that is neither loaded nor failed counts as loading. Outside the loaded view the upload
// area is reset, so no progress from an earlier upload remains when that view returns. m_shown is
// left alone here, which lets the destructor store a pending edit even after an error state.
void DistributionEditorPage::render(const DistributionState& state)
{
    if (const auto* loaded = core::as<Loaded>(state)) {
        m_views->setCurrentWidget(m_loaded);
        renderLoaded(*loaded);
    } else if (const auto* failed = core::as<Failed>(state)) {
        m_errorMessage->setText(failed->message);
        m_views->setCurrentWidget(m_error);
        m_upload->showProgress(false, 0.0);
    } else {
        m_views->setCurrentWidget(m_loading);
        m_upload->showProgress(false, 0.0);
    }
}

void DistributionEditorPage::renderLoaded(const Loaded& loaded)
{
    // Rewrites every part that depends on the state instead of comparing with the previous one, so
    // the order in which loaded states arrive does not matter. The name and description fields are
    // left to react, which must respect what the user is typing.
    const DistributionEntity& distribution = loaded.distribution;
    m_shown = distribution;
    m_selected = loaded.selectedPhotos;
    const bool published = distribution.isPublished;
    card_parts::setBadge(m_statusBadge, published ? QStringLiteral("Live") : QStringLiteral("Draft"),
                         published ? core::AppColors::success : kDraftGrey);
    card_parts::setFilledButton(m_publish, published ? core::Glyph::Lock : core::Glyph::Globe,
                                published ? QStringLiteral("Unpublish") : QStringLiteral("Publish"),
                                published ? core::AppColors::error : core::AppColors::accent);
    const QColor statusColor = published ? core::AppColors::success : core::AppColors::warning;
    m_statusIcon->setPixmap(
        core::paintedIcon(published ? core::Glyph::Globe : core::Glyph::Lock, statusColor, 14).pixmap(14, 14));
    m_statusText->setText(published ? QStringLiteral("Live and accessible") : QStringLiteral("Draft mode"));
    m_statusText->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(statusColor.name()));

    // The photo list is reached through a pointer that is not checked, so a loaded state has to
    // carry a list, even if it is empty. At 0 photos both badges are hidden; at 3 they read "3"
    // and "3 photos".
    const qsizetype photoCount = distribution.photos->size();
    m_uploadCount->setVisible(photoCount > 0);
    m_uploadCount->setText(QString::number(photoCount));
    m_galleryCount->setVisible(photoCount > 0);
    m_galleryCount->setText(QString::number(photoCount) + QStringLiteral(" photos"));

    m_upload->showProgress(loaded.isUploading, loaded.uploadProgress);
    // The bar and the grid's last argument follow the same test, so they switch together: with two
    // photos selected the bar reads "2 selected", and once the selection is empty it disappears.
    m_selectionBar->setVisible(!loaded.selectedPhotos.isEmpty());
    m_selectedCount->setText(QString::number(loaded.selectedPhotos.size()) + QStringLiteral(" selected"));
    m_grid->setPhotos(distribution.photos, loaded.selectedPhotos, !loaded.selectedPhotos.isEmpty());

    // The row needs a published distribution and a link that is present and not empty. Otherwise
    // the label keeps its old text, but the row with its Copy button is hidden. The presence test
    // must come before the link is dereferenced.
    const bool sharing = published && distribution.shareUrl && !distribution.shareUrl->isEmpty();
    m_shareRow->setVisible(sharing);
    if (sharing) {
        m_shareUrl->setText(*distribution.shareUrl);
        m_shareUrl->setToolTip(*distribution.shareUrl);
        // Updating is offered only for a link that still contains the legacy domain; for other
        // links the button stays hidden.
        m_updateUrl->setVisible(distribution.shareUrl->contains(legacyShareDomain()));
    }
}

void DistributionEditorPage::react(const DistributionState& state)
{
    if (const auto* loaded = core::as<Loaded>(state)) {
        // A field being typed in, or waiting to be stored, keeps what the user typed.
        const QString name = loaded->distribution.name;
        // Focus and the pending value cover different moments: focus protects a field the user is
        // in, the pending value one that was left before its pause ended. The comparison avoids a
        // needless setText, which would reset the cursor and the undo history.
        if (!m_name->hasFocus() && !m_pendingName && m_name->text() != name)
            showFromStart(m_name, name);
        // A missing description is treated as empty text, so the field is cleared when it still
        // shows an older one.
        const QString description = loaded->distribution.description.value_or(QString());
        if (!m_description->hasFocus() && !m_pendingDescription && m_description->text() != description)
            showFromStart(m_description, description);
        // A notice comes with a loaded state, so the problem is told while the distribution stays
        // on screen, unlike an error state, which replaces the view.
        if (loaded->notice)
            core::showFailureSnackBar(this, *loaded->notice);
    } else if (const auto* failed = core::as<Failed>(state)) {
        core::showFailureSnackBar(this, failed->message);
    }
}

// The single way from the page to the container. Nothing is returned; the outcome arrives later
// through render and react.
void DistributionEditorPage::send(DistributionEvent event)
{
    m_bloc->add(std::move(event));
}

// Each keystroke replaces the waiting text of its field and starts a new pause. The returned task
// is dropped on purpose: a QCoro task starts at once and runs on without its owner.
void DistributionEditorPage::edited(Field field, const QString& text)
{
    (field == Field::Name ? m_pendingName : m_pendingDescription) = text;
    sendAfterPause(field);
}

QCoro::Task<void> DistributionEditorPage::sendAfterPause(Field field)
{
    // Advancing the counter makes earlier pauses of the same field stale. After keystrokes at 0 ms
    // and 1000 ms, the first pause ends at 1500 ms and sends nothing, and the second sends at 2500
    // ms. Each field has its own counter, so typing a description does not cancel a waiting name.
    const core::AsyncGuard edit(this, (field == Field::Name ? m_nameEdits : m_descriptionEdits).advanced());
    co_await core::sleepOn(m_sleep, kEditPause);
    // The guard must be asked before any member is used, because the page may have been destroyed
    // during the pause.
    if (edit.stillCurrent())
        sendEdit(field);
}

// The event always carries both texts, the other one read from its field even if it is still
// waiting. With a name typed at 0 ms and a description at 1000 ms, both go out at 1500 ms and
// again at 2500 ms, when the description's own pause ends. Clearing the pending value marks the
// edit as handed over, so the destructor does not store it a second time.
void DistributionEditorPage::sendEdit(Field field)
{
    if (field == Field::Name) {
        const QString name = m_pendingName.value_or(m_name->text());
        m_pendingName.reset();
        send(UpdateDistributionInfo{name, m_description->text()});
    } else {
        const QString description = m_pendingDescription.value_or(m_description->text());
        m_pendingDescription.reset();
        send(UpdateDistributionInfo{m_name->text(), description});
    }
}

void DistributionEditorPage::copyLink()
{
    // Copies the text of the label, so the clipboard gets exactly the link on screen.
    const QString url = m_shareUrl->text();
    try {
        // A false result is turned into an exception so that it takes the same path as an error
        // thrown by the call, and the user gets one kind of message for both.
        if (!core::AppFunctions::copyToClipboard(url))
            throw std::runtime_error("the clipboard is not available");
        core::showSuccessSnackBar(this, QStringLiteral("URL copied to clipboard"), 2s);
    } catch (...) {
        core::showSnackBar(this, QStringLiteral("Failed to copy URL: ") + core::errorText(std::current_exception()),
                           core::SnackBarKind::Failure, 3s);
    }
}

void DistributionEditorPage::openPreview(const DistributionPhoto& photo)
{
    // The click handler holds guarded pointers and its own copy of the photo, since the reference
    // passed in need not outlive this call. With the page as context object, the connection ends
    // when the page is destroyed.
    auto* preview = PhotoPreviewWidget::showOver(this, photo, nullptr);
    QPointer<QWidget> previewGuard(preview);
    QPointer<DistributionEditorPage> self(this);
    QObject::connect(preview->downloadButton(), &QPushButton::clicked, this,
                     [self, previewGuard, photo] { download(self, previewGuard, photo); });
}

// Static, with guarded pointers, because the page and the preview can both disappear while the
// folder dialog or the download is running. The photo is held by value for the same reason.
QCoro::Task<void> DistributionEditorPage::download(QPointer<DistributionEditorPage> self, QPointer<QWidget> preview,
                                                   DistributionPhoto photo)
{
    try {
        // No value means that no folder was chosen; the download then ends without a message.
        const std::optional<QString> folder = co_await app::FilePickerClient::pickDirectory();
        if (!folder)
            co_return;
        co_await photo_download::downloadPhoto(photo.url, *folder, photo.name);
        // The message goes to the preview if it is still open, otherwise to the page. If both are
        // gone the finished download is kept and nothing is shown.
        if (QWidget* anchor = preview ? preview.data() : static_cast<QWidget*>(self.data()))
            core::showSuccessSnackBar(anchor, QStringLiteral("Download: ") + photo.name);
    } catch (...) {
        // Errors from the folder dialog and from the download both end here. The click handler
        // drops the task, so nobody else would report them.
        if (QWidget* anchor = preview ? preview.data() : static_cast<QWidget*>(self.data()))
            core::showFailureSnackBar(anchor, QStringLiteral("Download failed: ") + core::errorText(std::current_exception()));
    }
}

} // namespace kv::distribution
