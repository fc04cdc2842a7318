// The signed-in user's box on the home page: avatar, name, e-mail address and "Logout", with
// "My Portfolios" below. Shown only while someone is signed in.
#pragma once

#include "core/models/user_model.h"
#include "core/services/signed_in_user_service.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace kv::home {

class AvatarView : public QWidget {
    Q_OBJECT
public:
    explicit AvatarView(QWidget* parent = nullptr);
    void setUrl(const QString& url);
    QString url() const { return m_url; }
    QSize sizeHint() const override { return QSize(44, 44); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_url;
};

class UserBox : public QWidget {
    Q_OBJECT
public:
    explicit UserBox(QWidget* parent = nullptr);

    AvatarView* avatar() const { return m_avatar; }
    QString displayedName() const;
    QString displayedEmail() const;

private:
    // Shown only while someone is signed in.
    void showUser(const std::optional<core::UserModel>& user);
    void render(const QString& avatarUrl, const QString& name, const QString& email);

    AvatarView* m_avatar;
    QLabel* m_name;
    QLabel* m_email;
    std::shared_ptr<core::SignedInUserService> m_signedInUser;
};

} // namespace kv::home
