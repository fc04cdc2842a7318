/*
 * Builds an overlay whose "Confirm" button is enabled only while the typed text passes
 * deleteConfirmed for the portfolio's name. Each edit of the field runs updateConfirm, and a click
 * on the button runs the same check again before it emits the id and closes. Nothing is deleted
 * here: whoever listens to the signal does that. The constructor is private, so outside code gets
 * a dialog through showOver.
 */
#include "features/portfolio/presentation/widgets/delete_portfolio_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_parts.h"
#include "features/portfolio/presentation/widgets/dashboard_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::portfolio {
namespace {

constexpr int kDimAlpha = 77; // black at 30 %
constexpr qreal kBlurRadius = 5;

} // namespace

// The portfolio is taken by value and kept, so the name asked for and the id emitted stay the same
// even if the list behind the dialog changes.
DeletePortfolioDialog::DeletePortfolioDialog(QWidget* anchor, PortfolioEntity portfolio)
    : core::DialogOverlay(anchor, true)
    , m_portfolio(std::move(portfolio))
    , m_nameField(new QLineEdit(panel()))
    , m_confirm(core::dialog_parts::mainButton(QStringLiteral("Confirm"), panel()))
{
    setObjectName(QStringLiteral("deletePortfolioDialog"));
    setBackdrop(kDimAlpha, kBlurRadius);
    QLabel* title = core::dialog_parts::title(QStringLiteral("Are you sure to delete this portfolio?"), panel());
    title->setWordWrap(true);
    panelLayout()->addWidget(title);
    QLabel* sentence = core::dialog_parts::line(QString(), panel());
    sentence->setObjectName(QStringLiteral("deleteSentence"));
    sentence->setTextFormat(Qt::RichText);
    // The label renders rich text, so the name is escaped first; a name holding "<" or "&" would
    // otherwise be read as markup and not shown as it must be typed.
    sentence->setText(QStringLiteral("Type <b>%1</b> to confirm the deletion").arg(m_portfolio.name.toHtmlEscaped()));
    panelLayout()->addWidget(sentence);
    m_nameField->setObjectName(QStringLiteral("deleteNameField"));
    m_nameField->setPlaceholderText(m_portfolio.name);
    panelLayout()->addWidget(m_nameField);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    QPushButton* cancel = core::dialog_parts::textButton(QStringLiteral("Cancel"), panel());
    m_confirm->setObjectName(QStringLiteral("confirmDeleteButton"));
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; }"
                                            " QPushButton:disabled { background: %2; color: %3; }")
                                 .arg(core::AppColors::error.name(), core::AppColors::border.name(),
                                      core::AppColors::mutedText.name()));
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    panelLayout()->addLayout(buttons);

    connect(m_nameField, &QLineEdit::textChanged, this, &DeletePortfolioDialog::updateConfirm);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // confirmButton() hands the button out, so its enabled state is not relied on alone: the name
    // is checked again at the moment of the click.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!deleteConfirmed(m_nameField->text(), m_portfolio.name))
            return;
        Q_EMIT confirmed(m_portfolio.id);
        close();
    });
    // textChanged has not fired yet, so the button's first state has to be set by hand for the
    // empty field.
    updateConfirm();
}

DeletePortfolioDialog* DeletePortfolioDialog::showOver(QWidget* anchor, const PortfolioEntity& portfolio)
{
    auto* dialog = new DeletePortfolioDialog(anchor, portfolio);
    dialog->open();
    dialog->m_nameField->setFocus();
    return dialog;
}

void DeletePortfolioDialog::updateConfirm()
{
    m_confirm->setEnabled(deleteConfirmed(m_nameField->text(), m_portfolio.name));
}

} // namespace kv::portfolio
