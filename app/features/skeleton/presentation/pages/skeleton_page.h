// The page around every signed-in route: the menu bar on top, the routed page below it.
#pragma once

#include <QWidget>

namespace kv::skeleton {

class CustomMenuBar;

class SkeletonPage : public QWidget {
    Q_OBJECT
public:
    // Takes `content` (the routed page) into its layout.
    explicit SkeletonPage(QWidget* content, QWidget* parent = nullptr);

    CustomMenuBar* menuBar() const { return m_menuBar; }
    QWidget* content() const { return m_content; }

private:
    CustomMenuBar* m_menuBar;
    QWidget* m_content;
};

} // namespace kv::skeleton
