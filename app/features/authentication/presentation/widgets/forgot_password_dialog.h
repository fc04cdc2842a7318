// The password-reset request: an address and "Send Reset Email"; stays open until cancelled or sent.
#pragma once

#include <QDialog>
#include <QPointer>

namespace kv::auth {

class AuthenticationBloc;
class BusyButton;
class LabeledField;

class ForgotPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // `page` anchors the snack bars.
    ForgotPasswordDialog(AuthenticationBloc& bloc, QWidget* page);

    void send();

private:
    QPointer<AuthenticationBloc> m_bloc;
    QPointer<QWidget> m_page;
    LabeledField* m_email;
    BusyButton* m_send;
};

} // namespace kv::auth
