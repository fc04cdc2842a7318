// Who is signed in. The accounts container keeps it current; containers and views ask it
// instead of reaching for the accounts container, and ask it to sign the user out.
#pragma once

#include "core/bloc/view_context.h"
#include "core/models/user_model.h"

#include <QObject>

#include <optional>

namespace kv::core {

class SignedInUserService : public QObject {
    Q_OBJECT
public:
    explicit SignedInUserService(QObject* parent = nullptr) : QObject(parent) {}

    // The signed-in user, or nobody.
    const std::optional<UserModel>& user() const { return m_user; }
    std::optional<QString> userId() const;

    // Only the accounts container sets it: a user on sign-in, nobody otherwise.
    void setUser(std::optional<UserModel> user);

    // Asks the accounts container to sign out; `from` is the view the request came from.
    void requestSignOut(const ViewContext& from);

Q_SIGNALS:
    void userChanged();
    void signOutRequested(const kv::core::ViewContext& from);

private:
    std::optional<UserModel> m_user;
};

} // namespace kv::core
