#include "core/errors/failures.h"

#include <QStringList>

namespace kv::core {

QString Failure::toString() const
{
    return kind() + QStringLiteral("(message: ") + m_message + QStringLiteral(")");
}

QString ValidationFailure::toString() const
{
    QStringList entries;
    for (const auto& [field, text] : m_errors)
        entries << field + QStringLiteral(": ") + text;
    return QStringLiteral("ValidationFailure(message: ") + message() + QStringLiteral(", errors: {")
        + entries.join(QStringLiteral(", ")) + QStringLiteral("})");
}

} // namespace kv::core
