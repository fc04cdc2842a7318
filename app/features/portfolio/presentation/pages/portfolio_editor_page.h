// The page of "/portfolio/editor": creates a portfolio (no payload) or edits the one the route
// gives. It edits the basic information itself, hosts the six other sections, saves, publishes
// and unpublishes through the portfolio container, and reacts only to the outcomes of the
// requests that it or its sections sent.
#pragma once

#include "core/bloc/view_context.h"
#include "features/portfolio/presentation/bloc/portfolio_management_state.h"
#include "features/portfolio/presentation/widgets/editor_sections.h"

#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kv::portfolio {

class BasicInfoForm;
class BusyActionButton;
class SectionHost;

class PortfolioEditorPage : public QWidget {
    Q_OBJECT
public:
    explicit PortfolioEditorPage(std::optional<PortfolioEntity> portfolio, QWidget* parent = nullptr);

    QString title() const;
    bool isBusy() const { return m_busy; }
    EditorSection selectedSection() const { return m_section; }
    void selectSection(EditorSection section);
    // The sidebar stands at the left (wide windows) or above the content.
    bool sidebarAtLeft() const { return m_wide; }
    const std::optional<PortfolioEntity>& currentPortfolio() const { return m_current; }
    // The theme the next save writes.
    PortfolioTheme themeToSave() const;
    SectionInputs sectionInputs();

    BasicInfoForm* basicInfo() const { return m_basicInfo; }
    SectionHost* sectionHost() const { return m_sectionHost; }
    QToolButton* shareButton() const { return m_share; }
    BusyActionButton* saveButton() const { return m_save; }
    BusyActionButton* publishButton() const { return m_publish; }
    QWidget* sidebar() const { return m_sidebar; }

    void savePortfolio();
    void handlePublishUnpublish();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSidebar();
    QWidget* buildMain();
    void arrangeBody();
    void redraw();
    void setBusy(bool busy);
    void requestFinished(const core::ViewContext& sender, const PortfolioManagementState& outcome);
    void takeOver(const PortfolioEntity& stored, bool fromOwnSave);
    bool sentFromHere(const core::ViewContext& sender) const;
    core::ViewContext context() { return core::ViewContext{this}; }

    const std::optional<PortfolioEntity> m_routePortfolio;
    std::optional<PortfolioEntity> m_current;
    bool m_busy = false;
    EditorSection m_section = EditorSection::BasicInfo;
    SharedList<PortfolioGalleryItem> m_galleries;
    SharedList<PortfolioProject> m_projects;
    SharedList<PortfolioService> m_services;
    SharedList<PortfolioTestimonial> m_testimonials;
    SharedList<SocialLink> m_socialLinks;
    std::optional<PortfolioTheme> m_theme;
    // A theme chosen in the editor that no save has stored yet.
    bool m_themeUnsaved = false;

    bool m_wide = false;
    QWidget* m_header = nullptr;
    QToolButton* m_share = nullptr;
    BusyActionButton* m_save = nullptr;
    BusyActionButton* m_publish = nullptr;
    QWidget* m_sidebar = nullptr;
    QList<QToolButton*> m_sectionButtons;
    QWidget* m_main = nullptr;
    QStackedWidget* m_content = nullptr;
    BasicInfoForm* m_basicInfo = nullptr;
    SectionHost* m_sectionHost = nullptr;
    QVBoxLayout* m_pageLayout = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace kv::portfolio
