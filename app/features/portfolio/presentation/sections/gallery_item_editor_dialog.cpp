/*
 * Shows one gallery image in a form and hands back an edited copy. The constructor fills the
 * fields from the item it was given; a confirm emits saved with the result of changedItem(), then
 * closes the window. The stored item stays as it came, so changedItem() can be called at any time
 * and starts from the original.
 */
#include "features/portfolio/presentation/sections/gallery_item_editor_dialog.h"

#include "core/theme/app_theme.h"
#include "features/portfolio/presentation/sections/network_picture.h"
#include "features/portfolio/presentation/sections/section_parts.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::portfolio {

GalleryItemEditorDialog::GalleryItemEditorDialog(QWidget* anchor, PortfolioGalleryItem item, const QStringList& categories)
    : SectionFormDialog(anchor, QStringLiteral("Edit Photo"), QStringLiteral("Save"))
    , m_item(std::move(item))
    , m_category(new QComboBox)
{
    setObjectName(QStringLiteral("galleryItemEditorDialog"));
    QToolButton* close = iconButton(core::paintedIcon(core::Glyph::Close, core::AppColors::secondaryText), QString(), panel());
    close->setObjectName(QStringLiteral("closeButton"));
    // The close icon stands at the title's end.
    auto* titleRow = new QHBoxLayout();
    // takeAt() takes the entry out of the layout but leaves its widget alive, so the title can
    // move to the new row before the bare entry is deleted. The title must be the panel's first
    // entry.
    QLayoutItem* title = panelLayout()->takeAt(0);
    titleRow->addWidget(title->widget(), 1);
    delete title;
    titleRow->addWidget(close);
    panelLayout()->insertLayout(0, titleRow);
    connect(close, &QToolButton::clicked, this, &QWidget::close);

    auto* preview = new NetworkPicture;
    preview->setObjectName(QStringLiteral("photoPreview"));
    preview->setFixedSize(160, 160);
    preview->setPlaceholder(core::Glyph::BrokenImage);
    preview->setUrl(m_item.imageUrl);
    auto* previewRow = new QWidget;
    auto* row = new QHBoxLayout(previewRow);
    row->setContentsMargins(0, 0, 0, 0);
    preview->setParent(previewRow);
    row->addWidget(preview, 0, Qt::AlignHCenter);
    addWidget(previewRow);
    m_title = addField(QStringLiteral("titleField"), QStringLiteral("Title"), QString());
    m_description = addField(QStringLiteral("descriptionField"), QStringLiteral("Description"), QString(), 2);
    m_category->setObjectName(QStringLiteral("categoryField"));
    m_category->addItems(categories);
    addLabelled(QStringLiteral("Category"), m_category);
    m_title->setText(m_item.title.value_or(QString()));
    m_description->setText(m_item.description.value_or(QString()));
    const QString category = m_item.category.value_or(QStringLiteral("Other"));
    // No category counts as Other, index 4 in Portraits, Landscapes, Events, Products, Other. A
    // name outside the list gives -1, raised to 0.
    m_category->setCurrentIndex(qMax(0, categories.indexOf(category)));
    connect(this, &SectionFormDialog::confirmRequested, this, [this] {
        Q_EMIT saved(changedItem());
        // Qualified because the local button named close hides the member function.
        QWidget::close();
    });
}

// Works on a copy, so the id and image address survive. The category is written unconditionally,
// even when the image had none before.
PortfolioGalleryItem GalleryItemEditorDialog::changedItem() const
{
    PortfolioGalleryItem changed = m_item;
    if (const auto title = trimmedOrNone(m_title->text()))
        changed.title = title;
    if (const auto description = trimmedOrNone(m_description->text()))
        changed.description = description;
    changed.category = m_category->currentText();
    return changed;
}

} // namespace kv::portfolio
