#pragma once
// An engine's module with a preset storage component of a chosen type, inputs fed by value sources,
// and one preset of each kind (Float, Bool, String, Float Array) linked from the storage's output 0,
// named and with three programs: what the preset readers read into.

#include <memory>
#include <vector>

#include "FuzzModule.h"
#include "components/system/PresetBase.h"
#include "components/system/PresetStorage.h"

class CFuzzPresets {
public:
    explicit CFuzzPresets(WORD storageTypeId);
    ~CFuzzPresets();
    CFuzzPresets(const CFuzzPresets&) = delete;
    CFuzzPresets& operator=(const CFuzzPresets&) = delete;

    CInstPresetStorage* Storage() const { return m_pStorage; }
    // Feeds input index of the storage with a text, a whole number or a boolean.
    void FeedText(int index, const CString& text);
    void FeedInt(int index, int value);
    void FeedBool(int index, bool value);
    const std::vector<CInstPresetBase*>& Presets() const { return m_presets; }

private:
    CFuzzModule m_module;
    CInstPresetStorage* m_pStorage = nullptr;
    std::vector<CInstPresetBase*> m_presets;
};
