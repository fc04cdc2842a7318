// The start page: empty; asks the accounts container once to restore the signed-in user.
#pragma once

#include <QWidget>

namespace kv::auth {

class SplashPage : public QWidget {
    Q_OBJECT
public:
    explicit SplashPage(QWidget* parent = nullptr);
};

} // namespace kv::auth
