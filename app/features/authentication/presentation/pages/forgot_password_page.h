// A placeholder page: a crossed box, as the toolkit draws an unfinished page.
#pragma once

#include <QWidget>

namespace kv::auth {

class ForgotPasswordPage : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordPage(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {400, 400}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kv::auth
