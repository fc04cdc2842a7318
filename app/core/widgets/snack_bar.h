// Snack bars: a coloured bar at the bottom of the window for the outcome of an action.
#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace kv::core {

enum class SnackBarKind { Failure, Success, Validation, Accent };

// Red for a failure, green for a success, orange for a validation message or a warning, the
// accent colour for an action that has just started or a section's own notice. `anchor` is any
// widget of the window; the bar goes at the bottom of that window and closes after `duration`.
void showSnackBar(QWidget* anchor, const QString& message, SnackBarKind kind,
                  std::chrono::milliseconds duration = std::chrono::seconds(4));

inline void showFailureSnackBar(QWidget* anchor, const QString& message)
{
    showSnackBar(anchor, message, SnackBarKind::Failure);
}
inline void showSuccessSnackBar(QWidget* anchor, const QString& message,
                                std::chrono::milliseconds duration = std::chrono::seconds(4))
{
    showSnackBar(anchor, message, SnackBarKind::Success, duration);
}
inline void showValidationSnackBar(QWidget* anchor, const QString& message)
{
    showSnackBar(anchor, message, SnackBarKind::Validation);
}

} // namespace kv::core
