/*
 * Lets the user pick one album from a list that follows the state of the dialog's own container.
 * open builds the widget inside an overlay and subscribes render to the state; render switches a
 * stack between the loading, failure, empty and list views, and showAlbums refills the list. A
 * click on an enabled row emits albumChosen and does nothing else: the receiver starts the
 * hand-over and uses setBusy to hold off further taps.
 */
#include "features/photo_selection/presentation/widgets/handover/album_handover_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_overlay.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/painted_icons.h"
#include "features/digital_album/domain/services/album_validation_service.h"
#include "features/digital_album/presentation/bloc/hand_over_albums.h"
#include "features/photo_selection/presentation/widgets/handover/album_list_delegate.h"
#include "features/photo_selection/presentation/widgets/handover/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kv::photo_selection::handover {
namespace {

namespace album = digital_album;

// Why the album takes no pages now (its status), or "".
QString refusalOf(const album::DigitalAlbumEntity& entry)
{
    // "page.jpg" and 0 are fixed arguments that only serve to run the check. Messages for fields
    // other than status are passed over, so a complaint about the page itself does not disable the
    // album.
    for (const auto& [field, message] :
         album::AlbumValidationService::validatePageAddition(entry, QStringLiteral("page.jpg"), 0)) {
        if (field == QLatin1String("status"))
            return message;
    }
    return {};
}

// Returns the label it was given, so the call can wrap a label on its way into a layout.
QLabel* centred(QLabel* label)
{
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds all four views once; later states only switch between them. QStackedWidget makes the
// first widget added the current one, so the loading view shows until render picks another.
// buildFailureView and buildListView also set the members that render and showAlbums write to, so
// they must run before open subscribes to the albums.
AlbumHandOverDialog::AlbumHandOverDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("albumHandOverDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildHeader());
    m_body = new QStackedWidget(this);
    m_loading = buildLoadingView();
    m_failure = buildFailureView();
    m_empty = buildEmptyView();
    m_body->addWidget(m_loading);
    m_body->addWidget(m_failure);
    m_body->addWidget(m_empty);
    m_body->addWidget(buildListView());
    m_body->setMinimumHeight(180);
    column->addWidget(m_body, 1);
}

AlbumHandOverDialog* AlbumHandOverDialog::open(QWidget* anchor, const QString& projectId)
{
    auto* overlay = new core::DialogOverlay(anchor, true);
    overlay->panel()->setMinimumWidth(480);
    auto* dialog = new AlbumHandOverDialog(overlay->panel());
    // Without this pointer closeDialog does nothing, and the close button is already connected to
    // it.
    dialog->m_overlay = overlay;
    overlay->panelLayout()->addWidget(dialog);
    // The container lives and dies with the dialog.
    album::provideHandOverAlbums(dialog, projectId, [dialog](const album::DigitalAlbumState& state) { dialog->render(state); });
    overlay->open();
    return dialog;
}

std::shared_ptr<album::DigitalAlbumBloc> AlbumHandOverDialog::bloc() const
{
    return album::handOverAlbumsOf(this);
}

core::DialogOverlay* AlbumHandOverDialog::overlay() const
{
    return m_overlay;
}

// Closes the overlay, which holds this widget in its panel. The QPointer turns null when the
// overlay is destroyed, so a call after that does nothing.
void AlbumHandOverDialog::closeDialog()
{
    if (m_overlay)
        m_overlay->close();
}

QWidget* AlbumHandOverDialog::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* mark = new QLabel(header);
    mark->setPixmap(core::paintedIcon(core::Glyph::Photos, core::AppColors::accent, 28).pixmap(28, 28));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(core::styledLabel(QStringLiteral("Add to Digital Album"), 18, QFont::DemiBold,
                                        core::AppColors::primaryText, header));
    titles->addWidget(core::styledLabel(QStringLiteral("Select an album to add your photos"), 12, QFont::Normal,
                                        core::AppColors::secondaryText, header));
    row->addLayout(titles, 1);
    auto* close = new QPushButton(core::paintedIcon(core::Glyph::Close, core::AppColors::secondaryText), QString(), header);
    close->setObjectName(QStringLiteral("albumDialogClose"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &AlbumHandOverDialog::closeDialog);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* AlbumHandOverDialog::buildLoadingView()
{
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(new ProgressRing(24, 2, core::AppColors::accent, view), 0, Qt::AlignHCenter);
    column->addWidget(centred(core::styledLabel(QStringLiteral("Loading albums..."), 13, QFont::Normal,
                                                core::AppColors::secondaryText, view)));
    column->addStretch();
    return view;
}

QWidget* AlbumHandOverDialog::buildFailureView()
{
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setSpacing(8);
    column->addStretch();
    auto* mark = new QLabel(view);
    mark->setPixmap(core::paintedIcon(core::Glyph::Error, core::AppColors::error, 40).pixmap(40, 40));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addWidget(centred(core::styledLabel(QStringLiteral("Failed to load albums"), 15, QFont::DemiBold,
                                                core::AppColors::primaryText, view)));
    m_failureMessage = centred(core::styledLabel(QString(), 12, QFont::Normal, core::AppColors::secondaryText, view));
    m_failureMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_failureMessage);
    column->addStretch();
    return view;
}

QWidget* AlbumHandOverDialog::buildEmptyView()
{
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setSpacing(8);
    column->addStretch();
    auto* mark = new QLabel(view);
    mark->setPixmap(core::paintedIcon(core::Glyph::Book, core::AppColors::mutedText, 40).pixmap(40, 40));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addWidget(centred(core::styledLabel(QStringLiteral("No digital albums found"), 15, QFont::DemiBold,
                                                core::AppColors::primaryText, view)));
    column->addWidget(centred(core::styledLabel(QStringLiteral("Create a digital album first to add photos"), 12,
                                                QFont::Normal, core::AppColors::secondaryText, view)));
    column->addStretch();
    return view;
}

// A Qt view owns neither its model nor its delegate, so each gets a parent here: the model this
// dialog, the delegate the list. Selection is off, yet clicked is still emitted, and that is how
// an album is chosen.
QWidget* AlbumHandOverDialog::buildListView()
{
    m_model = new QStandardItemModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("albumHandOverList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new AlbumListDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The row number indexes m_albums directly, so the model and m_albums must hold the same
        // albums in the same order, as showAlbums fills them.
        if (m_busy || !index.isValid() || index.row() >= m_albums.size())
            return;
        if (!(index.flags() & Qt::ItemIsEnabled))
            return;
        // Passes a reference into m_albums, which the next showAlbums overwrites; a receiver that
        // needs the album later has to copy it.
        Q_EMIT albumChosen(m_albums.at(index.row()));
    });
    return m_list;
}

// The branch for each state type is chosen at compile time. The last one takes every remaining
// type, so a new state must have an albums member or get a branch of its own to compile.
void AlbumHandOverDialog::render(const album::DigitalAlbumState& state)
{
    std::visit(
        [this]<class S>(const S& s) {
            if constexpr (std::is_same_v<S, album::album_state::Initial> || std::is_same_v<S, album::album_state::Loading>) {
                m_body->setCurrentWidget(m_loading);
            } else if constexpr (std::is_same_v<S, album::album_state::Failed>) {
                m_failureMessage->setText(s.message);
                m_body->setCurrentWidget(m_failure);
            } else {
                showAlbums(s.albums);
            }
        },
        state);
}

// Replaces all rows together with m_albums, so that row n of the model stands for m_albums[n],
// which the click handler relies on. Three albums give the list a minimum height of 3 * 64 + 4 =
// 196, eight give 5 * 64 + 4 = 324.
void AlbumHandOverDialog::showAlbums(const album::AlbumEntities& albums)
{
    m_albums = albums;
    m_model->clear();
    for (const album::DigitalAlbumEntity& entry : albums) {
        auto* item = new QStandardItem(entry.name);
        item->setData(int(entry.status), album_role::status);
        item->setData(int(entry.pageList().size()), album_role::pageCount);
        item->setData(entry.id, album_role::albumId);
        const QString refusal = refusalOf(entry);
        // setFlags replaces the item's default flags, so an enabled row is neither selectable nor
        // editable. A refused row gets no flags at all, which makes the click handler skip it and
        // the delegate draw it dimmed.
        item->setFlags(refusal.isEmpty() ? Qt::ItemIsEnabled : Qt::NoItemFlags);
        item->setToolTip(refusal);
        m_model->appendRow(item);
    }
    // Tall enough for five rows before it scrolls.
    m_list->setMinimumHeight(std::min<int>(int(albums.size()), 5) * AlbumListDelegate::kRowHeight + 4);
    m_body->setCurrentWidget(albums.isEmpty() ? m_empty : m_list);
}

// Compares the stack's current widget by address; what is none of the first three pages can only
// be the list.
QString AlbumHandOverDialog::shownView() const
{
    const QWidget* shown = m_body->currentWidget();
    if (shown == m_loading)
        return QStringLiteral("loading");
    if (shown == m_failure)
        return QStringLiteral("failed");
    if (shown == m_empty)
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

// Reads the label, which keeps its last text after the state moves on, so the message is current
// only while shownView gives "failed".
QString AlbumHandOverDialog::failureMessage() const
{
    return m_failureMessage->text();
}

QStringList AlbumHandOverDialog::albumNames() const
{
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row)
        names << m_model->item(row)->text();
    return names;
}

// The row must lie within the model's row count, since item returns null outside it. The same
// holds for isRowEnabled.
QString AlbumHandOverDialog::rowToolTip(int row) const
{
    return m_model->item(row)->toolTip();
}

bool AlbumHandOverDialog::isRowEnabled(int row) const
{
    return m_model->item(row)->flags().testFlag(Qt::ItemIsEnabled);
}

} // namespace kv::photo_selection::handover
