// The "Gallery Management" section: the portfolio's images by category, as a grid or a list,
// uploaded from local files in runs, edited and deleted through the container's gallery
// events.
#pragma once

#include "features/portfolio/presentation/bloc/gallery_upload_runs.h"
#include "features/portfolio/presentation/bloc/portfolio_management_state.h"
#include "features/portfolio/presentation/widgets/editor_sections.h"

#include <QCoroTask>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace kv::portfolio {

class GalleryView;
class GalleryItemEditorDialog;

class GalleryManagementWidget : public PortfolioSectionView {
    Q_OBJECT
public:
    GalleryManagementWidget(const SectionInputs& inputs, QWidget* parent = nullptr);

    void setInputs(const SectionInputs& inputs) override;

    static const QStringList& categories();
    QString categoryFilter() const { return m_filter; }
    void setCategoryFilter(const QString& category);
    bool isGridMode() const;
    void setGridMode(bool grid);
    bool isBusy() const;
    QString statusLine() const;
    // The images shown under the filter.
    const QList<PortfolioGalleryItem>& shownItems() const;

    // Picks image files and uploads them: "Add Photos".
    QCoro::Task<void> addPhoto();
    // The upload run for files already chosen; false when it did not start.
    bool startUpload(const QStringList& files);
    GalleryItemEditorDialog* editGalleryItem(int shownRow);
    void deleteGalleryItem(int shownRow);

    QPushButton* addButton() const { return m_add; }
    QToolButton* listButton() const { return m_listButton; }
    QLabel* countLabel() const { return m_count; }
    GalleryView* galleryView() const { return m_view; }
    QWidget* progressPanel() const { return m_progress; }
    QWidget* emptyState() const { return m_empty; }
    QProgressBar* progressBar() const { return m_bar; }

private:
    QWidget* buildHeader();
    QWidget* buildProgressPanel();
    void reactTo(const PortfolioManagementState& state);
    void runEnded(const QString& portfolioId, const GalleryRunEnd& end);
    void refuseUnsaved();
    void setContainerBusy(bool busy, const QString& status = {});
    void redraw();
    void highlightModes();
    class PortfolioManagementBloc& bloc();

    QString m_portfolioId;
    SharedList<PortfolioGalleryItem> m_gallery;
    QString m_filter;
    bool m_containerBusy = false;
    QString m_containerStatus;

    QPushButton* m_add = nullptr;
    QComboBox* m_filterField = nullptr;
    QToolButton* m_gridButton = nullptr;
    QToolButton* m_listButton = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_statusText = nullptr;
    QWidget* m_fileProgress = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_progressText = nullptr;
    QWidget* m_empty = nullptr;
    GalleryView* m_view = nullptr;
    QTimer* m_spin = nullptr;
    int m_spinAngle = 0;
};

} // namespace kv::portfolio
