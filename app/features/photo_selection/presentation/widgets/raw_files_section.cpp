/*
 * Builds the raw files panel once and from then on redraws it from the bloc's states. Clicks,
 * drops and tile selections become events added to the bloc or calls to the import actions; no
 * handler changes the widgets itself, and the outcome comes back through render. Handlers read the
 * selection and the trees from the bloc's state at the moment of the click instead of keeping
 * copies in the panel. The index behind the sync buttons lives as long as the panel, so its cached
 * work carries over from one render to the next.
 */
#include "features/photo_selection/presentation/widgets/raw_files_section.h"

#include "core/bloc/bloc_provider.h"
#include "core/platform/drop_zone_tracker.h"
#include "core/theme/app_theme.h"
#include "features/photo_selection/domain/services/app_functions.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"
#include "features/photo_selection/presentation/import/import_actions.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/flow_layout.h"
#include "features/photo_selection/presentation/widgets/folder_browser.h"
#include "features/photo_selection/presentation/widgets/panel_parts.h"
#include "features/photo_selection/presentation/widgets/sync_overview.h"
#include "features/photo_selection/presentation/widgets/sync_progress_overlay.h"
#include "features/photo_selection/presentation/widgets/unsync_confirmation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::photo_selection {
namespace {

// Finds the bloc through the provider that serves this widget. The constructor already depends on
// it, so the panel has to be created with a parent from which the provider can be reached.
PhotoSelectionBloc& blocOf(const QWidget* widget)
{
    return core::BlocProvider::of<PhotoSelectionBloc>(widget);
}

} // namespace

// The build methods fill the member pointers that the later steps use, so their order matters: the
// drop tracker takes m_browser, and render touches the delete button, the browser, the overlay and
// the sync bar.
RawFilesSection::RawFilesSection(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("rawFilesSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildHeader());

    // The stretch hands the browser all spare height; header and sync bar keep to what their
    // contents need.
    column->addWidget(buildBrowser(), 1);
    m_syncBar = buildSyncBar();
    column->addWidget(m_syncBar);

    // The tracker watches the browser, not the whole panel. Hovering goes through the bloc as a
    // state change and returns to render as the highlight, while dropped paths go straight to the
    // import actions.
    m_dropZone = std::make_unique<app::DropZoneTracker>(
        m_browser, app::DropZoneTracker::Callbacks{
                    [this](bool inside) { blocOf(this).add(SetIsDropZoneEntered{inside}); },
                    [this](const QStringList& paths) { import_actions::importDroppedItems(this, paths); },
                });

    // Comes last because render dereferences the widgets built above without checking them for
    // null.
    core::blocLatestBuilder(blocOf(this), this, [this](const PhotoSelectionState& state) { render(state); });
}

// Defaulted here because the header merely declares DropZoneTracker, and the unique_ptr needs the
// full type to delete it. As a member, the tracker goes before the base class deletes the child
// widgets, so the browser it was given outlives it.
RawFilesSection::~RawFilesSection() = default;

QWidget* RawFilesSection::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("rawHeader"));
    m_header = header;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(panel_parts::iconLabel(core::Glyph::Folder, core::AppColors::accent, 18, header));
    row->addWidget(panel_parts::text(QStringLiteral("RAW FILES"), 13, QFont::Bold, core::AppColors::primaryText, header));
    row->addSpacing(6);
    // The buttons wrap onto another line when the panel is short of room.
    auto* buttons = new QWidget(header);
    auto* flow = new FlowLayout(buttons, FlowLayout::Justify::Start, 8, 6);
    auto* addFiles = panel_parts::smallButton(QStringLiteral("Add Files"), core::Glyph::Upload, QStringLiteral("normal"), buttons);
    auto* addFolder =
        panel_parts::smallButton(QStringLiteral("Add Folder"), core::Glyph::NewFolder, QStringLiteral("normal"), buttons);
    m_delete = panel_parts::smallButton(QStringLiteral("Delete"), core::Glyph::Delete, QStringLiteral("danger"), buttons);
    m_delete->setObjectName(QStringLiteral("deleteRawButton"));
    flow->addWidget(addFiles);
    flow->addWidget(addFolder);
    flow->addWidget(m_delete);
    // The stretch gives the buttons the width between title and badge, and the flow layout wraps
    // within that width.
    row->addWidget(buttons, 1);
    row->addWidget(panel_parts::badge(QStringLiteral("Local"), core::AppColors::secondaryText, header));

    connect(addFiles, &QPushButton::clicked, this, [this] { import_actions::importFiles(this); });
    connect(addFolder, &QPushButton::clicked, this, [this] { import_actions::importFolders(this); });
    // The ids are read at the click, so the event carries the selection of that moment. In a state
    // without data nothing is sent.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (const auto* data = std::get_if<PhotoSelectionData>(&blocOf(this).state()))
            blocOf(this).add(RemoveFilesFromRaw{data->selectedFileIds});
    });
    return header;
}

// Creates the browser before the overlay, since the overlay is a child of the browser's grid area
// and covers exactly that.
QWidget* RawFilesSection::buildBrowser()
{
    m_browser = new FolderBrowser(FileTileDelegate::Kind::Raw, core::AppColors::accent, buildEmptyView(), this);
    m_browser->setObjectName(QStringLiteral("rawDropZone"));
    m_browser->grid()->setObjectName(QStringLiteral("rawGrid"));
    // Over the grid area only: the folder bar stays in sight.
    m_overlay = new SyncProgressOverlay(m_browser->gridArea());

    connect(m_browser->folderBar(), &panel_parts::FolderBar::backRequested, this,
            [this] { blocOf(this).add(BackToParentRawFolder{}); });
    connect(m_browser, &FolderBrowser::folderOpened, this,
            [this](const QString& folderId) { blocOf(this).add(OpenRawFolder{folderId}); });
    // Shift and plain clicks send different events, each with a list of one id. How the selection
    // changes is up to the bloc; the tile shows it once the next state has been rendered.
    connect(m_browser->grid(), &FileTileGrid::tileClicked, this, [this](const LocalObjectEntity& node, bool shift) {
        if (shift)
            blocOf(this).add(AddToSelectedRawFiles{{node.id()}});
        else
            blocOf(this).add(SelectRawFiles{{node.id()}});
    });
    return m_browser;
}

// The page handed to the browser for a folder with nothing to show. Its two buttons start the same
// import actions as the header's, so both ways in behave alike.
QWidget* RawFilesSection::buildEmptyView()
{
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("rawEmptyView"));
    auto* importFiles =
        panel_parts::smallButton(QStringLiteral("Import Files"), core::Glyph::Upload, QStringLiteral("primary"), view);
    auto* importFolders =
        panel_parts::smallButton(QStringLiteral("Import Folders"), core::Glyph::NewFolder, QStringLiteral("primary"), view);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(importFiles);
    buttons->addWidget(importFolders);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(view);
    layout->setSpacing(8);
    // This stretch and the one at the end centre the block vertically, just as the pair in the
    // button row centres the buttons.
    layout->addStretch();
    layout->addWidget(panel_parts::iconLabel(core::Glyph::Cloud, core::AppColors::mutedText, 48, view), 0, Qt::AlignHCenter);
    layout->addWidget(panel_parts::text(QStringLiteral("No files yet"), 15, QFont::DemiBold, core::AppColors::primaryText, view),
                      0, Qt::AlignHCenter);
    layout->addWidget(panel_parts::text(QStringLiteral("Import files or folders to get started"), 12, QFont::Normal,
                                        core::AppColors::secondaryText, view),
                      0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->addWidget(panel_parts::text(QStringLiteral("Or drag and drop files here"), 11, QFont::Normal,
                                        core::AppColors::mutedText, view),
                      0, Qt::AlignHCenter);
    layout->addStretch();
    connect(importFiles, &QPushButton::clicked, this, [this] { import_actions::importFiles(this); });
    connect(importFolders, &QPushButton::clicked, this, [this] { import_actions::importFolders(this); });
    return view;
}

// Syncing starts at once on a click, whereas both un-sync buttons go through confirmUnsync with
// the number of client picks at stake.
QWidget* RawFilesSection::buildSyncBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("rawSyncBar"));
    // The selector names the frame by its object name, so the border does not spread to the
    // buttons inside; a renamed bar would lose it.
    bar->setStyleSheet(QStringLiteral("QFrame#rawSyncBar { border: 1px solid %1; border-radius: 8px; }")
                           .arg(core::AppColors::border.name()));
    m_syncAll = panel_parts::smallButton(QStringLiteral("Sync All"), std::nullopt, QStringLiteral("primary"), bar);
    m_syncSelected = panel_parts::smallButton(QStringLiteral("Sync Selected"), std::nullopt, QStringLiteral("normal"), bar);
    m_unSyncSelected = panel_parts::smallButton(QStringLiteral("UnSync Selected"), std::nullopt, QStringLiteral("normal"), bar);
    m_unSyncAll = panel_parts::smallButton(QStringLiteral("UnSync All"), std::nullopt, QStringLiteral("normal"), bar);
    auto* row = new FlowLayout(bar, FlowLayout::Justify::Start, 8, 6);
    row->setContentsMargins(8, 8, 8, 8);
    for (QPushButton* button : {m_syncAll, m_syncSelected, m_unSyncSelected, m_unSyncAll})
        row->addWidget(button);

    // Looks the selection up when called, not when the bar is built, and gives an empty list in a
    // state without data.
    const auto selection = [this] {
        const auto* data = std::get_if<PhotoSelectionData>(&blocOf(this).state());
        return data ? data->selectedFileIds : QStringList();
    };
    connect(m_syncAll, &QPushButton::clicked, this, [this] { blocOf(this).add(SyncAllFiles{}); });
    connect(m_syncSelected, &QPushButton::clicked, this,
            [this, selection] { blocOf(this).add(SyncSelectedFiles{selection()}); });
    connect(m_unSyncSelected, &QPushButton::clicked, this, [this, selection] {
        // Taken once, before the question is asked: the files counted for it and the ids sent
        // after it come from this one list, even if the selection changes while the question is
        // open.
        const QStringList ids = selection();
        // Turns the selected ids into the uploaded files they stand for, so that the picks are
        // counted over files of the remote tree and not over raw ids.
        const RemoteObjectList files = remote_tree::selectedUploadedFiles(remote_tree::lookupOf(remoteTree()), ids);
        confirmUnsync(this, m_unSyncSelected->text(), pickedAmong(files),
            [panel = QPointer<RawFilesSection>(this), ids] {
                if (panel)
                    blocOf(panel).add(UnSyncSelectedFiles{ids});
            });
    });
    // Counts the picks over the whole uploaded tree. The event carries no ids, so unlike the
    // selected case the list of files is not frozen while the question is open.
    connect(m_unSyncAll, &QPushButton::clicked, this, [this] {
        confirmUnsync(this, m_unSyncAll->text(), pickedAmong(remote_tree::uploadedFiles(remoteTree())),
            [panel = QPointer<RawFilesSection>(this)] {
                if (panel)
                    blocOf(panel).add(UnSyncAllFiles{});
            });
    });
    return bar;
}

RemoteObjectList RawFilesSection::remoteTree() const
{
    const auto* data = std::get_if<PhotoSelectionData>(&blocOf(this).state());
    return data ? data->project.remoteFiles() : RemoteObjectList();
}

// Builds the tree of picked files from the raw and the uploaded tree together, then counts which
// of the given files are in it. The whole tree is built on each call, so this belongs in the click
// handlers and not in render.
int RawFilesSection::pickedAmong(const RemoteObjectList& files) const
{
    const auto* data = std::get_if<PhotoSelectionData>(&blocOf(this).state());
    if (!data)
        return 0;
    const PhotoSelectionProjectModel& project = data->project;
    return AppFunctions::pickedFileCount(
        AppFunctions::buildSelectedLocalTree(project.rawFiles(), project.remoteFiles()), files);
}

// Runs for each state the bloc hands over, so it has to stay cheap and must give the same picture
// whatever was shown before.
void RawFilesSection::render(const PhotoSelectionState& state)
{
    const auto* data = std::get_if<PhotoSelectionData>(&state);
    m_delete->setVisible(data != nullptr);
    m_syncBar->setVisible(data != nullptr);
    // Without data there is no folder or selection to read; the spinner takes the browser's place,
    // and an overlay left from an earlier state has to go.
    if (!data) {
        m_browser->showSpinner();
        m_overlay->hide();
        return;
    }
    m_delete->setEnabled(!data->selectedFileIds.isEmpty());
    // A new style sheet re-styles the whole grid: only when the highlight changes.
    if (m_dropHighlight != data->isDropZoneEntered) {
        m_dropHighlight = data->isDropZoneEntered;
        m_browser->setStyleSheet(
            data->isDropZoneEntered
                ? QStringLiteral("QFrame#rawDropZone { border: 2px solid %1; border-radius: 10px;"
                                 " background: rgba(26,188,156,0.05); }")
                      .arg(core::AppColors::accent.name())
                : QStringLiteral("QFrame#rawDropZone { border: 1px solid %1; border-radius: 10px; background: %2; }")
                      .arg(core::AppColors::border.name(), core::AppColors::pageBackground.name()));
    }
    m_browser->showFolder(data->rawData, data->selectedFileIds);

    // Cheap to ask on every state, because the index redoes its tree walks only for trees that
    // changed. While an operation loads or reports progress it returns all four flags off, which
    // disables the whole row.
    const SyncOverview overview = m_syncIndex.of(*data);
    m_syncAll->setEnabled(overview.canSyncAll);
    m_syncSelected->setEnabled(overview.canSyncSelected);
    m_unSyncSelected->setEnabled(overview.canUnSyncSelected);
    m_unSyncAll->setEnabled(overview.canUnSyncAll);

    // The overlay follows isLoading alone; the progress fields decide what it shows, not whether
    // it shows.
    if (data->isLoading)
        m_overlay->showProgress(*data);
    else
        m_overlay->hide();
}

QWidget* RawFilesSection::body() const
{
    return m_browser;
}

FileTileGrid* RawFilesSection::grid() const
{
    return m_browser->grid();
}

panel_parts::FolderBar* RawFilesSection::folderBar() const
{
    return m_browser->folderBar();
}

bool RawFilesSection::showsSpinner() const
{
    return m_browser->showsSpinner();
}

bool RawFilesSection::showsEmptyView() const
{
    return m_browser->showsEmptyView();
}

bool RawFilesSection::showsOverlay() const
{
    // Tests the overlay's own hidden flag and not its visibility on screen, so the answer also
    // holds while the window has not been shown.
    return !m_overlay->isHidden();
}

} // namespace kv::photo_selection
