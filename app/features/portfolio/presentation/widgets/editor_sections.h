// The seven sections of the portfolio editor, and what the editor hands the six it hosts.
//
// A hosted section is a PortfolioSectionView built by its factory from SectionInputs. The editor
// keeps a section while its identity stays the same (handing it the new inputs through
// setInputs) and builds it afresh when the identity changes.
#pragma once

#include "core/widgets/painted_icons.h"
#include "features/portfolio/domain/entities/portfolio_entity.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace kv::portfolio {

enum class EditorSection { BasicInfo, Gallery, Projects, Services, Testimonials, SocialLinks, Customization };

struct EditorSectionInfo {
    EditorSection section;
    QString label; // also what identifies the section
    core::Glyph icon;
};
// In sidebar order.
const std::array<EditorSectionInfo, 7>& editorSections();
const EditorSectionInfo& sectionInfo(EditorSection section);

// What a hosted section is given. Each section reads its own list; the customization section the
// theme and `themeChanged`.
struct SectionInputs {
    // The portfolio's id; empty while a new portfolio has not been stored.
    QString portfolioId;
    SharedList<PortfolioGalleryItem> galleries;
    SharedList<PortfolioProject> projects;
    SharedList<PortfolioService> services;
    SharedList<PortfolioTestimonial> testimonials;
    SharedList<SocialLink> socialLinks;
    // The editor's theme, or the default theme when it has none.
    PortfolioTheme theme;
    // The editor holds a theme of its own (false: `theme` is the default one).
    bool hasTheme = false;
    // Stores a theme as the editor's; the next save writes it.
    std::function<void(const PortfolioTheme&)> themeChanged;
};

// "gallery_" + count + "_" + ids joined by "_" (and so on for the other lists);
// "customization_" + the theme's id, or "default" without a theme of the editor's own.
QString sectionIdentity(EditorSection section, const SectionInputs& inputs);

// The theme of a portfolio that has none yet.
PortfolioTheme defaultTheme(const QString& portfolioId, const core::DateTime& now);

class PortfolioSectionView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // New inputs under the same identity: the section keeps its own state.
    virtual void setInputs(const SectionInputs& inputs) = 0;
};

using SectionFactory = std::function<PortfolioSectionView*(const SectionInputs& inputs, QWidget* parent)>;
// The view that edits one hosted section.
SectionFactory sectionFactory(EditorSection section);

} // namespace kv::portfolio
