// Paints one portfolio card: the status chip and menu button, the cover (or "No preview"), the
// name, two lines of description, the photo, project and review counts and the last update.
// The card under the pointer fades in an accent border and a shadow.
#pragma once

#include "core/utils/date_time.h"

#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

namespace kv::portfolio {

struct PortfolioEntity;

class PortfolioCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kGap = 12;

    explicit PortfolioCardDelegate(QObject* parent = nullptr);

    // How far the hover look of a row is shown, 0 to 1.
    void setHoverAmount(std::function<double(int row)> amount) { m_hoverAmount = std::move(amount); }
    // The clock the "Updated" line is measured against.
    void setClock(std::function<core::DateTime()> now) { m_now = std::move(now); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the parts of a card go in its grid cell (the gap stays on the right and below).
    struct Layout {
        QRect card;
        QRect chip;
        QRect menuButton;
        QRect cover;
        QRect name;
        QRect description;
        QRect counts;
        QRect updated;
    };
    static Layout layOut(const QRect& cell);
    // The cover shows "No preview": no picture is set, or it failed to load.
    static bool showsPlaceholder(const PortfolioEntity& portfolio, QSize pixelSize);
    // The description on at most two lines of `width`, the last one elided.
    static QStringList descriptionLines(const QString& description, int width);

Q_SIGNALS:
    void editRequested(const QModelIndex& index);
    void menuRequested(const QModelIndex& index, const QPoint& globalPosition);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void paintCover(QPainter* painter, const QRect& cover, const PortfolioEntity& portfolio) const;

    std::function<double(int)> m_hoverAmount;
    std::function<core::DateTime()> m_now = &core::DateTime::now;
};

} // namespace kv::portfolio
