/*
 * Passes the delegate's last-window answer to Qt, which then quits or stays.
 */
#include "app_delegate.h"

#include <QGuiApplication>

namespace kv::host {

void AppDelegate::attach(QGuiApplication& application) const
{
    application.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

} // namespace kv::host
