// The application's own menu bar, drawn inside the window above every signed-in page:
// "Kavisto", then "File", "Account" and "Settings".
#pragma once

#include <QFrame>

#include <vector>

namespace kv::skeleton {

class MenuBarItem;

class CustomMenuBar : public QFrame {
    Q_OBJECT
public:
    explicit CustomMenuBar(QWidget* parent = nullptr);

    const std::vector<MenuBarItem*>& menus() const { return m_menus; }
    // The entry `label` of menu `title`, or null.
    QAction* entry(const QString& title, const QString& label) const;

private:
    void newProject();
    void refreshProjects();
    void goHome();
    void signOut();

    std::vector<MenuBarItem*> m_menus;
};

} // namespace kv::skeleton
