// The photos of a distribution as grid rows, with the selection the tiles show.
#pragma once

#include "features/distribution/domain/entities/distribution_entity.h"

#include <QAbstractListModel>
#include <QStringList>

namespace kv::distribution {

class PhotoGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PhotoGridModel(QObject* parent = nullptr);

    // A list that is the very same object as the shown one only repaints the selection.
    void setPhotos(const DistributionPhotos& photos, const QStringList& selected, bool selectionMode);

    const DistributionPhoto& photoAt(int row) const { return m_photos->at(row); }
    bool isSelected(int row) const { return m_selected.contains(m_photos->at(row).id); }
    bool selectionMode() const { return m_selectionMode; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    DistributionPhotos m_photos = makePhotos();
    QStringList m_selected;
    bool m_selectionMode = false;
};

} // namespace kv::distribution
