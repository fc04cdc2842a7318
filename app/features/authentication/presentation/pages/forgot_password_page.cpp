/*
 * Paints a box with both diagonals over the widget's current area, so the cross follows a resize.
 */
#include "features/authentication/presentation/pages/forgot_password_page.h"

#include <QPainter>

namespace kv::auth {

ForgotPasswordPage::ForgotPasswordPage(QWidget* parent) : QWidget(parent) {}

void ForgotPasswordPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x45, 0x5A, 0x64), 2));
    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the outer half inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.drawRect(box);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

} // namespace kv::auth
