/*
 * Puts a wrapper around the poll function of glib's default context and adds up the thread CPU
 * time spent inside it.
 */
#include "event_wait_cpu.h"

#include "bench_measure.h"

#include <glib.h>

namespace kv::bench {
namespace {

GPollFunc g_poll = nullptr;
double g_waitCpuMs = 0;

gint countedPoll(GPollFD* fds, guint count, gint timeoutMs)
{
    const double before = threadCpuMs();
    const gint ready = g_poll(fds, count, timeoutMs);
    g_waitCpuMs += threadCpuMs() - before;
    return ready;
}

} // namespace

void countEventWaits()
{
    // Qt's event loop on the UI thread runs glib's default context.
    GMainContext* context = g_main_context_default();
    // Wrapping twice would store countedPoll as its own target, and the next wait would then call
    // itself without end.
    if (g_main_context_get_poll_func(context) == &countedPoll)
        return;
    g_poll = g_main_context_get_poll_func(context);
    g_main_context_set_poll_func(context, &countedPoll);
}

double eventWaitCpuMs()
{
    return g_waitCpuMs;
}

} // namespace kv::bench
