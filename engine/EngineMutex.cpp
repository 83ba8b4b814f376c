#include "engine/EngineMutex.h"

std::recursive_mutex g_engineMutex;
