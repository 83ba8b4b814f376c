#pragma once
// The process-wide engine mutex. The audio path, the scheduler when it fires, compiles, rebuilds and
// every user-interface change to a running schematic hold it, each with an unlimited wait.
// Lock order everywhere: this mutex, then an engine's view mutex, then at most one leaf lock.

#include <mutex>

extern std::recursive_mutex g_engineMutex;

// Scope guard for the global engine mutex. Any thread.
using CEngineLock = std::lock_guard<std::recursive_mutex>;
