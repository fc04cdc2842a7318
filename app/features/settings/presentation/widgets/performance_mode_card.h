// A selectable card for one performance mode.
#pragma once

#include "features/settings/presentation/widgets/mode_icon.h"

#include <QFrame>

namespace kv::core {
class NormalText;
}

namespace kv::settings {

class PerformanceModeCard : public QFrame {
    Q_OBJECT

public:
    PerformanceModeCard(const QString& title, const QString& description, ModeIcon::Kind icon,
                        QWidget* parent = nullptr);

    // Emits nothing, so an owner can update a whole group of cards from its chosen() handler
    // without a loop.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

Q_SIGNALS:
    // Also emitted when the card is already selected; the card does not select itself.
    void chosen();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_selected = false;
    ModeIcon* m_icon = nullptr;
    // Created without a parent; the card becomes its owner once the layout is installed.
    core::NormalText* m_title = nullptr;
    ModeIcon* m_check = nullptr;
};

} // namespace kv::settings
