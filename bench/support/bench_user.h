// A signed-in studio for benchmarks of screens that need one: the registry set up afresh, one
// account signed up in the store and signed in through the registry's authentication container.
#pragma once

#include <QCoroTask>
#include <QString>

namespace kv::bench {

// Answers the user's id; the registry's SignedInUserService holds that user afterwards.
// Throws when sign-up or sign-in fails (one account per email, so once per run and email).
QCoro::Task<QString> signInBenchStudio(QString email = QStringLiteral("bench@studio.test"));

} // namespace kv::bench
