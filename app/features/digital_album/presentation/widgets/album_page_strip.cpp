/*
 * Stacks three widgets in one column, a placeholder, a drag hint and the thumbnail view, and
 * switches them by the number of pages. The constructor builds them once; setAlbum then only
 * changes visibility, height and the view's pages, so it can be called again for each update. It
 * has to run before the strip is first shown, because the constructor hides neither the
 * placeholder nor the hint. Move, remove and open requests from the view pass straight through as
 * the strip's own signals.
 */
#include "features/digital_album/presentation/widgets/album_page_strip.h"

#include "core/theme/app_theme.h"
#include "features/digital_album/presentation/widgets/album_parts.h"
#include "features/digital_album/presentation/widgets/page_strip_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kv::digital_album {

AlbumPageStrip::AlbumPageStrip(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("stripPlaceholder"));
    // A plain QWidget needs this attribute for the style sheet to draw its whole box, border and
    // rounded corners included. The selector names the object because a bare QWidget rule would
    // also match the labels inside and frame each of them.
    m_placeholder->setAttribute(Qt::WA_StyledBackground);
    m_placeholder->setStyleSheet(QStringLiteral("QWidget#stripPlaceholder { background: #252525; border: 1px solid %1;"
                                                " border-radius: 8px; }")
                                     .arg(core::AppColors::border.name()));
    auto* placeholderColumn = new QVBoxLayout(m_placeholder);
    placeholderColumn->setSpacing(2);
    // This stretch and the one after the last label share the spare height equally, which keeps
    // icon and texts vertically centred at either placeholder height.
    placeholderColumn->addStretch();
    placeholderColumn->addWidget(album_parts::icon(core::Glyph::Book, core::AppColors::mutedText, 24, m_placeholder), 0,
                                 Qt::AlignHCenter);
    QLabel* none = album_parts::text(QStringLiteral("No pages yet"), 12, QFont::Medium, core::AppColors::secondaryText,
                                     m_placeholder);
    none->setAlignment(Qt::AlignCenter);
    placeholderColumn->addWidget(none);
    QLabel* add = album_parts::text(QStringLiteral("Add pages to start organizing your album"), 10, QFont::Normal,
                                    core::AppColors::mutedText, m_placeholder);
    add->setAlignment(Qt::AlignCenter);
    add->setWordWrap(true);
    placeholderColumn->addWidget(add);
    placeholderColumn->addStretch();
    column->addWidget(m_placeholder);

    m_hint = new QWidget(this);
    m_hint->setObjectName(QStringLiteral("stripHint"));
    auto* hintRow = new QHBoxLayout(m_hint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(6);
    hintRow->addWidget(album_parts::dragHandle(core::AppColors::mutedText, 12, m_hint));
    hintRow->addWidget(album_parts::text(QStringLiteral("Drag to reorder pages (scroll horizontally)"), 10,
                                         QFont::Normal, core::AppColors::mutedText, m_hint));
    hintRow->addStretch();
    column->addWidget(m_hint);

    m_view = new PageStripView(this);
    column->addWidget(m_view);

    // Signal to signal, with the arguments unchanged: row numbers and drop index mean here what
    // they mean in the view.
    connect(m_view, &PageStripView::moveRequested, this, &AlbumPageStrip::moveRequested);
    connect(m_view, &PageStripView::removeRequested, this, &AlbumPageStrip::removeRequested);
    connect(m_view, &PageStripView::openRequested, this, &AlbumPageStrip::openRequested);
}

// With 0 pages only the placeholder shows, with 1 only the view, with 2 or more the hint above the
// view. The view is given the list even when it is empty, so it does not keep the pages of an
// earlier call.
void AlbumPageStrip::setAlbum(const DigitalAlbumEntity& album, bool narrow)
{
    const auto& pages = album.pageList();
    m_placeholder->setVisible(pages.isEmpty());
    m_placeholder->setFixedHeight(narrow ? 80 : 150);
    m_hint->setVisible(pages.size() > 1);
    m_view->setVisible(!pages.isEmpty());
    m_view->setPages(pages, narrow);
}

// Asks isHidden rather than isVisible: it reflects what setAlbum chose for this widget, while
// isVisible would be false whenever the card or its window is not on screen. showsHint relies on
// the same difference.
bool AlbumPageStrip::showsPlaceholder() const
{
    return !m_placeholder->isHidden();
}

bool AlbumPageStrip::showsHint() const
{
    return !m_hint->isHidden();
}

} // namespace kv::digital_album
