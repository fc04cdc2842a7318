// Paints one project card: the picture, the name, the last update and a menu button. The card
// under the pointer has an accent border and a shadow.
#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>

namespace kv::home {

class ProjectCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kGap = 12;
    static constexpr int kPictureSize = 72;

    explicit ProjectCardDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card inside a grid cell (the gap stays on the right and below).
    static QRect cardRect(const QRect& cell);
    static QRect menuButtonRect(const QRect& cell);
    static QRect pictureRect(const QRect& cell);

    // Where a card's texts go: the name on one line (elided; the whole name is the tooltip) and
    // the last update on as many lines as it needs, up to three, centred beside the picture.
    struct TextLayout {
        QString name;
        QRect nameRect;
        QStringList updateLines;
        QList<QRect> updateRects;
    };
    static TextLayout layOutTexts(const QRect& cell, const QString& name, const QString& lastUpdated);

Q_SIGNALS:
    void openRequested(const QModelIndex& index);
    void menuRequested(const QModelIndex& index, const QPoint& globalPosition);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace kv::home
