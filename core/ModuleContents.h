#pragma once
// CModuleContents, what a module holds: its components (a component's index is its place in the
// list, and link records name components by it) and its links. Both lists are owned. Main thread;
// callers that change a running schematic hold the global engine mutex.

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CArchive;
class CInst;
class CInstCustom;
class CLink;

namespace Gdiplus {
class Graphics;
}

// What the contents ask of later subsystems; empty entries mean "none there".
struct SModuleContentsServices {
    // Disposes of a script component (type id 1110) instead of deleting it.
    void (*pfnReleaseScriptComponent)(CInst* pInst) = nullptr;
    // The number of wireless outputs a wireless input is connected to.
    int (*pfnCountWirelessConnections)(CInst* pWirelessIn) = nullptr;
    // The panel module a property component's property link leads to, or null.
    CInstCustom* (*pfnGetPropertyPanelModule)(CInst* pProperty) = nullptr;
    // The script text of a script component (type id 1110).
    CString (*pfnGetScriptText)(CInst* pInst) = nullptr;
};
// Main thread, at start-up or around a test.
SModuleContentsServices& GetModuleContentsServices();

// The script component, handed to its own release operation when its module goes.
constexpr WORD kScriptComponentTypeId = 1110;

// Draw flags the contents look at (they are passed on unchanged).
constexpr int kDrawLinksNearListed = 0x10;
constexpr int kDrawFramedModulesAsConnectors = 0x20;
constexpr int kDrawComponentsBeforeLinks = 0x40;
constexpr int kDrawNoLinks = 0x80;

// Totals of a module tree; the caller clears them.
struct SModuleStatistics {
    int links = 0;
    int modules = 0;
    int components = 0;
    int scriptComponents = 0;
    int wirelessConnections = 0;
    int syncedModules = 0;
    int panelLinks = 0;
    int panelModules = 0;
    int panelComponents = 0;
    // How many property panels the walk is inside; 0 again when it ends.
    int panelDepth = 0;
};

class CModuleContents {
public:
    explicit CModuleContents(CInstCustom* pOwner) : m_pOwner(pOwner) {}
    // Components first, then links (DestroyAll).
    ~CModuleContents();
    CModuleContents(const CModuleContents&) = delete;
    CModuleContents& operator=(const CModuleContents&) = delete;

    CInstCustom* GetOwner() const { return m_pOwner; }
    std::vector<CInst*>& GetInsts() { return m_insts; }
    const std::vector<CInst*>& GetInsts() const { return m_insts; }
    std::vector<CLink*>& GetLinks() { return m_links; }
    const std::vector<CLink*>& GetLinks() const { return m_links; }
    int GetInstCount() const { return static_cast<int>(m_insts.size()); }
    int GetLinkCount() const { return static_cast<int>(m_links.size()); }

    // Appends; the component's index becomes the old count.
    void AddInst(CInst* pInst);
    void AppendLink(CLink* pLink);
    // Removes the first entry equal to the link; nothing when absent.
    void RemoveLink(CLink* pLink);
    // Undoable removal: the component leaves the list (its links stay with it) and stays alive.
    void RemoveInst(CInst* pInst);
    // Puts a removed component back at its stored index (appended when that is out of range).
    void InsertInst(CInst* pInst);
    // Every component gets its list position as index.
    void Renumber();
    // Destroys every component in list order, then every link left; the lists end empty.
    void DestroyAll();

    // skippedLinks are left out whatever the flags say.
    void Draw(Gdiplus::Graphics* pGraphics, float scale, const Gdiplus::RectF* pClip, int flags,
              const std::vector<CInst*>& listed, const std::vector<CInst*>& skipped,
              const std::vector<CLink*>& skippedLinks = {});

    // Keyboard order: column by column from left to right, top to bottom inside a column.
    void SortByPosition(std::vector<CInst*>& out, bool focusableOnly);
    CInst* GetNextByPosition(CInst* pInst, bool focusableOnly);
    CInst* GetPreviousByPosition(CInst* pInst, bool focusableOnly);
    // Nearest first; true when something was found.
    bool FindNeighboursLeft(CInst* pInst, std::vector<CInst*>& out, float distance);
    bool FindNeighboursRight(CInst* pInst, std::vector<CInst*>& out, float distance);
    // The largest right and bottom edges of the body rectangles, from (0, 0).
    Gdiplus::PointF GetExtent();

    // Depth first in list order; a matching module is not searched inside. maximum 0: no limit.
    void FindByType(std::vector<CInst*>& out, WORD typeId, int maximum) const;
    void GatherStatistics(SModuleStatistics& stats, bool countSynced) const;

    // The contents record (core/ModuleRecord.cpp). Load expects empty contents.
    void Load(CArchive& ar, short version);
    void Save(CArchive& ar);

private:
    CInstCustom* m_pOwner;
    std::vector<CLink*> m_links;
    std::vector<CInst*> m_insts;
};
