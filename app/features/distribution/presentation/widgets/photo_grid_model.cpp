/*
 * Serves a shared photo list to Qt's views and tells them how much changed: the same list object
 * repaints its rows, while another object resets the model.
 */
#include "features/distribution/presentation/widgets/photo_grid_model.h"

namespace kv::distribution {

PhotoGridModel::PhotoGridModel(QObject* parent) : QAbstractListModel(parent) {}

void PhotoGridModel::setPhotos(const DistributionPhotos& photos, const QStringList& selected, bool selectionMode)
{
    if (photos == m_photos) {
        if (selected == m_selected && selectionMode == m_selectionMode)
            return;
        m_selected = selected;
        m_selectionMode = selectionMode;
        // An empty list has no row 0 to build a valid index from.
        if (!m_photos->isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_photos->size()) - 1));
        return;
    }
    beginResetModel();
    // A null list is replaced here, so the other methods can dereference m_photos unchecked.
    m_photos = photos ? photos : makePhotos();
    m_selected = selected;
    m_selectionMode = selectionMode;
    endResetModel();
}

int PhotoGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_photos->size());
}

QVariant PhotoGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_photos->size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_photos->at(index.row()).name;
    return {};
}

} // namespace kv::distribution
