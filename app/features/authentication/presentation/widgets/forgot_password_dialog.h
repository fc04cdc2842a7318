// The password-reset request: an address and "Send Reset Email"; stays open until cancelled or sent.
#pragma once

#include <QDialog>
#include <QPointer>

namespace kv::core {
class BusyButton;
class LabeledField;
}

namespace kv::auth {

class AuthenticationBloc;

class ForgotPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // `page` anchors the snack bars.
    ForgotPasswordDialog(AuthenticationBloc& bloc, QWidget* page);

    void send();

private:
    QPointer<AuthenticationBloc> m_bloc;
    QPointer<QWidget> m_page;
    core::LabeledField* m_email;
    core::BusyButton* m_send;
};

} // namespace kv::auth
