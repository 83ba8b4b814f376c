#pragma once
// The module and contents records, the persisted form of every schematic, and the "MODULE"
// resources of the built-in panels. The readers and writers are CInstCustom::Load/Save,
// CModuleContents::Load/Save and CInstCustom::LoadFromResource.

#include <stdexcept>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

// The resource type of built-in modules.
constexpr const char* kModuleResourceType = "MODULE";
// Bytes of a resource before the record: the 32-bit length and the 16-bit version.
constexpr int kModuleResourceHeader = 6;

// Component and link counts are stored in 16 bits and read back signed.
constexpr int kMaxRecordCount = 32767;
// A contents count byte of this value is followed by a 16-bit count (from version 107 on).
constexpr BYTE kLongCountEscape = 255;
// The type id written in place of a module left out of an export.
constexpr SHORT kPurgedTypeId = -1;

// GUI mode byte of the module record.
constexpr BYTE kGuiModeNone = 0;
constexpr BYTE kGuiModeProperties = 1;
constexpr BYTE kGuiModePropertiesWithFront = 3;
constexpr BYTE kGuiModeFrontPanel = 254;

// While set, boundary typing keeps typed but unlinked module connectors as they were read.
// Process-wide and unlocked: the thread that loads the schematic.
void SetTypesFromLoad(bool on);
bool IsTypesFromLoad();

// Raised by the writers for a module that a record cannot hold (more than 32767 components or links).
class CModuleSaveError : public std::runtime_error {
public:
    explicit CModuleSaveError(const CString& text) : std::runtime_error(text.str()) {}
};
