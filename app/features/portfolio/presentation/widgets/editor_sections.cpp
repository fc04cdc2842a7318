/*
 * Describes the editor's sections in one table and turns a section value into its label and icon,
 * its identity string or a factory for its view. The identity is built from the same SectionInputs
 * that the factory's view receives, and it decides whether the editor keeps a view or builds a new
 * one. Basic info is the exception throughout: it has a fixed identity and its factory yields no
 * view.
 */
#include "features/portfolio/presentation/widgets/editor_sections.h"

#include "features/portfolio/presentation/sections/customization_management_widget.h"
#include "features/portfolio/presentation/sections/gallery_management_widget.h"
#include "features/portfolio/presentation/sections/projects_management_widget.h"
#include "features/portfolio/presentation/sections/services_management_widget.h"
#include "features/portfolio/presentation/sections/social_links_management_widget.h"
#include "features/portfolio/presentation/sections/testimonials_management_widget.h"

#include <QStringList>

namespace kv::portfolio {
namespace {

// Two items with the ids "a" and "b" under the prefix "gallery_" give "gallery_2_a_b", and an
// empty list gives "gallery_0_". Adding, removing or reordering items therefore changes the
// identity, while editing an item under the same id does not.
template <class T>
QString listIdentity(const QString& prefix, const SharedList<T>& list)
{
    QStringList ids;
    for (const T& item : itemsOf(list))
        ids << item.id;
    return prefix + QString::number(ids.size()) + QLatin1Char('_') + ids.join(QLatin1Char('_'));
}

} // namespace

const std::array<EditorSectionInfo, 7>& editorSections()
{
    // Built once, on the first call, so the references handed out here and by sectionInfo stay
    // valid. The rows must stand in the order of the EditorSection enumerators, because
    // sectionInfo uses the enumerator's value as the index.
    static const std::array<EditorSectionInfo, 7> sections{{
        {EditorSection::BasicInfo, QStringLiteral("Basic Info"), core::Glyph::Info},
        {EditorSection::Gallery, QStringLiteral("Gallery Management"), core::Glyph::Photos},
        {EditorSection::Projects, QStringLiteral("Projects & Albums"), core::Glyph::Work},
        {EditorSection::Services, QStringLiteral("Services"), core::Glyph::Business},
        {EditorSection::Testimonials, QStringLiteral("Testimonials"), core::Glyph::Star},
        {EditorSection::SocialLinks, QStringLiteral("Social Links"), core::Glyph::Link},
        {EditorSection::Customization, QStringLiteral("Customization"), core::Glyph::Palette},
    }};
    return sections;
}

const EditorSectionInfo& sectionInfo(EditorSection section)
{
    // at() checks the range: a value cast from outside the enumeration throws std::out_of_range
    // instead of reading past the table.
    return editorSections().at(static_cast<size_t>(section));
}

QString sectionIdentity(EditorSection section, const SectionInputs& inputs)
{
    // There is no default label, so compilers can warn when a new enumerator is not handled. Basic
    // info leaves the switch and gets the constant below it.
    switch (section) {
    case EditorSection::BasicInfo:
        break;
    case EditorSection::Gallery:
        return listIdentity(QStringLiteral("gallery_"), inputs.galleries);
    case EditorSection::Projects:
        return listIdentity(QStringLiteral("projects_"), inputs.projects);
    case EditorSection::Services:
        return listIdentity(QStringLiteral("services_"), inputs.services);
    case EditorSection::Testimonials:
        return listIdentity(QStringLiteral("testimonials_"), inputs.testimonials);
    case EditorSection::SocialLinks:
        return listIdentity(QStringLiteral("social_links_"), inputs.socialLinks);
    case EditorSection::Customization:
        // A theme with the id "t1" gives "customization_t1". hasTheme decides, not whether the id
        // is empty, since the default theme carries an empty id as well.
        return QStringLiteral("customization_") + (inputs.hasTheme ? inputs.theme.id : QStringLiteral("default"));
    }
    return QStringLiteral("basic_info");
}

// The empty id marks a theme that has not been given one, and both timestamps take the same `now`.
// The initializers have to follow the order in which PortfolioTheme declares its fields.
PortfolioTheme defaultTheme(const QString& portfolioId, const core::DateTime& now)
{
    return PortfolioTheme{.id = QString(),
                          .portfolioId = portfolioId,
                          .layout = PortfolioLayout::grid,
                          .colorScheme = PortfolioColorScheme::adobeBlue,
                          .customPrimaryColor = std::nullopt,
                          .customSecondaryColor = std::nullopt,
                          .fontFamily = std::nullopt,
                          .fontSize = std::nullopt,
                          .showLogo = true,
                          .showContactInfo = true,
                          .showSocialLinks = true,
                          .createdAt = now,
                          .updatedAt = now};
}

// The lambda captures the section by value, so the factory can be stored and called long after
// this function has returned. Each call builds a new view.
SectionFactory sectionFactory(EditorSection section)
{
    return [section](const SectionInputs& inputs, QWidget* parent) -> PortfolioSectionView* {
        switch (section) {
        case EditorSection::BasicInfo:
            break;
        case EditorSection::Gallery:
            return new GalleryManagementWidget(inputs, parent);
        case EditorSection::Projects:
            return new ProjectsManagementWidget(inputs, parent);
        case EditorSection::Services:
            return new ServicesManagementWidget(inputs, parent);
        case EditorSection::Testimonials:
            return new TestimonialsManagementWidget(inputs, parent);
        case EditorSection::SocialLinks:
            return new SocialLinksManagementWidget(inputs, parent);
        case EditorSection::Customization:
            return new CustomizationManagementWidget(inputs, parent);
        }
        // Reached for basic info, which the editor does not host as a section view; a caller that
        // may pass it has to expect null.
        return nullptr;
    };
}

} // namespace kv::portfolio
