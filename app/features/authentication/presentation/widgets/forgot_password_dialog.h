// The password-reset request: an address and "Send Reset Email"; stays open until cancelled or sent.
#pragma once

#include "core/bloc/request_lock.h"
#include "core/widgets/dialog_overlay.h"

#include <QPointer>

#include <memory>

namespace kv::core {
class BusyButton;
class LabeledField;
}

namespace kv::auth {

class AuthenticationBloc;

class ForgotPasswordDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    // Covers the window of `page`, which anchors the snack bars; a click outside does not close it.
    ForgotPasswordDialog(AuthenticationBloc& bloc, QWidget* page);

    // Opens the dialog with the address field focused.
    static ForgotPasswordDialog* showOver(AuthenticationBloc& bloc, QWidget* page);

    void send();

private:
    QPointer<QWidget> m_page;
    core::LabeledField* m_email;
    core::BusyButton* m_send;
    std::unique_ptr<core::RequestLock<AuthenticationBloc>> m_sendLock;
};

} // namespace kv::auth
