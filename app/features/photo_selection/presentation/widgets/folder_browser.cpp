/*
 * Switches between a waiting page and a folder's content using two nested page stacks. The outer
 * stack picks the spinner or the content, and the inner one, below the folder bar, picks the empty
 * view or the tile grid. showFolder sets both stacks from the folder it is given; opening a
 * subfolder is only signalled, so the owner must answer with another showFolder call.
 */
#include "features/photo_selection/presentation/widgets/folder_browser.h"

#include "features/photo_selection/presentation/widgets/file_preview_dialog.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/panel_parts.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace kv::photo_selection {
namespace {

// These are positions in the stacks, so they must match the order of the addWidget calls in the
// constructor.
constexpr int kSpinnerPage = 0;
constexpr int kContentPage = 1;
constexpr int kEmptyPage = 0;
constexpr int kGridPage = 1;

} // namespace

FolderBrowser::FolderBrowser(FileTileDelegate::Kind kind, const QColor& accent, QWidget* emptyView, QWidget* parent)
    : QFrame(parent), m_accent(accent)
{
    m_bodyPages = new QStackedLayout(this);
    // The first page added to a QStackedLayout becomes current, so the browser starts on the
    // spinner.
    m_bodyPages->addWidget(panel_parts::spinner(this));

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_folderBar = new panel_parts::FolderBar(accent, content);
    column->addWidget(m_folderBar);
    m_area = new QWidget(content);
    m_contentPages = new QStackedLayout(m_area);
    m_contentPages->addWidget(emptyView);
    m_grid = new FileTileGrid(kind, m_area);
    m_contentPages->addWidget(m_grid);
    column->addWidget(m_area, 1);
    m_bodyPages->addWidget(content);

    connect(m_grid, &FileTileGrid::tileDoubleClicked, this, &FolderBrowser::openTile);
}

void FolderBrowser::showSpinner()
{
    m_bodyPages->setCurrentIndex(kSpinnerPage);
}

void FolderBrowser::showFolder(const std::optional<LocalObjectEntity>& folder, const QStringList& selectedIds)
{
    m_bodyPages->setCurrentIndex(kContentPage);
    m_folderBar->showFolder(folder);
    // No folder, or one without a child list, counts as an empty folder and leads to the empty
    // view.
    const LocalObjectList children = folder && folder->children() ? *folder->children() : LocalObjectList();
    m_contentPages->setCurrentIndex(children.isEmpty() ? kEmptyPage : kGridPage);
    m_folderBar->setVisible(!(children.isEmpty() && m_barHiddenWhenEmpty));
    // Runs for an empty list too, so the hidden grid does not keep the previous folder's tiles.
    m_grid->setNodes(children, selectedIds);
}

void FolderBrowser::openTile(const LocalObjectEntity& node)
{
    if (node.type() == LocalObjectModel::kFolderType)
        Q_EMIT folderOpened(node.id());
    else
        FilePreviewDialog::showOver(this, node, m_accent);
}

bool FolderBrowser::showsSpinner() const
{
    return m_bodyPages->currentIndex() == kSpinnerPage;
}

bool FolderBrowser::showsEmptyView() const
{
    // The inner stack keeps its page while the spinner covers it, so both stacks have to be
    // checked.
    return m_bodyPages->currentIndex() == kContentPage && m_contentPages->currentIndex() == kEmptyPage;
}

} // namespace kv::photo_selection
