/*
 * Stacks a header, a folder browser and a row of actions, and ties them to the container. Going
 * back or opening a folder only adds an event; the browser changes when the resulting state comes
 * in through render. The direction of the action row is worked out again from the narrow flag and
 * the panel's own width whenever either is set or changes.
 */
#include "features/photo_selection/presentation/widgets/customer_picked_files_section.h"

#include "core/bloc/bloc_provider.h"
#include "core/theme/app_theme.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/photo_selection/presentation/widgets/export_setup_dialog.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/folder_browser.h"
#include "features/photo_selection/presentation/widgets/handover/picked_handover.h"
#include "features/photo_selection/presentation/widgets/panel_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::photo_selection {
namespace {

PhotoSelectionBloc& blocOf(const QWidget* widget)
{
    // Looked up at each use, so the panel holds no reference of its own to the container.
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

    m_browser = new FolderBrowser(FileTileDelegate::Kind::Picked, core::AppColors::success, buildEmptyView(), this);
    m_browser->setObjectName(QStringLiteral("pickedBody"));
    m_browser->setFolderBarHiddenWhenEmpty(true);
    // The selector names this one frame. A bare QFrame rule would also put the border and
    // background on the frames and labels inside it.
    m_browser->setStyleSheet(
        QStringLiteral("QFrame#pickedBody { border: 1px solid %1; border-radius: 10px; background: %2; }")
            .arg(core::AppColors::border.name(), core::AppColors::pageBackground.name()));
    m_browser->grid()->setObjectName(QStringLiteral("pickedGrid"));
    column->addWidget(m_browser, 1);

    // Side by side on wider windows, the first twice as wide as each other; stacked on narrow ones.
    m_footer = new QWidget(this);
    // A plain QBoxLayout, because placeActions turns the same layout between row and column
    // without moving the buttons to another one.
    m_actions = new QBoxLayout(QBoxLayout::LeftToRight, m_footer);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(8);
    column->addWidget(m_footer);
    m_export = panel_parts::smallButton(QStringLiteral("Export Selected Files"), core::Glyph::Download,
                                        QStringLiteral("success"), m_footer);
    m_export->setObjectName(QStringLiteral("exportPickedButton"));
    m_export->setMinimumHeight(34);
    m_actions->addWidget(m_export, 2);
    connect(m_export, &QPushButton::clicked, this, [this] { ExportSetupDialog::showOver(this); });
    // Runs after the export button is in the row, so that whatever it appends stands behind that
    // button.
    handover::PickedHandOver::install(this, m_actions);

    connect(m_browser->folderBar(), &panel_parts::FolderBar::backRequested, this,
            [this] { blocOf(this).add(BackToParentCpFolder{}); });
    connect(m_browser, &FolderBrowser::folderOpened, this,
            [this](const QString& folderId) { blocOf(this).add(OpenCpFolder{folderId}); });

    // Comes last because render uses m_browser, which has to exist before the first state arrives.
    core::blocLatestBuilder(blocOf(this), this, [this](const PhotoSelectionState& state) { render(state); });
}

QWidget* CustomerPickedFilesSection::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pickedHeader"));
    m_header = header;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(panel_parts::iconLabel(core::Glyph::CheckCircle, core::AppColors::success, 18, header));
    row->addWidget(
        panel_parts::text(QStringLiteral("CUSTOMER PICKED"), 13, QFont::Bold, core::AppColors::primaryText, header));
    row->addStretch();
    row->addWidget(panel_parts::badge(QStringLiteral("Remote"), core::AppColors::success, header));
    return header;
}

QWidget* CustomerPickedFilesSection::buildEmptyView()
{
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("pickedEmptyView"));
    auto* layout = new QVBoxLayout(view);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(panel_parts::iconLabel(core::Glyph::People, core::AppColors::success, 48, view), 0, Qt::AlignHCenter);
    layout->addWidget(panel_parts::text(QStringLiteral("No customer selections yet"), 15, QFont::DemiBold,
                                        core::AppColors::primaryText, view),
                      0, Qt::AlignHCenter);
    QLabel* line = panel_parts::text(QStringLiteral("Customer selected files will appear here once they make their choices"),
                                     12, QFont::Normal, core::AppColors::secondaryText, view);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    layout->addStretch();
    return view;
}

void CustomerPickedFilesSection::render(const PhotoSelectionState& state)
{
    // A state of any other kind holds no folder tree, so the spinner replaces the grid until data
    // comes.
    if (const auto* data = std::get_if<PhotoSelectionData>(&state))
        m_browser->showFolder(data->cpData, {});
    else
        m_browser->showSpinner();
}

void CustomerPickedFilesSection::setNarrow(bool narrow)
{
    // Kept in a member because later resizes decide again, and a wide enough panel must still stay
    // stacked while the window counts as narrow.
    m_narrow = narrow;
    placeActions();
}

void CustomerPickedFilesSection::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeActions();
}

void CustomerPickedFilesSection::placeActions()
{
    // Either reason is enough to stack. A panel exactly as wide as the actions need keeps them
    // side by side.
    const bool stack = m_narrow || width() < actionsWidthSideBySide();
    m_actions->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Adds up the least widths of the actions that show and the gaps between them. With three buttons
// of 160, 120 and 120 and a spacing of 8 this is 400 + 2 * 8 = 416, so a panel 415 wide stacks
// them and one 416 wide does not.
int CustomerPickedFilesSection::actionsWidthSideBySide() const
{
    int total = 0;
    int shown = 0;
    for (int i = 0; i < m_actions->count(); ++i) {
        const QWidget* widget = m_actions->itemAt(i)->widget();
        // isHidden tells whether the button itself was hidden. isVisible would also be false while
        // the panel is not on screen yet, and the sum would then leave out buttons that are about
        // to show. Layout items without a widget, such as spacers, are passed over.
        if (!widget || widget->isHidden())
            continue;
        total += widget->minimumSizeHint().width();
        ++shown;
    }
    // With no button showing, the count of gaps would be -1 and take a spacing off the sum; it is
    // held at 0.
    return total + std::max(0, shown - 1) * m_actions->spacing();
}

bool CustomerPickedFilesSection::actionsStacked() const
{
    // Read from the layout itself, so it reports the direction last applied by placeActions.
    return m_actions->direction() == QBoxLayout::TopToBottom;
}

QWidget* CustomerPickedFilesSection::body() const
{
    return m_browser;
}

FileTileGrid* CustomerPickedFilesSection::grid() const
{
    return m_browser->grid();
}

panel_parts::FolderBar* CustomerPickedFilesSection::folderBar() const
{
    return m_browser->folderBar();
}

bool CustomerPickedFilesSection::showsSpinner() const
{
    return m_browser->showsSpinner();
}

bool CustomerPickedFilesSection::showsEmptyView() const
{
    return m_browser->showsEmptyView();
}

} // namespace kv::photo_selection
