// What the UI thread's waits for events cost it in CPU time. Waiting is not work, yet on a virtual
// machine the way out of a wait can keep the thread on its core for milliseconds (a timer being
// cancelled behind a core the host has preempted), and the thread's CPU clock counts that.
#pragma once

namespace kv::bench {

// Starts counting, if not yet: wraps the poll of the UI thread's event loop. Call on the UI thread.
void countEventWaits();
// The UI thread's CPU time inside its waits for events since counting started, in ms.
double eventWaitCpuMs();

} // namespace kv::bench
