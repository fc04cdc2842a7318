/*
 * Writes a real so that it cannot be taken for an integer: 1024 gains ".0", while 1e+300,
 * infinities and NaN stay as Qt prints them.
 */
#include "core/models/text_form.h"

#include <QLocale>

#include <cmath>

namespace kv::core::text_form {

QString real(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace kv::core::text_form
