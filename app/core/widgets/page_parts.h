// Small widgets every page builds the same way.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QListView;
class QPixmap;
class QPushButton;
class QWidget;

namespace kv::core {

// A label in the app's text style and the given colour, over whatever lies behind it.
QLabel* styledLabel(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent);

// An endless thin bar centred in its own view: what a page shows while it loads.
QWidget* loadingView(const QString& barName, QWidget* parent);

// What a page shows when its load failed: an icon, a title, the failure's message (set later,
// wrapping over the whole width, selectable) and a Retry button for the page to connect.
struct LoadFailureView {
    QWidget* view = nullptr;
    QLabel* message = nullptr;
    QPushButton* retry = nullptr;
};
// `name` prefixes the object names: <name>ErrorView and <name>ErrorMessage.
LoadFailureView loadFailureView(const QPixmap& icon, const QString& title, const QString& name, QWidget* parent);

// A list view laid out as a wrapping grid of same-sized cards drawn by a delegate: no selection,
// no editing, no frame, hover tracked, transparent behind the cards. `name` styles it.
void setUpCardGrid(QListView* view, const QString& name);

} // namespace kv::core
