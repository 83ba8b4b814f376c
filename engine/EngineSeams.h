#pragma once
// What the engine asks of subsystems built after it: the schematic window, modules and the component
// classes whose lists it keeps, the sequencer, the host side, code modules and the fault record.
// Each later subsystem installs its part at start-up; until then an empty entry means "nothing
// there" and the engine goes on without it. Scripting hooks live with the timed events
// (engine/RubyEventHooks.h).

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Geometry.h"
#include "platform/win32/Types.h"

class CSynth;
class CInst;
class CInstCustom;
class CInstModuleGui;
class CInstWirelessOut;
class CInstFontEmbed;
class CInstPresetManager;
class CInstGoalProgress;
class CInstAllTeachingGoal;
class CInstVoicesToPoly;
class CInstOptionSelector;
class CSchematicWnd;
class CSeqManager;
class CStateData;
class CCodeModule;
class CMonoSoundProcess;
class CPolyVoicePool;
class IVstPlugin;

namespace Gdiplus {
class Graphics;
}

// ---- schematic window --------------------------------------------------------------------------
// Calls into the window bound to an engine (CSynth::m_pWnd). The engine paints on the
// user-interface thread only, holding its view mutex; IsVisible may be asked from any thread.
class IWindowSeam {
public:
    virtual ~IWindowSeam() = default;
    virtual bool IsVisible(CSchematicWnd* pWnd) = 0;
    virtual void RedrawItem(CSchematicWnd* pWnd, CInst* pItem) = 0;
    // rect: module pixels less the shown module's scroll.
    virtual void RedrawItemRect(CSchematicWnd* pWnd, CInst* pItem, const CRect& rect) = 0;
    // The window's zoom (pixels per grid unit) and scroll (module pixels); false keeps the engine's.
    virtual bool GetViewMapping(CSchematicWnd* pWnd, float& zoom, float& scrollX, float& scrollY)
    {
        (void)pWnd, (void)zoom, (void)scrollX, (void)scrollY;
        return false;
    }
    virtual void RedrawItemSides(CSchematicWnd* pWnd, CInst* pItem, bool bWide) = 0;
    virtual void RedrawView(CSchematicWnd* pWnd, UINT nFlags) = 0;
    // Drops and recreates the back buffers and repaints everything.
    virtual void RebuildView(CSchematicWnd* pWnd) { (void)pWnd; }
    // The window's full-screen flag.
    virtual bool IsFullScreen(CSchematicWnd* pWnd) { (void)pWnd; return false; }
    virtual void CaptureMouse(CSchematicWnd* pWnd) { (void)pWnd; }
    // Takes pData: the window records a change-data undo step from the component's current data to
    // pData and performs it; a window that records nothing deletes it.
    virtual void RecordDataChange(CSchematicWnd* pWnd, CInst* pInst, CStateData* pData);
    // An undoable connector command ("*Add" after, "*Delete" of connector index, numbered over the
    // inputs, then the outputs).
    virtual void ApplyConnectorCommand(CSchematicWnd* pWnd, CInst* pInst, int index, const CString& command)
    {
        (void)pWnd, (void)pInst, (void)index, (void)command;
    }
    // The navigator and bookmark panels show the changed schematic.
    virtual void RefreshPanels(CSchematicWnd* pWnd) { (void)pWnd; }
    // Delivers the notification messages waiting for the window.
    virtual void ProcessPendingMessages(CSchematicWnd* pWnd) { (void)pWnd; }
    virtual void StartEventPump(CSchematicWnd* pWnd) { (void)pWnd; }
    virtual void StopEventPump(CSchematicWnd* pWnd) { (void)pWnd; }
    // The character a key gives, 0 unless exactly one.
    virtual char TranslateKey(UINT nVirtKey, UINT nFlags) { (void)nVirtKey, (void)nFlags; return 0; }
    // The cursor show counter after the change.
    virtual int ShowCursor(bool bShow) { return bShow ? 0 : -1; }
    // The window's handle, for the clipboard, device contexts, the owner of boxes and popups, in-place
    // edits and notifications; null when it has none.
    virtual HWND GetWindowHandle(CSchematicWnd* pWnd) { (void)pWnd; return nullptr; }
};

// Main thread, at start-up (tests: around a case). Null removes the window side.
void SetWindowSeam(IWindowSeam* pSeam);
IWindowSeam* GetWindowSeam();

// ---- modules and component classes -------------------------------------------------------------
struct SModuleSeam {
    // The outer module of a new engine: type id 0, no parent, at (10, 10).
    CInstCustom* (*pfnCreateOuterModule)(CSynth* pSynth) = nullptr;
    // Deletes a module and everything in it; without it the engine deletes the module object only.
    void (*pfnDeleteModule)(CInstCustom* pModule) = nullptr;
    // The previous shown module re-derives its connector types.
    void (*pfnUpdateConnectorTypes)(CInstCustom* pModule) = nullptr;
    // The module that a module GUI sits in, or null.
    CInstCustom* (*pfnGetGuiModule)(CInstModuleGui* pGui) = nullptr;
    // Creates a component by type id (the factory), or null.
    CInst* (*pfnCreateInstById)(WORD typeId, CInstCustom* pParent, const float* pPosition) = nullptr;
    // Appends a component to a module's contents.
    void (*pfnAppendToModule)(CInstCustom* pModule, CInst* pInst) = nullptr;
    // Links the host-side components to the root module's inputs and outputs.
    void (*pfnLinkHostComponents)(CSynth* pSynth, const std::vector<CInst*>& hostComponents) = nullptr;
};

struct SComponentSeam {
    void (*pfnWirelessUnlinkAll)(CInstWirelessOut* pOut) = nullptr;
    void (*pfnWirelessReLink)(CInstWirelessOut* pOut) = nullptr;
    void (*pfnWirelessResolveLoadedLinks)(CInstWirelessOut* pOut) = nullptr;
    void (*pfnApplyProgramInputs)(CInstPresetManager* pManager, bool bFire) = nullptr;
    void (*pfnGoalProgressUpdate)(CInstGoalProgress* pProgress) = nullptr;
    CString (*pfnGoalGetLabel)(CInstAllTeachingGoal* pGoal) = nullptr;
    bool (*pfnGoalIsCompleted)(CInstAllTeachingGoal* pGoal) = nullptr;
    // Seconds from the engine's creation to the goal's completion.
    int (*pfnGoalCompletionSeconds)(CInstAllTeachingGoal* pGoal) = nullptr;
    void (*pfnGoalReset)(CInstAllTeachingGoal* pGoal) = nullptr;
    // The component's input-0 font files, relative ones resolved against sFolder.
    std::vector<CString> (*pfnFontEmbedFiles)(CInstFontEmbed* pEmbed, const CString& sFolder) = nullptr;
    void (*pfnSetFontsLoaded)(CInstFontEmbed* pEmbed, bool bAll) = nullptr;
    void (*pfnRebuildVoices)(CInstVoicesToPoly* pVoices, DWORD passId) = nullptr;
    void (*pfnReLinkVoices)(CInstVoicesToPoly* pVoices, DWORD passId) = nullptr;
    void (*pfnRenewVoiceData)(CInstVoicesToPoly* pVoices, DWORD passId) = nullptr;
    // The face of an option selector (until the drawing helpers exist, nothing is drawn).
    void (*pfnDrawOptionSelectorFace)(CInstOptionSelector* pSelector, Gdiplus::Graphics* pGraphics,
                                      const Gdiplus::PointF& position, float scale) = nullptr;
};

// ---- sequencer, host side, sound ---------------------------------------------------------------
struct SHostSeam {
    CSeqManager* (*pfnCreateSeqManager)(CSynth* pSynth) = nullptr;
    void (*pfnDeleteSeqManager)(CSeqManager* pManager) = nullptr;
    void (*pfnSeqSetSampleRate)(CSeqManager* pManager, float rate) = nullptr;
    // Audio thread, around a device block: the plan under the global mutex, the finish after the
    // end points were told.
    void (*pfnSeqPlanBlock)(CSeqManager* pManager, int nFrames) = nullptr;
    void (*pfnSeqFinishBlock)(CSeqManager* pManager) = nullptr;
    void (*pfnVstUpdateParameters)(IVstPlugin* pPlugin) = nullptr;
    // The host side follows the size of the module GUI's panel.
    void (*pfnFollowGuiArea)(CSynth* pSynth, CInstModuleGui* pGui) = nullptr;
    // A notification message to the application's main window; false when there is none.
    bool (*pfnNotifyMainWindow)(CSynth* pSynth, int nCode) = nullptr;
    // Sends a MIDI message to the engine's PC-keyboard MIDI input.
    void (*pfnPcKeyboardMidi)(CSynth* pSynth, BYTE status, BYTE note, BYTE velocity) = nullptr;
    // Reads the goal list of a zipped schematic file; false when it cannot be read.
    bool (*pfnReadZippedGoals)(const CString& sPath, std::vector<CString>& lines) = nullptr;
};

struct SSoundSeam {
    // Ends every voice, re-runs the main data initialisation and the init code.
    void (*pfnResetSound)(CSynth* pSynth) = nullptr;
    void (*pfnCompileSound)(CSynth* pSynth) = nullptr;
    // Reconfigures the open audio device for the rate; false when the device refuses it.
    bool (*pfnReconfigureSampleRate)(CSynth* pSynth, float rate) = nullptr;
    // Stops the audio stream for a silencing bulk change; true when one was running.
    bool (*pfnStopAudio)(CSynth* pSynth) = nullptr;
    void (*pfnRestartAudio)(CSynth* pSynth) = nullptr;
    // Fires the outputs of the device components that show the engine's error text.
    void (*pfnShowErrorText)(CSynth* pSynth) = nullptr;
    // Stops and deletes every sounding voice.
    void (*pfnReleaseVoices)(CSynth* pSynth) = nullptr;
    // Refreshes the voice pools after a bulk change that did not recompile.
    void (*pfnRefreshVoicePools)(CSynth* pSynth) = nullptr;
    // Detaches the engine from the audio outputs it is bound to (destruction).
    void (*pfnDetachOutputs)(CSynth* pSynth) = nullptr;
};

// ---- code modules and the fault record ---------------------------------------------------------
struct SCodeSeam {
    // Appends section n; answers the length it took (written only when it fits).
    int (*pfnCopySection)(CCodeModule* pModule, int nSection, BYTE* pBuffer, int nCapacity) = nullptr;
    void (*pfnAddSoundProcess)(CCodeModule* pModule, CMonoSoundProcess* pProcess) = nullptr;
    void (*pfnRemoveSoundProcess)(CCodeModule* pModule, CMonoSoundProcess* pProcess) = nullptr;
    void (*pfnDetachAll)(CCodeModule* pModule) = nullptr;
    void (*pfnSetVariableOffset)(CCodeModule* pModule, const CString& sName, int nOffset) = nullptr;
    void (*pfnWriteLanes)(CCodeModule* pModule, DWORD triggerId, BYTE* pBlock) = nullptr;
    CCodeModule* (*pfnClone)(CCodeModule* pModule) = nullptr;
    void (*pfnDeleteModule)(CCodeModule* pModule) = nullptr;
    void (*pfnAddVoicePool)(CCodeModule* pModule, CPolyVoicePool* pPool) = nullptr;
    void (*pfnRemoveVoicePool)(CCodeModule* pModule, CPolyVoicePool* pPool) = nullptr;
    std::vector<CString> (*pfnGetVariableNames)(CCodeModule* pModule) = nullptr;

    CCodeModule* (*pfnFindCachedCodeModule)(const CString& sKey, bool bCreate) = nullptr;
    CCodeModule* (*pfnAssembleCachedCodeModule)(const CString& sKey, const CString& sText, int nTargetMode) = nullptr;
    int (*pfnCopyCachedCodeSection)(const CString& sText, BYTE* pBuffer, int nCapacity, int nSection) = nullptr;
    int (*pfnCopyConversionStubSection)(int nStub, BYTE* pBuffer, int nCapacity) = nullptr;

    // The fault record: buffer start, size and fault address; false when nothing is recorded.
    bool (*pfnGetCodeFaultInfo)(const BYTE*& pStart, int& nSize, const BYTE*& pAddress) = nullptr;
    void (*pfnClearCodeFault)() = nullptr;
    CString (*pfnDisassembleCode)(const BYTE* pCode, int nLength, int nStart, int nLimit) = nullptr;
};

// The tables are process-wide. Main thread, at start-up or around a test; readers on any thread.
SModuleSeam& GetModuleSeam();
SComponentSeam& GetComponentSeam();
SHostSeam& GetHostSeam();
SSoundSeam& GetSoundSeam();
SCodeSeam& GetCodeSeam();
// Every table back to empty and no window seam (tests and shut-down).
void ResetEngineSeams();
