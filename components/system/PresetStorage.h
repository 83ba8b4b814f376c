#pragma once
// CInstPresetStorage: a component that collects the preset components linked to its output 0 and
// writes and reads their values, as a binary preset chunk ("QnCc" current program, "QnCa" all) or as
// the plain-text preset table. The preset manager and the preset file and text components derive
// from it.

#include <vector>

#include "core/Inst.h"

class CArchive;
class CInstPresetBase;
class CPresetTextReader;

class CInstPresetStorage : public CInst {
public:
    using CInst::CInst;

    // ---- collecting (PresetStorage.cpp) ----------------------------------------------------------
    // In link order: every linked component that answers IsInPresets.
    std::vector<CInstPresetBase*> CollectPresets();
    // Automatable ones first, then by ascending order; equal keys keep link order.
    std::vector<CInstPresetBase*> CollectPresetsInHostOrder();
    // By ascending order only (stable).
    std::vector<CInstPresetBase*> CollectPresetsInOrder();
    // Sum of GetParameterCount over the automatable collected components.
    int CountAutomatableParameters();

    // ---- binary chunk (PresetStorage.cpp) ----------------------------------------------------------
    // Returns the first component's program count (0 without one); names holds exactly the names
    // written on return.
    int WritePresetChunk(CArchive& ar, std::vector<CString>& names, bool bCurrentOnly, bool bWithLive);
    // Reads into the stored programs; appends the chunk's names; the chunk's current program, or -1.
    int ReadPresetChunk(CArchive& ar, std::vector<CString>& names, bool bCurrentOnly);
    // "/C/" and an int32 version.
    static void WriteVersionHeader(CArchive& ar, int version);
    // False, with the read position restored, when no header is there.
    static bool ReadVersionHeader(CArchive& ar, int& version);

    // ---- plain-text table (PresetTable.cpp) ----------------------------------------------------------
    // Replaces text by the table; 1 when bCurrentOnly, else the first component's program count.
    int WritePresetTable(CString& text, std::vector<CString>& names, bool bCurrentOnly);
    // Consumes text; stores into the stored programs; appends the header row's names.
    bool ReadPresetTable(CString& text, std::vector<CString>& names, bool bCurrentOnly);

private:
    bool ReadPresetRows(CPresetTextReader& text, std::vector<CString>& names, bool bCurrentOnly);
};
