// Opens web pages and mail drafts in the user's default applications.
#pragma once

#include <QCoroTask>
#include <QString>

namespace kv::app {

class UrlLauncher {
public:
    // True when the desktop took the link. Only http, https and mailto links are accepted;
    // any other is refused with PlatformException "invalid-argument".
    static QCoro::Task<bool> launch(QString url);
};

} // namespace kv::app
