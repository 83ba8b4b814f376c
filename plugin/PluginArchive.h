#pragma once
// The plug-in archive: header, fonts block, bitmaps block, the root module's record, then the
// item paths of the preset manager and of the delay compensation. Nothing follows the second path.

#include <functional>
#include <memory>
#include <vector>

#include "platform/mfc/Archive.h"
#include "plugin/PluginHeader.h"

class CInst;
class CInstCustom;
class CSynth;
class CFontStore;
class CBitmapStore;

struct CPluginArchiveContents {
    CPluginHeader m_header;
    std::unique_ptr<CInst> m_pRoot;
    // Item paths from the root (core/ItemPath.h), as stored; empty for none. Resolving them is the
    // caller's.
    std::vector<int> m_presetManagerPath;
    std::vector<int> m_delayCompensationPath;
};

// Main thread. The bitmap store is pruned for the save and restored afterwards, also on an error.
void WritePluginArchive(CArchive& ar, const CPluginHeader& header, const CFontStore& fonts, CBitmapStore& bitmaps,
                        CInst* pRoot, const std::vector<int>& presetManagerPath,
                        const std::vector<int>& delayCompensationPath);
// Main thread. The blocks and the root are read with this build's file version; the root's parent
// is pTop (adding it to pTop's components is the caller's). A root record of an unknown type is
// an error rather than nothing. Errors pass on (CInstLoadError, CArchiveException).
void ReadPluginArchive(CArchive& ar, CFontStore& fonts, CBitmapStore& bitmaps, CInstCustom* pTop,
                       CPluginArchiveContents& out);

// Runs read with the engine as a runtime reads its exported archive: loading, reading, compiled
// form and export set; all but loading are cleared afterwards, also on an error. Main thread.
void ReadInExportedForm(CSynth& synth, const std::function<void()>& read);

// The bitmaps block and the root's record, then the preset manager's path when one is given. The
// bitmap store is pruned for the save and restored afterwards, also on an error. Main thread.
void WriteBitmapsAndRoot(CArchive& ar, CBitmapStore& bitmaps, CInst* pRoot, const std::vector<int>* pPresetManagerPath);
// The fonts block, the bitmaps block and the root's record (owned by the caller; its parent is
// pTop), read with the given file version. Errors pass on; the root is not leaked then.
CInst* ReadBlocksAndRoot(CArchive& ar, CFontStore& fonts, CBitmapStore& bitmaps, CInstCustom* pTop, int version);

// Option bits of the executable archive.
enum : int {
    kExeOptionDevicesMenu = 0x01,
    kExeOptionRightClickMenu = 0x02,
    kExeOptionStartAudio = 0x04,
    kExeOptionEscQuits = 0x08,
    kExeOptionFullScreen = 0x10,
    kExeOptionLoadingScreen = 0x20,
};

// The fields that open an executable archive (it has no plug-in header).
struct CExeArchiveHeader {
    CString m_name;
    float m_panelWidth = 0.0f;    // times the zoom
    float m_panelHeight = 0.0f;
    int m_nOptionBits = 0;
    float m_zoom = 0.0f;
    int m_nModuleCount = 0;
    bool m_bWaveTableFiles = false;   // the option; the file holds its inverse
    int m_nCodeBufferSize = 0;
    int m_nRubyTimeout = 0;
    // Opaque 0xFFRRGGBB, written at the very end as red, green, blue; white when there is none.
    DWORD m_backgroundColor = 0xFFFFFFFF;
};

// Main thread. Header items, fonts, bitmaps, root, preset-manager path, then the colour bytes;
// the bitmap store is restored before the colour is written, also on an error.
void WriteExeArchive(CArchive& ar, const CExeArchiveHeader& header, const CFontStore& fonts, CBitmapStore& bitmaps,
                     CInst* pRoot, const std::vector<int>& presetManagerPath);

struct CExeArchiveContents {
    CExeArchiveHeader m_header;
    std::unique_ptr<CInst> m_pRoot;
    std::vector<int> m_presetManagerPath;   // as stored, unresolved
};
// Main thread. The runtime's reader of what WriteExeArchive writes; as ReadPluginArchive, with
// this build's file version and pTop as the root's parent. Errors pass on.
// onHeader, when given, hears the header as soon as it is read, before the schematic.
void ReadExeArchive(CArchive& ar, CFontStore& fonts, CBitmapStore& bitmaps, CInstCustom* pTop,
                    CExeArchiveContents& out, const std::function<void(const CExeArchiveHeader&)>& onHeader = {});
