#pragma once
// The identity of the plug-in that the editor exports from a schematic, carried by the schematic:
// twelve inputs that the export dialogs read when they open. No outputs, no data, no triggers.
// Main thread.

#include <memory>

#include "core/Inst.h"
#include "platform/win32/Guid.h"

class IPluginInfo;

class CInstVstPluginInfo : public CInst {
public:
    CInstVstPluginInfo(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstVstPluginInfo() override;

    CString GetName() override;
    CString GetDescription() override;

    // Each accessor reads its input with a new trigger id.
    // The category text of input 0 as one of the sub-category indices; when it names none, 0 for
    // an effect and 19 for an instrument.
    int GetCategoryIndex();
    // False when the category text holds "instrument" in any letter case.
    bool IsEffect();
    CString GetCategoryText() { return GetText(0); }
    CString GetPluginName() { return GetText(1); }
    CString GetVendorName() { return GetText(2); }
    // Input 3 written as a decimal number; empty when it has no link.
    CString GetVersionText();
    CString GetVst2UniqueId() { return GetText(4); }
    // Input 5 with or without braces and blanks round it; all zero when it is no GUID.
    GUID GetClassId();
    CString GetEmail() { return GetText(6); }
    CString GetUrl() { return GetText(7); }
    bool GetHostEditorResizing() { return GetFlag(8); }
    bool GetCreateWavetableFiles() { return GetFlag(9); }
    bool GetEmbedAllDlls() { return GetFlag(10); }
    CString GetExportFolder() { return GetText(11); }

    // What the export dialogs read (FindPluginInfo).
    const IPluginInfo* GetReader() const { return m_pReader.get(); }

private:
    CString GetText(int input);
    bool GetFlag(int input);

    std::unique_ptr<IPluginInfo> m_pReader;
};
