#include "plugin/PluginArchive.h"

#include "core/Inst.h"
#include "core/InstFactory.h"
#include "core/ItemPath.h"
#include "plugin/AppInfo.h"
#include "plugin/BitmapStore.h"
#include "plugin/FontStore.h"

namespace {

// Components write indices into the pruned bitmap list, so the list comes back only after the root.
void SaveBitmapsAndRoot(CArchive& ar, CBitmapStore& bitmaps, CInst* pRoot, const std::vector<int>& presetManagerPath)
{
    bitmaps.PrepareSave();
    struct CRestore {
        CBitmapStore& m_store;
        ~CRestore() { m_store.RestoreAfterSave(); }
    } restore{bitmaps};
    bitmaps.Save(ar);
    if (pRoot)
        pRoot->Save(ar);
    WriteItemPath(ar, presetManagerPath);
}

} // namespace

void WritePluginArchive(CArchive& ar, const CPluginHeader& header, const CFontStore& fonts, CBitmapStore& bitmaps,
                        CInst* pRoot, const std::vector<int>& presetManagerPath,
                        const std::vector<int>& delayCompensationPath)
{
    header.Write(ar);
    fonts.Save(ar);
    SaveBitmapsAndRoot(ar, bitmaps, pRoot, presetManagerPath);
    WriteItemPath(ar, delayCompensationPath);
}

void ReadPluginArchive(CArchive& ar, CFontStore& fonts, CBitmapStore& bitmaps, CInstCustom* pTop,
                       CPluginArchiveContents& out)
{
    out.m_header.Read(ar);
    fonts.Load(ar, kCurrentFileVersion);
    bitmaps.Load(ar, kCurrentFileVersion);
    out.m_pRoot.reset(ReadRequiredInstFromArchive(ar, static_cast<WORD>(kCurrentFileVersion), pTop));
    bitmaps.FinishLoad();
    out.m_presetManagerPath = ReadItemPath(ar);
    out.m_delayCompensationPath = ReadItemPath(ar);
}

void WriteExeArchive(CArchive& ar, const CExeArchiveHeader& header, const CFontStore& fonts, CBitmapStore& bitmaps,
                     CInst* pRoot, const std::vector<int>& presetManagerPath)
{
    // Its meaning is the executable template's; only the value and place are fixed.
    constexpr float kExeConstant = 8.0f;
    ar << header.m_name << header.m_panelWidth << header.m_panelHeight << header.m_nOptionBits << header.m_zoom
       << kExeConstant << header.m_nModuleCount << static_cast<BYTE>(header.m_bWaveTableFiles ? 0 : 1)
       << header.m_nCodeBufferSize << header.m_nRubyTimeout;
    fonts.Save(ar);
    SaveBitmapsAndRoot(ar, bitmaps, pRoot, presetManagerPath);
    const BYTE colour[3] = {static_cast<BYTE>(header.m_backgroundColor >> 16),
                            static_cast<BYTE>(header.m_backgroundColor >> 8), static_cast<BYTE>(header.m_backgroundColor)};
    ar.Write(colour, sizeof colour);
}
