// The Qt messages a test provokes, with their level and category.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace kv::test {

struct LogLine {
    QtMsgType type;
    QString category;
    QString text;
};

// Every message while it lives, with its category and level; the logging rules go back to the
// defaults when it ends.
class LogCapture {
public:
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::record); }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        lines().clear();
        QLoggingCategory::setFilterRules(QString());
    }
    static std::vector<LogLine>& lines()
    {
        static std::vector<LogLine> all;
        return all;
    }
    static bool has(QtMsgType type, const QString& category, const QString& start)
    {
        return std::any_of(lines().cbegin(), lines().cend(), [&](const LogLine& line) {
            return line.type == type && line.category == category && line.text.startsWith(start);
        });
    }
    // The texts of the lines of that level and category, in order.
    static QStringList texts(QtMsgType type, const QString& category)
    {
        QStringList found;
        for (const LogLine& line : lines()) {
            if (line.type == type && line.category == category)
                found << line.text;
        }
        return found;
    }
    static qsizetype count(QtMsgType type)
    {
        return std::count_if(lines().cbegin(), lines().cend(), [&](const LogLine& line) { return line.type == type; });
    }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        lines().push_back({type, QString::fromLatin1(context.category ? context.category : ""), text});
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace kv::test
