#pragma once
// A module file of the toolbox (".hom" with a header, older ".rmo" without one). Only the header
// stays resident; the module itself is loaded when a preview, the connector information or an
// instance needs it, and released again when the entry scrolls far out of view. Main thread.

#include <memory>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {
class Bitmap;
} // namespace Gdiplus

class CArchive;
class CInstCustom;

// The name a module file with an empty name is listed under.
constexpr const char* kUnnamedModuleName = "Unnamed Module";
// Oldest file version a module file may have.
constexpr int kOldestModuleFileVersion = 78;

class CModule {
public:
    CModule();
    // An entry holding a clone of pSource (bitmaps inline), placed at (0, 0).
    CModule(const CString& name, CInstCustom* pSource);
    virtual ~CModule();
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    // False when the path is empty, the entry is unloadable, the file cannot be opened or (header
    // only) it is an ".rmo" file. A version outside 78 to the current one marks the entry unloadable
    // for good. A malformed file raises its archive error after the file is closed and anything half
    // read is freed.
    bool Load(const CString& path, bool bHeaderOnly, int* pVersion = nullptr);
    // Writes the whole file beside the target and moves it into place: false, and the old file kept,
    // when anything fails.
    bool Save(const CString& path);

    // A clone in pTarget at the pixel position (x, y) of the zoom; null without module or target.
    CInstCustom* CreateInstance(CInstCustom* pTarget, float x, float y, float zoom);
    // Drops the loaded module (not while an entry is being made from it); the header stays.
    void ReleaseModule();
    void UpdateConnectorInfo(bool bForce);

    float GetWidth(float scale);
    float GetHeight(float scale);
    bool AcceptsConnectorType(int code);
    bool IsSystemModule() const;

    const CString& GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }
    const CString& GetPath() const { return m_path; }
    const CString& GetHelpText() const { return m_helpText; }
    bool HasFrontPanel() const { return m_frontPanel != 0; }
    const std::vector<int>& GetConnectorTypes() const { return m_connectorTypes; }
    const std::vector<CString>& GetTags() const { return m_tags; }
    void SetTags(const std::vector<CString>& tags) { m_tags = tags; }
    bool IsUnloadable() const { return m_unloadable != 0; }
    bool IsCreating() const { return m_creating != 0; }
    void SetCreating(bool on) { m_creating = on ? 1 : 0; }
    CInstCustom* GetLoadedModule() const { return m_pModule; }
    // The module, loaded from the path when it is not; null when that fails.
    CInstCustom* GetOrLoadModule();

    // The cached picture (ToolboxItemDraw.cpp): w x h pixels plus a 5-pixel margin all round.
    void UpdatePreview(float w, float h);
    void DrawPreview(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rect);
    Gdiplus::Bitmap* GetPreview() const { return m_pPreview.get(); }
    void DiscardPreview();

private:
    void DeleteModule();
    void ReadHeader(CArchive& ar, int version);
    void WriteFile(CArchive& ar);

    CInstCustom* m_pModule = nullptr;
    BYTE m_tagsPending = 1;
    CString m_path;
    std::unique_ptr<Gdiplus::Bitmap> m_pPreview;
    float m_width = -1.0f;
    float m_height = -1.0f;
    CString m_name;
    BYTE m_unloadable = 0;
    std::vector<int> m_connectorTypes;
    CString m_helpText;
    BYTE m_connectorInfo = 0;
    BYTE m_frontPanel = 0;
    std::vector<CString> m_tags;
    BYTE m_creating = 0;
};

// Clones a module for the toolbox: panels moved to (0, 0) and freed of their edge attachments, the
// properties panel kept when it is the one shown. pTarget null: the caller owns the clone.
CInstCustom* CloneModuleForToolbox(CInstCustom* pSource, CInstCustom* pTarget);
