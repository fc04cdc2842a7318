// The children of the open folder of a panel, one row per tile, with how selected each one
// looks (0 to 1; a change of selection moves there over 150 ms).
#pragma once

#include "features/photo_selection/data/models/local_object_model.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

class QVariantAnimation;

namespace kv::photo_selection {

class FileTileModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SelectionAmountRole = Qt::UserRole + 1 };
    static constexpr int kSelectionAnimationMs = 150;

    explicit FileTileModel(QObject* parent = nullptr);

    // A new list resets the rows; the same list only updates the selection look.
    void setNodes(const LocalObjectList& nodes, const QStringList& selectedIds);
    const LocalObjectList& nodes() const { return m_nodes; }
    const LocalObjectEntity& nodeAt(int row) const { return m_nodes.at(row); }
    void setToolTip(const QString& text) { m_toolTip = text; }
    // Rows whose node's local file is at `path`.
    QList<int> rowsOfPath(const QString& path) const { return m_rowsOfPath.values(path); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void animate(const QString& id, double target);
    void refreshRowOf(const QString& id);

    LocalObjectList m_nodes;
    QHash<QString, int> m_rowOfId;
    QMultiHash<QString, int> m_rowsOfPath;
    QSet<QString> m_selected;
    QHash<QString, double> m_amount;
    QHash<QString, QVariantAnimation*> m_animations;
    QString m_toolTip;
};

} // namespace kv::photo_selection
