/*
 * Closes a container once, finds its class name for log lines, and merges delivery requests:
 * however many arrive before the queued call runs, a single deliver() answers them.
 */
#include "core/bloc/bloc.h"

#include "core/logging/log_categories.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace kv::core {

void BlocBase::close()
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that calls close() again returns at once and one that asks
    // isClosed() gets true.
    m_closed = true;
    Q_EMIT closed();
}

QString BlocBase::blocName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    // The demangler allocates its result with malloc; on failure the pointer is null, which free
    // accepts.
    std::free(demangled);
    // For example, kv::home::ProjectBloc is cut to ProjectBloc; a name without a namespace stays
    // whole.
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? name.mid(colon + 2) : name;
}

void BlocBase::logHandlerError(const QString& eventText, const QString& error) const
{
    qCWarning(lcApp).noquote() << blocName() + QStringLiteral(": handler of ") + eventText
                                + QStringLiteral(" failed: ") + withoutUrlQueries(error);
}

void BlocBase::scheduleDelivery()
{
    if (m_deliveryScheduled)
        return;
    m_deliveryScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before deliver(), so a state emitted by a listener during the delivery
            // schedules another turn instead of being left waiting.
            m_deliveryScheduled = false;
            deliver();
        },
        Qt::QueuedConnection);
}

} // namespace kv::core
