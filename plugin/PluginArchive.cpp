#include "plugin/PluginArchive.h"

#include "core/Inst.h"
#include "core/InstFactory.h"
#include "core/ItemPath.h"
#include "engine/Synth.h"
#include "plugin/AppInfo.h"
#include "plugin/BitmapStore.h"
#include "plugin/FontStore.h"
#include "platform/mfc/Exceptions.h"

// Components write indices into the pruned bitmap list, so the list comes back only after the root.
void WriteBitmapsAndRoot(CArchive& ar, CBitmapStore& bitmaps, CInst* pRoot, const std::vector<int>* pPresetManagerPath)
{
    bitmaps.PrepareSave();
    struct CRestore {
        CBitmapStore& m_store;
        ~CRestore() { m_store.RestoreAfterSave(); }
    } restore{bitmaps};
    bitmaps.Save(ar);
    if (pRoot)
        pRoot->Save(ar);
    if (pPresetManagerPath)
        WriteItemPath(ar, *pPresetManagerPath);
}

CInst* ReadBlocksAndRoot(CArchive& ar, CFontStore& fonts, CBitmapStore& bitmaps, CInstCustom* pTop, int version)
{
    fonts.Load(ar, version);
    bitmaps.Load(ar, version);
    std::unique_ptr<CInst> pRoot(ReadRequiredInstFromArchive(ar, static_cast<WORD>(version), pTop));
    bitmaps.FinishLoad();
    return pRoot.release();
}

void WritePluginArchive(CArchive& ar, const CPluginHeader& header, const CFontStore& fonts, CBitmapStore& bitmaps,
                        CInst* pRoot, const std::vector<int>& presetManagerPath,
                        const std::vector<int>& delayCompensationPath)
{
    header.Write(ar);
    fonts.Save(ar);
    WriteBitmapsAndRoot(ar, bitmaps, pRoot, &presetManagerPath);
    WriteItemPath(ar, delayCompensationPath);
}

void ReadPluginArchive(CArchive& ar, CFontStore& fonts, CBitmapStore& bitmaps, CInstCustom* pTop,
                       CPluginArchiveContents& out)
{
    out.m_header.Read(ar);
    out.m_pRoot.reset(ReadBlocksAndRoot(ar, fonts, bitmaps, pTop, kCurrentFileVersion));
    out.m_presetManagerPath = ReadItemPath(ar);
    out.m_delayCompensationPath = ReadItemPath(ar);
}

// Its meaning is the executable template's; only the value and place are fixed.
constexpr float kExeConstant = 8.0f;

void WriteExeArchive(CArchive& ar, const CExeArchiveHeader& header, const CFontStore& fonts, CBitmapStore& bitmaps,
                     CInst* pRoot, const std::vector<int>& presetManagerPath)
{
    ar << header.m_name << header.m_panelWidth << header.m_panelHeight << header.m_nOptionBits << header.m_zoom
       << kExeConstant << header.m_nModuleCount << static_cast<BYTE>(header.m_bWaveTableFiles ? 0 : 1)
       << header.m_nCodeBufferSize << header.m_nRubyTimeout;
    fonts.Save(ar);
    WriteBitmapsAndRoot(ar, bitmaps, pRoot, &presetManagerPath);
    const BYTE colour[3] = {static_cast<BYTE>(header.m_backgroundColor >> 16),
                            static_cast<BYTE>(header.m_backgroundColor >> 8), static_cast<BYTE>(header.m_backgroundColor)};
    ar.Write(colour, sizeof colour);
}

void ReadExeArchive(CArchive& ar, CFontStore& fonts, CBitmapStore& bitmaps, CInstCustom* pTop,
                    CExeArchiveContents& out, const std::function<void(const CExeArchiveHeader&)>& onHeader)
{
    CExeArchiveHeader& header = out.m_header;
    float constant = 0.0f;
    BYTE noWaveTableFiles = 0;
    ar >> header.m_name >> header.m_panelWidth >> header.m_panelHeight >> header.m_nOptionBits >> header.m_zoom >>
        constant >> header.m_nModuleCount >> noWaveTableFiles >> header.m_nCodeBufferSize >> header.m_nRubyTimeout;
    header.m_bWaveTableFiles = noWaveTableFiles == 0;
    if (onHeader)
        onHeader(header);
    out.m_pRoot.reset(ReadBlocksAndRoot(ar, fonts, bitmaps, pTop, kCurrentFileVersion));
    out.m_presetManagerPath = ReadItemPath(ar);
    BYTE colour[3] = {0, 0, 0};
    if (ar.Read(colour, sizeof colour) != sizeof colour)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    header.m_backgroundColor = 0xFF000000u | static_cast<DWORD>(colour[0]) << 16 | static_cast<DWORD>(colour[1]) << 8 |
                               colour[2];
}

void ReadInExportedForm(CSynth& synth, const std::function<void()>& read)
{
    synth.m_loading = 1;
    synth.m_reading = 1;
    synth.m_compiledForm = 1;
    synth.m_export = 1;
    try {
        read();
    } catch (...) {
        synth.m_reading = synth.m_compiledForm = synth.m_export = 0;
        throw;
    }
    synth.m_reading = synth.m_compiledForm = synth.m_export = 0;
}
