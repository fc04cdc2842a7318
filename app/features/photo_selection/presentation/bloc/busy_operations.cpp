/*
 * Setting a label first drops the token's old entry, so each token has at most one and moves to
 * the end; closing it brings back the label set before.
 */
#include "features/photo_selection/presentation/bloc/busy_operations.h"

namespace kv::photo_selection {

void BusyOperations::set(Token token, const QString& label)
{
    close(token);
    m_entries.append({token, label});
}

void BusyOperations::close(Token token)
{
    m_entries.removeIf([token](const std::pair<Token, QString>& entry) { return entry.first == token; });
}

std::optional<QString> BusyOperations::label() const
{
    if (m_entries.isEmpty())
        return std::nullopt;
    return m_entries.last().second;
}

} // namespace kv::photo_selection
