// The container's busy flag as the set of operations that run: each operation holds its own
// entry, sets its label at each step and drops the entry on every way out, so one operation
// ending never hides another that still runs.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kv::photo_selection {

class BusyOperations {
public:
    using Token = quint64;

    // A new operation's entry, not yet shown.
    Token open() { return ++m_lastToken; }
    // Shows the operation with this label; the label shown is the one set last.
    void set(Token token, const QString& label);
    // The operation has ended (on any path).
    void close(Token token);
    // Forgets every entry (a new load): a stuck overlay goes away.
    void clear() { m_entries.clear(); }

    bool isBusy() const { return !m_entries.isEmpty(); }
    std::optional<QString> label() const;

private:
    // Oldest setting first.
    QList<std::pair<Token, QString>> m_entries;
    Token m_lastToken = 0;
};

} // namespace kv::photo_selection
