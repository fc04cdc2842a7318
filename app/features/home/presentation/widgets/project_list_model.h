// The visible projects of the home page, one row per card.
#pragma once

#include "features/home/domain/entities/project_entity.h"

#include <QAbstractListModel>
#include <QList>

namespace kv::home {

// Holds its own list of projects, which setProjects replaces as a whole.
class ProjectListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Starts above Qt::UserRole to stay clear of the roles Qt uses itself.
    enum Role { ImageUrlRole = Qt::UserRole + 1, LastUpdatedRole };

    explicit ProjectListModel(QObject* parent = nullptr);

    void setProjects(QList<ProjectEntity> projects);
    const QList<ProjectEntity>& projects() const { return m_projects; }
    // The row must be within the list, as QList::at requires. The reference lasts only until the
    // next setProjects.
    const ProjectEntity& projectAt(int row) const { return m_projects.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<ProjectEntity> m_projects;
};

} // namespace kv::home
