/*
 * Shows the projects of one portfolio as cards and turns add, edit and delete into a new complete
 * list. Adding and editing run from showProjectDialog through saveProject, deleting from
 * deleteProject through confirmDeleteProject, and both paths end in sendList, which looks the
 * portfolio up and sends it with the changed list. Projects are addressed by their index in the
 * working list, so saveProject and confirmDeleteProject check it again when the user confirms.
 * m_projects holds that list together with the list object it came from, which tells setInputs
 * whether there is anything new.
 */
#include "features/portfolio/presentation/sections/projects_management_widget.h"

#include "core/theme/app_theme.h"
#include "features/portfolio/presentation/sections/network_picture.h"
#include "features/portfolio/presentation/sections/section_parts.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::portfolio {

ProjectsManagementWidget::ProjectsManagementWidget(const SectionInputs& inputs, QWidget* parent)
    : ItemListSection(ItemListLook{QStringLiteral("Projects & Albums"), QStringLiteral("Add Project"),
                                   core::paintedIcon(core::Glyph::Work, core::AppColors::mutedText, 48).pixmap(48, 48),
                                   QStringLiteral("No Projects Added"),
                                   QStringLiteral("Add your photography projects and digital albums")},
                      inputs.portfolioId, parent)
{
    setObjectName(QStringLiteral("projectsSection"));
    // The items have to be in place before startFollowing, and that call is made here because a
    // base constructor cannot reach this class's itemCount and buildCard.
    m_projects.take(inputs.projects);
    startFollowing();
}

void ProjectsManagementWidget::setInputs(const SectionInputs& inputs)
{
    // The same list object again changes nothing, so projects already changed here but not yet in
    // the inputs stay as they are.
    if (m_projects.take(inputs.projects))
        refreshCards();
}

void ProjectsManagementWidget::reloadFrom(const PortfolioEntity& stored)
{
    // Unlike take, this replaces the items even when the list object is the same, so the stored
    // version wins over local changes. The input is set too, so setInputs with this list does not
    // reload again.
    m_projects.input = stored.projects;
    m_projects.items = itemsOf(stored.projects);
}

QWidget* ProjectsManagementWidget::buildCard(int index, QWidget* parent)
{
    const PortfolioProject& project = m_projects.items.at(index);
    QVBoxLayout* content = nullptr;
    QFrame* card = cardFrame(parent, &content);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    auto* thumbnail = new NetworkPicture(card);
    thumbnail->setObjectName(QStringLiteral("projectThumbnail"));
    thumbnail->setFixedSize(64, 64);
    thumbnail->setPlaceholder(core::Glyph::BrokenImage);
    thumbnail->setBrokenLook(core::Glyph::BrokenImage);
    thumbnail->setUrl(project.imageUrl);
    top->addWidget(thumbnail, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    QLabel* name = textLine(project.name, 15, QFont::DemiBold, core::AppColors::primaryText, card);
    name->setObjectName(QStringLiteral("projectName"));
    texts->addWidget(name);
    if (project.clientName) {
        QLabel* client = textLine(QStringLiteral("Client: ") + *project.clientName, 12, QFont::Normal,
                                  core::AppColors::secondaryText, card);
        client->setObjectName(QStringLiteral("projectClient"));
        texts->addWidget(client);
    }
    if (project.projectDate) {
        QLabel* date = textLine(formatDate(*project.projectDate), 12, QFont::Normal, core::AppColors::mutedText, card);
        date->setObjectName(QStringLiteral("projectDate"));
        texts->addWidget(date);
    }
    texts->addStretch();
    top->addLayout(texts, 1);
    QToolButton* edit = iconButton(core::paintedIcon(core::Glyph::Edit, core::AppColors::secondaryText, 18), QString(), card);
    edit->setObjectName(QStringLiteral("editButton"));
    QToolButton* remove = iconButton(core::paintedIcon(core::Glyph::Delete, core::AppColors::error), QString(), card);
    remove->setObjectName(QStringLiteral("deleteButton"));
    top->addWidget(edit, 0, Qt::AlignTop);
    top->addWidget(remove, 0, Qt::AlignTop);
    content->addLayout(top);
    QLabel* description = textLine(project.description, 13, QFont::Normal, core::AppColors::secondaryText, card);
    description->setObjectName(QStringLiteral("projectDescription"));
    description->setWordWrap(true);
    // Room for two lines and 2 pixels: a line spacing of 17 gives 36. Longer text is cut off
    // there.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
    content->addWidget(description);
    const QList<QString>& tags = itemsOf(project.tags);
    if (!tags.isEmpty()) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        for (const QString& tag : tags) {
            QLabel* c = chip(tag, core::AppColors::border, core::AppColors::primaryText, card);
            c->setObjectName(QStringLiteral("tagChip"));
            row->addWidget(c);
        }
        row->addStretch();
        content->addLayout(row);
    }
    // The handlers keep the index, not the project, so they act on whatever stands there when
    // clicked; the cards have to be rebuilt when positions shift.
    connect(edit, &QToolButton::clicked, this, [this, index] { showProjectDialog(index); });
    connect(remove, &QToolButton::clicked, this, [this, index] { deleteProject(index); });
    return card;
}

ProjectDialog* ProjectsManagementWidget::showProjectDialog(std::optional<int> index)
{
    // An index outside the list opens the add dialog, as none does: with 3 projects, 0 to 2 edit
    // and 3 adds.
    const bool editing = index && *index >= 0 && *index < m_projects.items.size();
    auto* dialog = new ProjectDialog(this, editing ? std::optional(m_projects.items.at(*index)) : std::nullopt, portfolioId());
    const std::optional<int> editedIndex = editing ? index : std::nullopt;
    connect(dialog, &SectionFormDialog::confirmRequested, this, [this, dialog, editedIndex] {
        if (dialog->isUploading())
            return;
        const std::optional<ProjectDraft> draft = dialog->checkedDraft();
        // The dialog closes only after both steps succeed; with a missing field or a failed lookup
        // it stays open and the entries are kept.
        if (draft && saveProject(*draft, editedIndex))
            dialog->close();
    });
    dialog->open();
    return dialog;
}

bool ProjectsManagementWidget::saveProject(const ProjectDraft& draft, std::optional<int> index)
{
    // The list may have been reloaded while the dialog was open. An index that no longer fits
    // makes this an added project.
    const bool editing = index && *index >= 0 && *index < m_projects.items.size();
    const PortfolioProject* old = editing ? &m_projects.items.at(*index) : nullptr;
    const core::DateTime now = core::DateTime::now();
    // An edit keeps the id, order and creation time. A new project takes its id from the same
    // moment as createdAt, in milliseconds, and the list size as its order, so with 2 projects
    // present it gets 2.
    PortfolioProject project{.id = old ? old->id : QString::number(now.millisecondsSinceEpoch()),
                             .portfolioId = portfolioId(),
                             .name = draft.name,
                             .description = draft.description,
                             .imageUrl = draft.imageUrl,
                             .projectId = std::nullopt,
                             .clientName = draft.clientName,
                             .projectDate = draft.projectDate,
                             .tags = makeList(draft.tags),
                             .order = old ? old->order : int64_t(m_projects.items.size()),
                             .createdAt = old ? old->createdAt : now};
    // The change is made on a copy, because m_projects must stay as it was if sendList refuses.
    QList<PortfolioProject> projects = m_projects.items;
    if (editing)
        projects[*index] = std::move(project);
    else
        projects << std::move(project);
    return sendList(projects);
}

void ProjectsManagementWidget::deleteProject(int index)
{
    // The answer can come after the section is gone; the QPointer is then null and nothing is
    // deleted.
    confirmDeletion(this, QStringLiteral("Delete Project"), QStringLiteral("Are you sure you want to delete this project?"),
                    [guard = QPointer(this), index] {
                        if (guard)
                            guard->confirmDeleteProject(index);
                    });
}

bool ProjectsManagementWidget::confirmDeleteProject(int index)
{
    if (index < 0 || index >= m_projects.items.size())
        return false;
    QList<PortfolioProject> projects = m_projects.items;
    projects.removeAt(index);
    return sendList(projects);
}

// The working list takes the change only once it is sent, so a retry after a failed lookup
// does not add the same project twice.
bool ProjectsManagementWidget::sendList(const QList<PortfolioProject>& projects)
{
    // The lookup gives the portfolio as it stands now, so the list is put into the current version
    // rather than one kept from earlier.
    const std::optional<PortfolioEntity> found = findEdited(FinderPolicy::Raise);
    if (!found)
        return false;
    m_projects.items = projects;
    sendUpdate(found->copyWith({.projects = makeList(projects), .updatedAt = core::DateTime::now()}), PortfolioField::projects);
    return true;
}

} // namespace kv::portfolio
