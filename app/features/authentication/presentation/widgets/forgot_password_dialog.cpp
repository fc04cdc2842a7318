/*
 * Collects an address and asks the AuthenticationBloc to send a password reset. send() passes the
 * event through a RequestLock, and the outcome returns as a bloc state rather than as a result of
 * the call. One callback shows the busy state on the button, while the listener reports success or
 * failure on the page underneath. Success closes the dialog; failure leaves it open with the
 * address still in place.
 */
#include "features/authentication/presentation/widgets/forgot_password_dialog.h"

#include "core/bloc/bloc_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/snack_bar.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/authentication/presentation/widgets/auth_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kv::auth {

// The DialogOverlay base is constructed first, which is why panel() can already serve as parent in
// the initializer list.
ForgotPasswordDialog::ForgotPasswordDialog(AuthenticationBloc& bloc, QWidget* page)
    : core::DialogOverlay(page, false)
    , m_page(page)
    , m_email(new core::LabeledField(QStringLiteral("Email Address"), QStringLiteral("Enter your email address"),
                               QStringLiteral("mail-unread-symbolic"), core::LabeledField::Kind::Email, panel()))
    , m_send(new core::BusyButton(QStringLiteral("Send Reset Email"), panel()))
{
    setObjectName(QStringLiteral("forgotPasswordDialog"));

    QVBoxLayout* column = panelLayout();
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    auto* icon = new QLabel(panel());
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(core::themedIcon(QStringLiteral("dialog-password-symbolic"), core::AppColors::accent, 40).pixmap(40, 40));
    column->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Reset Password"), panel());
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600;"));
    column->addWidget(title);
    auto* line = new QLabel(
        QStringLiteral("Enter your email address and we'll send you instructions to reset your password."), panel());
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::secondaryText.name()));
    column->addWidget(line);
    m_email->setObjectName(QStringLiteral("resetEmailField"));
    column->addWidget(m_email);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), panel());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setMinimumHeight(48);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_send->setObjectName(QStringLiteral("sendResetButton"));
    connect(m_send, &QPushButton::clicked, this, &ForgotPasswordDialog::send);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(m_send, 1);
    column->addLayout(buttons);

    // Created after m_send because the busy callback works on that button. Only
    // SendingPasswordReset counts as busy; with any other state the predicate yields false.
    m_sendLock = std::make_unique<core::RequestLock<AuthenticationBloc>>(
        bloc, this, [](const AuthenticationState& state) { return std::holds_alternative<SendingPasswordReset>(state); },
        [this](bool busy) {
            m_send->setBusy(busy);
            m_send->setEnabled(!busy);
        });
    // Acts on two states and ignores the others.
    core::blocListener(bloc, this, [this](const AuthenticationState& state) {
        if (std::holds_alternative<PasswordResetSent>(state)) {
            // Anchored to the page, not to the dialog, since the dialog closes in the next
            // statement.
            core::showSuccessSnackBar(m_page, QStringLiteral("Password reset instructions sent to your email"));
            close();
        } else if (const auto* failed = std::get_if<PasswordResetFailed>(&state)) {
            core::showFailureSnackBar(m_page, failed->message);
        }
    });
}

// Creates a new dialog on each call. The focus is set after open(), once the overlay is up, so
// typing can start without a click.
ForgotPasswordDialog* ForgotPasswordDialog::showOver(AuthenticationBloc& bloc, QWidget* page)
{
    auto* dialog = new ForgotPasswordDialog(bloc, page);
    dialog->open();
    dialog->m_email->edit()->setFocus();
    return dialog;
}

// Strips blanks around the address and hands the event to the lock instead of adding it to the
// bloc directly. The answer arrives later in the constructor's listener.
void ForgotPasswordDialog::send()
{
    m_sendLock->send(ForgotPasswordEvent{m_email->text().trimmed()});
}

} // namespace kv::auth
