#include "features/photo_selection/presentation/widgets/customer_picked_files_section.h"

#include "core/bloc/bloc_provider.h"
#include "core/theme/app_theme.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/photo_selection/presentation/widgets/file_preview_dialog.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/panel_parts.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kv::photo_selection {
namespace {

constexpr int kSpinnerPage = 0;
constexpr int kContentPage = 1;
constexpr int kEmptyPage = 0;
constexpr int kGridPage = 1;

PhotoSelectionBloc& blocOf(const QWidget* widget)
{
    return core::BlocProvider::of<PhotoSelectionBloc>(widget);
}

} // namespace

CustomerPickedFilesSection::CustomerPickedFilesSection(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("customerPickedSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildHeader());
    m_actions = new QHBoxLayout();
    m_actions->setSpacing(8);
    column->addLayout(m_actions);

    auto* body = new QFrame(this);
    body->setObjectName(QStringLiteral("pickedBody"));
    body->setStyleSheet(QStringLiteral("QFrame#pickedBody { border: 1px solid %1; border-radius: 10px; background: %2; }")
                            .arg(core::AppColors::border.name(), core::AppColors::pageBackground.name()));
    m_bodyPages = new QStackedLayout(body);
    m_bodyPages->addWidget(panel_parts::spinner(body));
    m_bodyPages->addWidget(buildContent());
    column->addWidget(body, 1);

    core::blocBuilder(blocOf(this), this, [this](const PhotoSelectionState& state) { render(state); });
}

QWidget* CustomerPickedFilesSection::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(panel_parts::iconLabel(core::Glyph::Folder, core::AppColors::success, 18, header));
    row->addWidget(
        panel_parts::text(QStringLiteral("CUSTOMER PICKED"), 13, QFont::Bold, core::AppColors::primaryText, header));
    row->addStretch();
    row->addWidget(panel_parts::badge(QStringLiteral("Remote"), core::AppColors::success, header));
    // About as tall as the raw panel's header with its buttons, so both bodies start level.
    header->setMinimumHeight(30);
    return header;
}

QWidget* CustomerPickedFilesSection::buildContent()
{
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_folderBar = new panel_parts::FolderBar(core::AppColors::success, content);
    column->addWidget(m_folderBar);
    auto* area = new QWidget(content);
    m_contentPages = new QStackedLayout(area);
    m_contentPages->addWidget(buildEmptyView(area));
    m_grid = new FileTileGrid(FileTileDelegate::Kind::Picked, area);
    m_grid->setObjectName(QStringLiteral("pickedGrid"));
    m_contentPages->addWidget(m_grid);
    column->addWidget(area, 1);

    connect(m_folderBar, &panel_parts::FolderBar::backRequested, this,
            [this] { blocOf(this).add(BackToParentCpFolder{}); });
    connect(m_grid, &FileTileGrid::tileDoubleClicked, this, &CustomerPickedFilesSection::openTile);
    return content;
}

QWidget* CustomerPickedFilesSection::buildEmptyView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("pickedEmptyView"));
    auto* layout = new QVBoxLayout(view);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(panel_parts::iconLabel(core::Glyph::Image, core::AppColors::mutedText, 48, view), 0, Qt::AlignHCenter);
    layout->addWidget(panel_parts::text(QStringLiteral("No customer selections yet"), 14, QFont::Medium,
                                        core::AppColors::secondaryText, view),
                      0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

void CustomerPickedFilesSection::render(const PhotoSelectionState& state)
{
    const auto* data = std::get_if<PhotoSelectionData>(&state);
    if (!data) {
        m_bodyPages->setCurrentIndex(kSpinnerPage);
        return;
    }
    m_bodyPages->setCurrentIndex(kContentPage);
    m_folderBar->showFolder(data->cpData);
    const LocalObjectList children =
        data->cpData && data->cpData->children() ? *data->cpData->children() : LocalObjectList();
    m_contentPages->setCurrentIndex(children.isEmpty() ? kEmptyPage : kGridPage);
    m_grid->setNodes(children, {});
}

void CustomerPickedFilesSection::openTile(const LocalObjectEntity& node)
{
    if (node.type() == LocalObjectModel::kFolderType)
        blocOf(this).add(OpenCpFolder{node.id()});
    else
        FilePreviewDialog::showOver(this, node, core::AppColors::success);
}

bool CustomerPickedFilesSection::showsSpinner() const
{
    return m_bodyPages->currentIndex() == kSpinnerPage;
}

bool CustomerPickedFilesSection::showsEmptyView() const
{
    return m_bodyPages->currentIndex() == kContentPage && m_contentPages->currentIndex() == kEmptyPage;
}

} // namespace kv::photo_selection
