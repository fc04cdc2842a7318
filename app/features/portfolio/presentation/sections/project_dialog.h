// The add and edit dialog of the projects section: the project image (picked, compressed and
// stored while the dialog stays open), name, description, client, date and tags.
#pragma once

#include "core/utils/date_time.h"
#include "features/portfolio/domain/entities/portfolio_project.h"
#include "features/portfolio/presentation/sections/section_form_dialog.h"

#include <QCoroTask>

#include <functional>

class QPushButton;

namespace kv::portfolio {

class NetworkPicture;

// What "Add" or "Update" hands the section once the checks passed.
struct ProjectDraft {
    QString name;
    QString description;
    std::optional<QString> clientName;
    std::optional<core::DateTime> projectDate;
    QStringList tags;
    std::optional<QString> imageUrl;
};

class ProjectDialog : public SectionFormDialog {
    Q_OBJECT
public:
    // `project` set: the edit dialog, filled from it.
    ProjectDialog(QWidget* anchor, const std::optional<PortfolioProject>& project, QString portfolioId);

    FormTextField* nameField() const { return m_name; }
    FormTextField* descriptionField() const { return m_description; }
    FormTextField* clientField() const { return m_client; }
    FormTextField* tagsField() const { return m_tags; }
    QPushButton* dateBox() const { return m_dateBox; }
    bool isUploading() const { return m_uploading; }
    const std::optional<QString>& imageUrl() const { return m_imageUrl; }
    const std::optional<core::DateTime>& projectDate() const { return m_date; }
    void setProjectDate(const std::optional<core::DateTime>& date);

    // The checks of the fields; the draft when they pass.
    std::optional<ProjectDraft> checkedDraft();
    // Picks one image and stores it: the tap on the image area.
    QCoro::Task<void> pickProjectImage();
    // Stores `path` as the project image (what the pick does once a file is chosen).
    QCoro::Task<void> uploadPicked(QString path);
    // The date picker over the dialog: 1 January 2000 to today.
    void openDatePicker();

private:
    void setUploading(bool uploading);
    void refuseUnsaved();
    void showImageState();

    QString m_portfolioId;
    NetworkPicture* m_image;
    FormTextField* m_name;
    FormTextField* m_description;
    FormTextField* m_client;
    FormTextField* m_tags;
    QPushButton* m_dateBox;
    std::optional<core::DateTime> m_date;
    std::optional<QString> m_imageUrl;
    bool m_uploading = false;
};

} // namespace kv::portfolio
