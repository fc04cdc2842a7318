/*
 * Runs the reference script as a child process and turns the one line it prints into a time and a
 * description.
 */
#include "vips_reference.h"

#include <QCoroProcess>
#include <QProcess>

#include <stdexcept>

namespace kv::bench {

QCoro::Task<VipsReference> vipsReference(int workers, QStringList steps, QStringList files)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The "--" marks where the steps end and the files begin.
    script.start(QStringLiteral(KV_BENCH_VIPS_REFERENCE),
                 QStringList{QString::number(workers)} + steps + QStringList{QStringLiteral("--")} + files);
    co_await qCoro(script).waitForFinished(-1);
    const QString line = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    // "1234.5 some text" splits at its first space into 1234.5 ms and "some text".
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    bool number = false;
    const double ms = line.left(space).toDouble(&number);
    // A script that never started leaves no output, so the missing space catches it.
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0 || space < 0 || !number)
        throw std::runtime_error("the vipsthumbnail reference failed");
    co_return VipsReference{ms, line.mid(space + 1)};
}

} // namespace kv::bench
