// Asks to type a portfolio's name before it is deleted. Closes without deleting on "Cancel", on
// a click beside it or on Escape.
#pragma once

#include "core/widgets/dialog_overlay.h"
#include "features/portfolio/domain/entities/portfolio_entity.h"

class QLineEdit;
class QPushButton;

namespace kv::portfolio {

class DeletePortfolioDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    static DeletePortfolioDialog* showOver(QWidget* anchor, const PortfolioEntity& portfolio);

    QLineEdit* nameField() const { return m_nameField; }
    QPushButton* confirmButton() const { return m_confirm; }

Q_SIGNALS:
    // "Confirm" pressed: the portfolio is to be deleted (the dialog closes).
    void confirmed(const QString& portfolioId);

private:
    DeletePortfolioDialog(QWidget* anchor, PortfolioEntity portfolio);
    void updateConfirm();

    PortfolioEntity m_portfolio;
    QLineEdit* m_nameField;
    QPushButton* m_confirm;
};

} // namespace kv::portfolio
