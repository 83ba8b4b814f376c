#pragma once
// The nine built-in panel modules that property components show as their editing panels, kept as
// resources of type "MODULE" (ids 4000 to 4008) in the module record form. Each is described by a
// table of components and links (core/BuiltinModules.inc) and written by the module record writer
// when the resources are first needed.

#include <span>
#include <vector>

#include "platform/win32/Types.h"

constexpr WORD kFirstBuiltinModuleId = 4000;
constexpr int kBuiltinModuleCount = 9;

struct SBuiltinComponent {
    WORD typeId;
    float x;
    float y;
    const char* label;
};

// Output `output` of component `from` to input `input` of component `to`, by contents index.
struct SBuiltinLink {
    short from;
    BYTE output;
    short to;
    BYTE input;
};

struct SBuiltinModule {
    WORD resourceId;
    const char* label;
    float zoom;
    float originX;
    float originY;
    float x;
    float y;
    int width;
    int height;
    short syncId;
    std::span<const SBuiltinComponent> components;
    std::span<const SBuiltinLink> links;
};

std::span<const SBuiltinModule> GetBuiltinModules();
// The description of a resource id, or null.
const SBuiltinModule* FindBuiltinModule(WORD resourceId);

// The resource form of a description: the 32-bit length, the 16-bit version, the module record.
// Throws CInstLoadError when a component of the description has no creator. Main thread.
std::vector<BYTE> EncodeBuiltinModule(const SBuiltinModule& module);

// Registers the nine resources, once per process; LoadFromResource calls it. Main thread.
void RegisterBuiltinModules();
