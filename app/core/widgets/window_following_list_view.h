// A wrapping grid of tiles without selection or frame whose grid follows the window's width, not
// its own: it watches the window from the moment it has one and lays its grid out again on every
// resize of either.
#pragma once

#include <QListView>

namespace kv::core {

class WindowFollowingListView : public QListView {
public:
    explicit WindowFollowingListView(QWidget* parent = nullptr);

protected:
    // Sets the grid for the current widths.
    virtual void updateGrid() = 0;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace kv::core
