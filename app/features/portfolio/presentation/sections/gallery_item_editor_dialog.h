// "Edit Photo": the title, description and category of one gallery image. An empty title or
// description keeps the image's previous one.
#pragma once

#include "features/portfolio/domain/entities/portfolio_gallery_item.h"
#include "features/portfolio/presentation/sections/section_form_dialog.h"

class QComboBox;

namespace kv::portfolio {

class GalleryItemEditorDialog : public SectionFormDialog {
    Q_OBJECT
public:
    GalleryItemEditorDialog(QWidget* anchor, PortfolioGalleryItem item, const QStringList& categories);

    FormTextField* titleField() const { return m_title; }
    FormTextField* descriptionField() const { return m_description; }
    QComboBox* categoryField() const { return m_category; }
    // The image as "Save" would hand it on.
    PortfolioGalleryItem changedItem() const;

Q_SIGNALS:
    void saved(const kv::portfolio::PortfolioGalleryItem& item);

private:
    PortfolioGalleryItem m_item;
    FormTextField* m_title;
    FormTextField* m_description;
    QComboBox* m_category;
};

} // namespace kv::portfolio
