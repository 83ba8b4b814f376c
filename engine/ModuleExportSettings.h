#pragma once
// The settings an export dialog keeps per module; the export subsystem's record groups derive from it.

class CModuleExportSettings {
public:
    virtual ~CModuleExportSettings() = default;
};
