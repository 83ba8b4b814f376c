#pragma once
// CInstCustom, the module: a component that holds a schematic of its own (components and links in
// its CModuleContents), shows one input per inner CInstAllIn and one output per inner CInstAllOut,
// keeps its module GUIs and hidden panel sets, its sync id and its error-inside flag.
//
// Modules are built, loaded, edited and destroyed on the main thread (under the global engine mutex
// while the engine runs). The forwarded R2L_ and L2R_ operations run on whichever thread holds the
// global engine mutex.

#include <memory>
#include <vector>

#include "core/Inst.h"
#include "core/ModuleForwarders_p.h"

class CModuleContents;
class CInstWirelessIn;
class CInstAllIn;
class CInstAllOut;
class CInstPresetManager;
class CBundleWriter;
class CExportExeSettings;
class CExportVst2Settings;
class CExportVst3Settings;

// ---- module GUI components as the module sees them ------------------------------------------------
// The module GUI component's code installs these; until then a GUI answers by its type id (1192 and
// 400 are properties panels), framed, size 0 x 0, no items. Main thread, at start-up or around a test.
struct SModuleGuiAccess {
    bool (*pfnIsPropertiesGui)(CInstModuleGui* pGui) = nullptr;
    bool (*pfnIsFramed)(CInstModuleGui* pGui) = nullptr;
    bool (*pfnIsViewUnlinked)(CInstModuleGui* pGui) = nullptr;
    // The module body size in grid units that the GUI holds.
    Gdiplus::SizeF (*pfnGetSize)(CInstModuleGui* pGui) = nullptr;
    void (*pfnSetSize)(CInstModuleGui* pGui, const Gdiplus::SizeF& size) = nullptr;
    // The panel's place in the module body (x, y, width, height).
    Gdiplus::RectF (*pfnGetPanelRect)(CInstModuleGui* pGui) = nullptr;
    void (*pfnSetPanelRect)(CInstModuleGui* pGui, const Gdiplus::RectF& rect, bool notify) = nullptr;
    void (*pfnApplyAttachedEdges)(CInstModuleGui* pGui) = nullptr;
    int (*pfnGetAttachFlags)(CInstModuleGui* pGui) = nullptr;
    bool (*pfnIsShownInParent)(CInstModuleGui* pGui) = nullptr;
    void (*pfnSetShownInParent)(CInstModuleGui* pGui, bool shown) = nullptr;
    bool (*pfnGetGuiItems)(CInstModuleGui* pGui, std::vector<CGuiItemRef>& items) = nullptr;
    bool (*pfnGetWirelessTargets)(CInstModuleGui* pGui, std::vector<CInst*>& targets,
                                  CInstWirelessOut*& pOut) = nullptr;
};
SModuleGuiAccess& GetModuleGuiAccess();

// ---- hidden panel sets ----------------------------------------------------------------------------
// A hidden front panel or properties panel that a module owns while it has no explicit panel of that
// kind. The panel code derives the two kinds and installs their creators. Main thread.
class CImplicitPanelSet {
public:
    virtual ~CImplicitPanelSet() = default;
    virtual bool IsEnabled() const = 0;
    // Switched off for an explicit panel; comes back when that panel goes.
    virtual bool IsReEnablePending() const = 0;
    // Always clears the re-enable mark.
    virtual void Enable(bool on) = 0;
    // An enabled set switches off and marks itself for re-enabling.
    virtual void Displace() = 0;
    virtual void Load(CArchive& ar, short version) = 0;
    virtual void Save(CArchive& ar) = 0;
    virtual CInstModuleGui* GetGui() const = 0;
    // The View receiver (front panel set only; null otherwise) and the sender.
    virtual CInst* GetWirelessIn() const = 0;
    virtual CInst* GetWirelessOut() const = 0;
    // Moves the receiver after those already there (front panel set only).
    virtual void RaiseReceiverOrder(int amount) = 0;
};

struct SImplicitPanelFactory {
    CImplicitPanelSet* (*pfnCreateGuiSet)(CInstCustom* pModule, bool enabled) = nullptr;
    CImplicitPanelSet* (*pfnCreatePropertiesSet)(CInstCustom* pModule, bool enabled) = nullptr;
};
// Main thread, at start-up or around a test.
SImplicitPanelFactory& GetImplicitPanelFactory();

// ---- services of later subsystems ------------------------------------------------------------------
struct SModuleServices {
    // The text of a help component (type id 170).
    CString (*pfnGetHelpText)(CInst* pHelp) = nullptr;
    // Re-links the "Properties" wireless outputs of the module and of its hidden properties set.
    void (*pfnRelinkPropertiesOuts)(CInstCustom* pModule) = nullptr;
    // One step on for the load/save progress counter (its cancelled flag is read through
    // GetLoadCancelQuery, core/Inst.h).
    void (*pfnAdvanceProgress)(CLoadProgress* pProgress, int steps) = nullptr;
    // Shift or Control held: a cancelled counter does not end a module load then.
    bool (*pfnIsShiftOrControlDown)() = nullptr;
    // The exported program's start-up notifier hears that a module finished loading.
    void (*pfnNotifyStartup)(CSynth* pSynth) = nullptr;
};
// Main thread, at start-up or around a test.
SModuleServices& GetModuleServices();

// The module's parts of the engine seams and of the link seams (outer module creation and deletion,
// appending to a module, error inside, creation version, exclusion from export). Main thread, at
// start-up; tests call it after resetting the seams.
void InstallModuleSeams();

// Modules are type id 1; 542 and 543 are read as 1.
constexpr WORD kModuleTypeId = 1;
// A new module's own panel size in grid units.
constexpr int kModuleDefaultWidth = 6;
constexpr int kModuleDefaultHeight = 3;
// The help component that a module's help text comes from.
constexpr WORD kHelpComponentTypeId = 170;

class CInstCustom : public CInst {
public:
    CInstCustom(WORD typeId, CInstCustom* pParent, const float* pPosition, CSynth* pSynth = nullptr);
    ~CInstCustom() override;

    // ---- contents and lists -----------------------------------------------------------------------
    CModuleContents& GetModuleContents() const { return *m_pContents; }
    // The contents' component list (index = contents index) and link list.
    std::vector<CInst*>& GetContents();
    std::vector<CLink*>& GetLinks();
    // Components that get Attach and Detach with the module, in registration order.
    std::vector<CInst*>& GetAttachList() { return m_attachList; }
    // Entry n serves input (output) connector n; not owned.
    std::vector<CInstAllIn*>& GetAllIns() { return m_allIns; }
    std::vector<CInstAllOut*>& GetAllOuts() { return m_allOuts; }
    CInstAllIn* GetAllIn(int n) const;
    CInstAllOut* GetAllOut(int n) const;

    // ---- fields -----------------------------------------------------------------------------------
    float GetZoom() const { return m_zoom; }
    void SetZoom(float zoom) { m_zoom = zoom; }
    Gdiplus::PointF GetViewOrigin() const { return Gdiplus::PointF(m_viewOriginX, m_viewOriginY); }
    void SetViewOrigin(const Gdiplus::PointF& origin);
    // The module's own panel size, used while no GUI is current.
    int GetOwnWidth() const { return m_width; }
    int GetOwnHeight() const { return m_height; }
    void SetOwnSize(int width, int height);
    short GetCreatedVersion() const { return m_createdVersion; }
    bool IsPanelHidden() const { return m_panelHidden != 0; }
    void SetPanelHidden(bool hidden) { m_panelHidden = hidden ? 1 : 0; }
    BYTE GetShiftX() const { return m_shiftX; }
    BYTE GetShiftY() const { return m_shiftY; }
    void SetShift(BYTE x, BYTE y);
    short GetSyncId() const { return m_syncId; }
    bool IsPropertiesPinned() const { return m_propertiesPinned != 0; }
    void SetPropertiesPinned(bool pinned) { m_propertiesPinned = pinned ? 1 : 0; }
    bool IsPurgeable() const { return m_purgeable != 0; }
    void SetPurgeable(bool purgeable) { m_purgeable = purgeable ? 1 : 0; }
    bool IsPressed() const { return m_pressed != 0; }
    void SetPressed(bool pressed) { m_pressed = pressed ? 1 : 0; }
    bool IsErrorInside() const { return m_errorInside != 0; }
    CInstPresetManager* GetPresetManager() const { return m_pPresetManager; }
    // The preset manager placed directly in this module registers (null unregisters).
    void SetPresetManager(CInstPresetManager* pManager) { m_pPresetManager = pManager; }

    // ---- overridden CInst operations (this module's own) ------------------------------------------
    CString GetName() override;
    CString GetDescription() override;
    // The module record after its type id; archive and load errors pass to the caller.
    void Load(CArchive& ar, short version) override;
    void Save(CArchive& ar) override;
    void Detach(CInst* pArg) override;
    void Attach(CInst* pArg) override;
    void Init() override;
    void Start() override;
    bool IsResizable() override { return true; }
    bool IsModule() override { return true; }
    // 38 while the module holds an external wireless sender, else 0.
    int GetWirelessFlags() override;
    bool IsModule2() override { return true; }
    bool HasError() override { return m_errorInside != 0; }
    bool CanRenameInput(int inputIndex) override;
    bool CanRenameOutput(int outputIndex) override;
    bool RenamesConnectors() override;
    bool CanOutputTakeType(int outputIndex) override;
    bool CanInputTakeType(int inputIndex) override;
    void RebuildRules() override;
    void NotifyContents() override;

    // ---- boundary typing and forwarding (core/ModuleForwarding.cpp) ---------------------------------
    void OnInputLinkChanged(int inputIndex) override;
    void OnOutputLinkChanged(int outputIndex) override;
    void SetInputType(int index, int connectorType) override;
    void SetOutputType(int index, int connectorType) override;
    bool IsInputTemplate(int index) override;
    bool IsOutputTemplate(int index) override;
    bool IsInputStream(int index) override;
    bool IsOutputStream(int index) override;
    std::vector<int> GetInputTypes(int index) override;
    std::vector<int> GetOutputTypes(int index) override;
    bool HasInputMonoProcess(CMonoSoundProcess* pProcess) override;
    bool HasOutputMonoProcess(CMonoSoundProcess* pProcess) override;

    // R2L_ requests at output n go to inner CInstAllOut n, L2R_ notices at input n to inner
    // CInstAllIn n. Thread holding the global engine mutex.
    QN_R2L_FORWARDERS(QN_DECLARE_PASS, QN_DECLARE_ANSWER, pPartner)
    QN_L2R_FORWARDERS(QN_DECLARE_PASS, QN_DECLARE_ANSWER, pPartner)
    // Not in the shared lists: this side handles them its own way.
    void R2L_InitData(DWORD id, CMonoSoundProcess* pProcess, int index) override;
    int L2R_GetInputType(DWORD id, int index) override;
    void L2R_ReLinkType(DWORD id, int index) override;
    void R2L_SetInOutType(DWORD id, int connectorType, int index) override;
    void L2R_Spare(DWORD id, int index) override;
    CInstModuleGui* R2L_GetModuleGui(DWORD id, int index) override;
    bool L2R_StreamIsActive(DWORD id, int index) override;

    // The outer connector paired with an inner component; null when it is not in the vector.
    CConnectorIn* GetOuterInput(CInstAllIn* pInner);
    CConnectorOut* GetOuterOutput(CInstAllOut* pInner);
    void UpdateInputTypes();
    void UpdateOutputTypes();

    // ---- drawing and the panel's mouse (core/ModuleDraw.cpp; user-interface thread) -----------------
    void Draw(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale, const Gdiplus::RectF* pClip,
              int flags) override;
    // The drawn box (position.X - 1, position.Y, W, H) scaled, rounded by one grid unit.
    void AddOutlineToPath(Gdiplus::GraphicsPath* pPath, const Gdiplus::PointF& position, float scale) override;
    // The inner view: the contents drawn at the scale, shifted by minus origin (pixels), under the
    // engine's view mutex.
    void DrawContents(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& origin, float scale,
                      const Gdiplus::RectF* pClip, int flags, const std::vector<CInst*>& listed,
                      const std::vector<CInst*>& skipped);
    void OnMouseEvent(CGuiMouseEvent* pEvent) override;
    CMouseCursorInfo* HitTest(const Gdiplus::PointF& point) override;
    bool IsPointInGui(const Gdiplus::PointF& point) override;

    // ---- size and GUI switching (core/ModuleSize.cpp) -----------------------------------------------
    bool Resize(const Gdiplus::SizeF& size) override;
    Gdiplus::RectF GetBodyRect(float scale) override;
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    // After any change of GUI, of the boundary components or of their positions: renumbers and
    // places the connectors and raises the height to what they need.
    virtual void OnGuiChanged();
    // Editor actions.
    void ToggleFrontPanel();
    void ToggleProperties();
    // From the properties panel back to the front panel, laid out afresh; no undo record.
    void ShowFrontPanel();
    // A front panel, at least one input and one output, and only Midi, Mono and Stream connectors:
    // what a plug-in export needs.
    bool IsSoundModuleWithPanel();
    // Editor view state, not saved: the in-place panel editor is open; the synced-copies marker is
    // left out of the drawing.
    bool IsEditPanelOpen() const { return m_editPanelOpen != 0; }
    void SetEditPanelOpen(bool open) { m_editPanelOpen = open ? 1 : 0; }
    bool IsSyncMarkerHidden() const { return m_syncMarkerHidden != 0; }
    void SetSyncMarkerHidden(bool hidden) { m_syncMarkerHidden = hidden ? 1 : 0; }

    // ---- module GUIs ------------------------------------------------------------------------------
    // Null clears the current and front-panel GUI.
    void AddModuleGui(CInstModuleGui* pGui);
    // Returns the front-panel GUI as it was on entry when that is another GUI, else pGui.
    CInstModuleGui* RemoveModuleGui(CInstModuleGui* pGui);
    const std::vector<CInstModuleGui*>& GetModuleGuis() const { return m_guis; }
    CInstModuleGui* GetCurrentGui() const { return m_pCurrentGui; }
    CInstModuleGui* GetFrontGui() const { return m_pFrontGui; }
    // Sets the current (and front-panel) GUI directly, for the GUI switching code.
    void SetCurrentGui(CInstModuleGui* pGui) { m_pCurrentGui = pGui; }
    void SetFrontGui(CInstModuleGui* pGui) { m_pFrontGui = pGui; }
    CInstModuleGui* GetPropertiesGui() const;
    CInstModuleGui* GetFrontPanelGui() const;
    bool HasFrontPanelGui() const { return GetFrontPanelGui() != nullptr; }
    bool HasPropertiesGui() const { return GetPropertiesGui() != nullptr; }
    int CountFrontPanelGuis() const;
    bool IsShowingProperties() const;
    bool IsFrontPanelDrawn() const;
    // The current GUI's size truncated, else the module's own; 0 to 32767 grid units.
    int GetPanelWidth() const;
    int GetPanelHeight() const;
    static int ClampPanelSize(int size);
    // The current GUI's panel rectangle, or four zeros.
    Gdiplus::RectF GetGuiArea() const;
    bool IsPanelEdgeAttached(int edgeBits) const;
    void SetPanelRect(const Gdiplus::RectF& rect);
    void ApplyPanelEdges();
    bool IsFrontPanelShownInParent() const;
    void SetFrontPanelShownInParent(bool shown);
    bool GetPanelGuiItems(std::vector<CGuiItemRef>& items, bool viaFrontPanel, bool viaProperties);
    // The wireless inputs linked to the one wireless output that the panel GUI's view reaches (none
    // when it reaches several); false when nothing was appended.
    bool CollectGuiGroups(std::vector<CInst*>& targets, CInstWirelessOut*& pOut, bool viaFrontPanel,
                                 bool viaProperties);
    // The GUI answers of the installed module GUI access.
    static bool IsPropertiesGui(CInstModuleGui* pGui);
    static CInst* GuiAsInst(CInstModuleGui* pGui);
    static void ApplyAttachedEdges(CInstModuleGui* pGui);
    static Gdiplus::SizeF GetGuiSize(CInstModuleGui* pGui);
    static void SetGuiSize(CInstModuleGui* pGui, const Gdiplus::SizeF& size);

    // ---- hidden panel sets --------------------------------------------------------------------------
    bool UsesImplicitGui() const;
    bool UsesImplicitProperties() const;
    void EnableImplicitGui();
    void EnableImplicitProperties();
    void DisableImplicitGui();
    void DisableImplicitProperties();
    // A module without a front panel of its own shows the panels of the modules inside on its
    // hidden one, switched on and grown to hold them; false, and no hidden panel on, without such
    // panels or where the module has a front panel.
    bool ShowInnerPanelsOnImplicitGui();
    CImplicitPanelSet* GetImplicitGuiSet() const { return m_pImplicitGui.get(); }
    CImplicitPanelSet* GetImplicitPropertiesSet() const { return m_pImplicitProperties.get(); }
    CInstModuleGui* GetImplicitGui() const;
    CInst* GetImplicitGuiWirelessIn() const;
    CInst* GetImplicitGuiWirelessOut() const;
    CInstModuleGui* GetImplicitPropertiesGui() const;
    CInst* GetImplicitPropertiesWirelessOut() const;
    bool IsImplicitGuiEnabled() const;
    bool IsImplicitPropertiesEnabled() const;
    bool IsImplicitGui(const CInstModuleGui* pGui) const;
    bool IsImplicitGuiWirelessIn(const CInst* pInst) const;
    bool IsImplicitGuiWirelessOut(const CInst* pInst) const;
    bool IsImplicitPropertiesGui(const CInstModuleGui* pGui) const;
    bool IsImplicitPropertiesWirelessOut(const CInst* pInst) const;

    // ---- linking inside ---------------------------------------------------------------------------
    CLink* AddLink(CConnectorOut* pFrom, CConnectorIn* pTo);
    // Nothing (null) when a number is out of range.
    CLink* LinkByIndex(CInst* pSource, int output, CInst* pTarget, int input);

    // ---- sync ids ---------------------------------------------------------------------------------
    void SetSyncId(short id);
    void ClearSyncIds();
    int GetSyncCount() const;
    bool IsSynced(CInstCustom* pSubtree) const;
    static bool ContainsSyncId(short id, CInst* pModule, const CInstCustom* pExcluded);

    // ---- error inside -----------------------------------------------------------------------------
    void SetErrorInside();
    void UpdateErrorInside(bool propagate);

    // ---- walks ------------------------------------------------------------------------------------
    void RefreshProperties();
    void ReleasePropertyModules();
    // Counts its depth in the engine's creating-property-modules flag.
    void CreatePropertyModules();
    void RelinkPropertiesOuts();
    // Re-links every wireless sender in the module tree.
    void RelinkWirelessOuts();
    CInstPresetManager* FindPresetManager() const;
    CInst* FindHelpComponent() const;
    CString GetHelpText() const;
    void FindComponentsByType(std::vector<CInst*>& out, WORD typeId, int maximum) const;
    // Appends the external wireless senders among the module's own components, in contents order.
    void CollectExternalWirelessOuts(std::vector<CInst*>& out) const;
    // The steps of the wireless searches (editor/support/export/ModuleTreeSearch.cpp) for this module
    // seen from its parent: its external senders, last first, each hit put at the front of found.
    void FindExternalWirelessMatches(CInst* pInst, std::vector<CInstWirelessOut*>& found, int connectorType,
                                     const CString& name);
    void FindExternalWirelessOutsForIn(CInstWirelessIn* pIn, std::vector<CInstWirelessOut*>& found,
                                       int connectorType, const CString& name);
    bool IsAudioMidiModule();
    bool IsMidiToStereoModule();
    // The driver-library notices of the module tree (editor/support/controls/DllWarnings.cpp); true
    // when any kind counts as shown, switched-off kinds included.
    bool ShowDllWarnings();

    // ---- export (core/InstCustomExport.cpp; main thread) --------------------------------------------
    // True when the file was made; a failure shows the kind's warning, a cancel shows nothing.
    bool ExportExe(const CString& destination, const CExportExeSettings& record, bool b64Bit);
    bool ExportVst2(const CString& destination, const CExportVst2Settings& record, bool b64Bit);
    bool ExportVst3(const CString& destination, const CExportVst3Settings& record, bool b64Bit);
    // The archives of the exports. Archive errors propagate.
    void WriteExeArchive(CArchive& ar, const CExportExeSettings& record, bool b64Bit);
    void WriteVst2Archive(CArchive& ar, const CExportVst2Settings& record, bool b64Bit);
    void WriteVst3Archive(CArchive& ar, const CExportVst3Settings& record, bool b64Bit);
    // The SDK module files of this module's tree, for the target.
    void AddSdkModuleEntries(CBundleWriter& writer, bool b64Bit);

    // ---- built-in modules (core/ModuleRecord.cpp) ---------------------------------------------------
    // Fills the module from a "MODULE" resource. Throws CInstLoadError when it is missing or bad.
    void LoadFromResource(WORD resourceId);

private:
    // The sound flag of the record: a fixed poly/mono inner input, or properties shown.
    bool WantsSoundList();
    // The shown GUI after a load, from the record's GUI mode.
    void ChooseLoadedGui(BYTE guiMode);
    void ReadImplicitSet(CArchive& ar, short version, bool frontPanel);
    void RunInitSteps();
    // Parts of Draw (core/ModuleDraw.cpp), on the drawn box in pixels.
    void DrawBody(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale,
                  const Gdiplus::RectF& box, const Gdiplus::RectF* pClip, int flags);
    void DrawPinLabels(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& position, float scale);
    void DrawSyncMark(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& box, float scale);
    void DrawPropertiesSymbol(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& square, float scale);
    // 0 without an external wireless output inside, 1 with one, 2 when one has a receiver.
    int GetWirelessMarkState();

    std::vector<CInstModuleGui*> m_guis;
    int m_width = kModuleDefaultWidth;
    int m_height = kModuleDefaultHeight;
    std::vector<CInst*> m_attachList;
    std::vector<CInstAllOut*> m_allOuts;
    std::vector<CInstAllIn*> m_allIns;
    float m_viewOriginX = 0.0f;
    float m_viewOriginY = 0.0f;
    CInstPresetManager* m_pPresetManager = nullptr;
    CInstModuleGui* m_pCurrentGui = nullptr;
    CInstModuleGui* m_pFrontGui = nullptr;
    std::unique_ptr<CModuleContents> m_pContents;
    float m_zoom = 8.0f;
    short m_createdVersion = 0;
    BYTE m_panelHidden = 0;
    BYTE m_shiftX = 0;
    BYTE m_shiftY = 0;
    short m_syncId = 0;
    std::unique_ptr<CImplicitPanelSet> m_pImplicitGui;
    std::unique_ptr<CImplicitPanelSet> m_pImplicitProperties;
    BYTE m_propertiesPinned = 0;
    BYTE m_purgeable = 0;
    BYTE m_pressed = 0;
    BYTE m_errorInside = 0;
    BYTE m_editPanelOpen = 0;
    BYTE m_syncMarkerHidden = 0;
    // Set while the destructor runs: GUIs that leave then bring back no hidden set.
    bool m_destroying = false;
};
