/*
 * Feeds a tile view with one folder's entries and drives the fade of their selection look.
 * setNodes either rebuilds the rows and lookup hashes in a reset or, for an equal list, diffs the
 * selection and hands the changed ids to animate. Running animations write m_amount, and
 * dataChanged makes the view read it back through data.
 */
#include "features/photo_selection/presentation/widgets/file_tile_model.h"

#include <QVariantAnimation>

namespace kv::photo_selection {

FileTileModel::FileTileModel(QObject* parent) : QAbstractListModel(parent) {}

void FileTileModel::setNodes(const LocalObjectList& nodes, const QStringList& selectedIds)
{
    QSet<QString> selected(selectedIds.begin(), selectedIds.end());
    if (nodes != m_nodes) {
        beginResetModel();
        // Must happen before the ids are replaced: a running animation would otherwise keep
        // writing amounts for the old rows.
        qDeleteAll(m_animations);
        m_animations.clear();
        m_amount.clear();
        m_nodes = nodes;
        m_rowOfId.clear();
        m_rowsOfPath.clear();
        for (int row = 0; row < m_nodes.size(); ++row) {
            m_rowOfId.insert(m_nodes[row].id(), row);
            m_rowsOfPath.insert(m_nodes[row].localFilePath(), row);
        }
        // After a reset the selected tiles start at 1.0 at once, without a fade.
        for (const auto& id : selected)
            m_amount.insert(id, 1.0);
        m_selected = std::move(selected);
        endResetModel();
        return;
    }
    // With {a, b} selected and {b, c} coming in, a fades out, c fades in and b is untouched.
    for (const auto& id : m_selected - selected)
        animate(id, 0.0);
    for (const auto& id : selected - m_selected)
        animate(id, 1.0);
    m_selected = std::move(selected);
}

void FileTileModel::animate(const QString& id, double target)
{
    if (!m_rowOfId.contains(id))
        return;
    // At most one animation runs per id; take yields null when there is none, which delete
    // accepts.
    delete m_animations.take(id);
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kSelectionAnimationMs);
    // Starting from the current amount avoids a jump: a tile deselected at 0.4 fades from 0.4 to
    // 0.
    animation->setStartValue(m_amount.value(id, 0.0));
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, id](const QVariant& value) {
        m_amount.insert(id, value.toDouble());
        refreshRowOf(id);
    });
    connect(animation, &QVariantAnimation::finished, this, [this, id, animation] {
        // Drops the entry only if it still refers to this animation, so a replacement is never
        // forgotten.
        if (m_animations.value(id) == animation)
            m_animations.remove(id);
        animation->deleteLater();
    });
    m_animations.insert(id, animation);
    animation->start();
}

void FileTileModel::refreshRowOf(const QString& id)
{
    const int row = m_rowOfId.value(id, -1);
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row), {SelectionAmountRole});
}

int FileTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_nodes.size());
}

QVariant FileTileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_nodes.size())
        return {};
    const auto& node = m_nodes[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return node.name();
    case Qt::ToolTipRole:
        return m_toolTip.isEmpty() ? QVariant() : QVariant(m_toolTip);
    case SelectionAmountRole:
        return m_amount.value(node.id(), 0.0);
    default:
        return {};
    }
}

} // namespace kv::photo_selection
