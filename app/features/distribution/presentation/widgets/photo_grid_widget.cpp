/*
 * Stacks two pages, an empty state and a content page with the selection header over the tiles,
 * and picks between them on each setPhotos() call. The photos, selected ids and mode all enter
 * through that method, which updates the header and passes them to the grid's model. Requests
 * travel the other way, from the view's signals to this widget's signals of the same name. The
 * query methods read their answers from the child widgets, so there is no second copy to keep in
 * step.
 */
#include "features/distribution/presentation/widgets/photo_grid_widget.h"

#include "core/theme/app_theme.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/painted_icons.h"
#include "features/distribution/presentation/widgets/photo_grid_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kv::distribution {
namespace {

QLabel* iconLabel(core::Glyph glyph, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(core::paintedIcon(glyph, color, size).pixmap(size, size));
    return label;
}

} // namespace

// buildSelectionHeader() assigns m_selectionCount while m_header is being initialised. That
// pointer is declared after m_header, so giving it a default initialiser in the class would
// overwrite it.
PhotoGridWidget::PhotoGridWidget(core::Sleep sleep, QWidget* parent)
    : QWidget(parent)
    , m_pages(new QStackedLayout(this))
    , m_empty(buildEmptyState())
    , m_header(buildSelectionHeader())
    , m_view(new PhotoGridView(std::move(sleep), this))
{
    setObjectName(QStringLiteral("photoGridWidget"));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header and the grid were created directly under this widget; they move into the content
    // page so that they show and hide with it.
    m_header->setParent(content);
    column->addWidget(m_header);
    m_view->setParent(content);
    column->addWidget(m_view, 1);
    // The order sets the page numbers setPhotos() uses: 0 is the empty state, 1 the content.
    m_pages->addWidget(m_empty);
    m_pages->addWidget(content);
    // The header keeps its room while hidden, so starting a selection never moves a tile.
    QSizePolicy keepRoom = m_header->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_header->setSizePolicy(keepRoom);
    m_header->hide();

    connect(m_view, &PhotoGridView::openRequested, this, &PhotoGridWidget::openRequested);
    connect(m_view, &PhotoGridView::deleteRequested, this, &PhotoGridWidget::deleteRequested);
    connect(m_view, &PhotoGridView::toggleRequested, this, &PhotoGridWidget::toggleRequested);
}

QWidget* PhotoGridWidget::buildEmptyState()
{
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("photoGridEmpty"));
    auto* column = new QVBoxLayout(empty);
    // This stretch and the one at the end share the spare height, which centres the block
    // vertically.
    column->addStretch();
    column->addWidget(iconLabel(core::Glyph::Photos, core::AppColors::mutedText, 48, empty), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(core::styledLabel(QStringLiteral("No Photos Yet"), 16, QFont::DemiBold,
                                        core::AppColors::secondaryText, empty),
                      0, Qt::AlignHCenter);
    column->addWidget(core::styledLabel(QStringLiteral("Upload photos to get started"), 12, QFont::Normal,
                                        core::AppColors::mutedText, empty),
                      0, Qt::AlignHCenter);
    column->addStretch();
    return empty;
}

QWidget* PhotoGridWidget::buildSelectionHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("photoSelectionHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 4);
    row->setSpacing(8);
    row->addWidget(iconLabel(core::Glyph::Check, core::AppColors::accent, 16, header));
    // Blank until the first setPhotos() call fills it in.
    m_selectionCount = core::styledLabel(QString(), 13, QFont::DemiBold, core::AppColors::accent, header);
    m_selectionCount->setObjectName(QStringLiteral("photoSelectionCount"));
    row->addWidget(m_selectionCount);
    row->addStretch();
    row->addWidget(core::styledLabel(QStringLiteral("Tap photos to select/deselect"), 11, QFont::Normal,
                                     core::AppColors::mutedText, header));
    return header;
}

void PhotoGridWidget::setPhotos(const DistributionPhotos& photos, const QStringList& selected, bool selectionMode)
{
    // A null list counts as empty.
    const bool empty = !photos || photos->isEmpty();
    m_pages->setCurrentIndex(empty ? 0 : 1);
    m_header->setVisible(!empty && selectionMode);
    // Counts the ids handed in, without matching them against the photos, and is updated even
    // while the header is hidden.
    m_selectionCount->setText(QString::number(selected.size()) + QStringLiteral(" photos selected"));
    // Passed on even when empty or null, so the hidden grid does not keep the rows of an earlier
    // list.
    m_view->photoModel()->setPhotos(photos, selected, selectionMode);
}

bool PhotoGridWidget::showsEmptyState() const
{
    return m_pages->currentWidget() == m_empty;
}

bool PhotoGridWidget::showsSelectionHeader() const
{
    // isVisibleTo() tells whether the header would show if this widget were shown, so the answer
    // does not depend on the window being on screen.
    return !showsEmptyState() && m_header->isVisibleTo(this);
}

QString PhotoGridWidget::selectionText() const
{
    return m_selectionCount->text();
}

} // namespace kv::distribution
