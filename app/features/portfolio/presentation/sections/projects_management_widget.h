// The "Projects & Albums" section: the showcased projects as cards, added and edited in a
// dialog with an image upload, and deleted after a confirmation. Every change stores the
// whole working list.
#pragma once

#include "features/portfolio/presentation/sections/item_list_section.h"
#include "features/portfolio/presentation/sections/project_dialog.h"

namespace kv::portfolio {

class ProjectsManagementWidget : public ItemListSection {
    Q_OBJECT
public:
    ProjectsManagementWidget(const SectionInputs& inputs, QWidget* parent = nullptr);

    void setInputs(const SectionInputs& inputs) override;
    const QList<PortfolioProject>& workingList() const { return m_projects.items; }

    ProjectDialog* showProjectDialog(std::optional<int> index = std::nullopt);
    // Sends the change; false when the portfolio was not found (nothing sent, list unchanged).
    bool saveProject(const ProjectDraft& draft, std::optional<int> index);
    void deleteProject(int index);
    bool confirmDeleteProject(int index);

protected:
    int itemCount() const override { return int(m_projects.items.size()); }
    QWidget* buildCard(int index, QWidget* parent) override;
    void openAddDialog() override { showProjectDialog(); }
    void reloadFrom(const PortfolioEntity& stored) override;

private:
    bool sendList(const QList<PortfolioProject>& projects);

    WorkingList<PortfolioProject> m_projects;
};

} // namespace kv::portfolio
