#include "editor/support/toolbox/Module.h"

#include <cerrno>
#include <cstdio>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/DrawSwitches.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleGui.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "plugin/AppInfo.h"
#include "plugin/Paths.h"

namespace {

constexpr int kArchiveBufferSize = 4096;
// Stored connector types of files before this version count from one lower above Mono.
constexpr int kConnectorShiftVersion = 146;
constexpr int kTwoReservedBytesBefore = 156;
constexpr int kOldTagVersion = 91;
constexpr int kByteReservedFrom = 100;
constexpr int kWordReservedFrom = 115;
constexpr int kFrontPanelVersion = 122;
constexpr int kSizeVersion = 123;
constexpr int kTagListVersion = 130;
// Untyped connectors take any type; these three stand for whole groups of types.
constexpr int kUntypedConnector = 20;
constexpr int kGroupConnectors[3] = {39, 45, 44};

// Raises the engine's redraw suspension for the life of the object.
class CRedrawsSuspended {
public:
    explicit CRedrawsSuspended(CSynth* pSynth) : m_pSynth(pSynth)
    {
        if (m_pSynth)
            ++m_pSynth->m_bulkDepth;
    }
    ~CRedrawsSuspended()
    {
        if (m_pSynth)
            --m_pSynth->m_bulkDepth;
    }
    CRedrawsSuspended(const CRedrawsSuspended&) = delete;
    CRedrawsSuspended& operator=(const CRedrawsSuspended&) = delete;

private:
    CSynth* m_pSynth;
};

// Components write their bitmaps inline for the life of the object.
class CBitmapsInline {
public:
    CBitmapsInline() : m_saved(g_useSharedBitmapStore) { g_useSharedBitmapStore = false; }
    ~CBitmapsInline() { g_useSharedBitmapStore = m_saved; }
    CBitmapsInline(const CBitmapsInline&) = delete;
    CBitmapsInline& operator=(const CBitmapsInline&) = delete;

private:
    bool m_saved;
};

void MoveTo(CInst* pInst, int x, int y)
{
    pInst->MoveBy(Gdiplus::PointF(static_cast<float>(x - pInst->GetX()), static_cast<float>(y - pInst->GetY())));
}

bool IsBareLayout(const CString& path)
{
    const int dot = path.ReverseFind('.');
    if (dot < 0)
        return false;
    CString ext = path.Mid(dot);
    ext.MakeLower();
    return ext == ".rmo";
}

// A count read from the file, refused unless that many elements of at least nElemSize bytes remain.
DWORD ReadCount32(CArchive& ar, ULONGLONG nElemSize)
{
    DWORD n = 0;
    ar >> n;
    ar.CheckAvailable(n, nElemSize);
    return n;
}

void SkipBytes(CArchive& ar, DWORD n)
{
    ar.CheckAvailable(n);
    ar.Flush();
    ar.GetFile()->Seek(static_cast<LONGLONG>(n), CFile::current);
}

CInstCustom* ReadModuleRecord(CArchive& ar, int version)
{
    CInst* pInst = ReadRequiredInstFromArchive(ar, static_cast<WORD>(version), nullptr);
    if (!pInst->IsModule()) {
        delete pInst;
        AfxThrowArchiveException(CArchiveException::badClass);
    }
    return static_cast<CInstCustom*>(pInst);
}

} // namespace

CModule::CModule() = default;

CModule::CModule(const CString& name, CInstCustom* pSource) : m_name(name)
{
    try {
        const CBitmapsInline inlineBitmaps;
        m_pModule = CloneModuleForToolbox(pSource, nullptr);
    } catch (const std::exception&) {
        // A module that cannot be copied gives an entry without module, which the toolbox drops.
        m_pModule = nullptr;
    }
    if (m_pModule) {
        MoveTo(m_pModule, 0, 0);
        m_pModule->RelinkWirelessOuts();
        m_pModule->Init();
    }
}

CModule::~CModule() { DeleteModule(); }

void CModule::DeleteModule()
{
    delete m_pModule;
    m_pModule = nullptr;
}

void CModule::ReadHeader(CArchive& ar, int version)
{
    DWORD reserved = 0;
    ar >> reserved;
    SkipBytes(ar, reserved);
    const DWORD count = ReadCount32(ar, 4);
    std::vector<int> types(count);
    for (int& type : types) {
        ar >> type;
        if (version < kConnectorShiftVersion && type > 5)
            --type;
    }
    BYTE byte = 0;
    ar >> byte;
    if (version < kTwoReservedBytesBefore)
        ar >> byte >> byte;
    CString helpText, oldTag;
    ar >> helpText;
    if (version >= kOldTagVersion)
        ar >> oldTag;
    if (version >= kByteReservedFrom && version < kWordReservedFrom)
        ar >> byte;
    if (version >= kWordReservedFrom) {
        WORD word = 0;
        ar >> word;
    }
    BYTE frontPanel = m_frontPanel;
    if (version >= kFrontPanelVersion)
        ar >> frontPanel;
    float width = m_width, height = m_height;
    if (version >= kSizeVersion)
        ar >> width >> height;
    std::vector<CString> tags;
    if (version >= kTagListVersion) {
        // Each tag takes at least its one-byte length.
        tags.resize(ReadCount32(ar, 1));
        for (CString& tag : tags)
            ar >> tag;
    } else if (!oldTag.IsEmpty()) {
        tags.push_back(oldTag);
    }
    // Nothing is taken before the whole header has been read.
    m_connectorTypes = std::move(types);
    m_helpText = helpText;
    m_frontPanel = frontPanel;
    m_width = width;
    m_height = height;
    if (m_tagsPending) {
        m_tags = std::move(tags);
        m_tagsPending = 0;
    }
}

bool CModule::Load(const CString& path, bool bHeaderOnly, int* pVersion)
{
    DeleteModule();
    if (path.IsEmpty() || m_unloadable)
        return false;
    const bool bare = IsBareLayout(path);
    if (bare && bHeaderOnly)
        return false;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return false;
    CInstCustom* pRead = nullptr;
    try {
        CArchive ar(&file, CArchive::load, kArchiveBufferSize);
        WORD version = 0;
        if (bare) {
            DWORD skipped = 0;
            ar >> skipped >> version;
        } else {
            CString name;
            ar >> version >> name;
            if (version <= GetCurrentFileVersion() && version >= kOldestModuleFileVersion)
                m_name = name.IsEmpty() ? CString(kUnnamedModuleName) : name;
        }
        if (pVersion)
            *pVersion = version;
        if (version > GetCurrentFileVersion() || version < kOldestModuleFileVersion) {
            ar.Abort();
            file.Close();
            m_unloadable = 1;
            return false;
        }
        if (!bare)
            ReadHeader(ar, version);
        if (!bHeaderOnly)
            pRead = ReadModuleRecord(ar, version);
        ar.Close();
        file.Close();
    } catch (...) {
        delete pRead;
        file.Abort();
        throw;
    }
    m_path = path;
    m_pModule = pRead;
    if (m_pModule) {
        m_pModule->Init();
        m_pModule->RelinkWirelessOuts();
        m_pModule->Init();
    }
    UpdateConnectorInfo(false);
    return true;
}

CInstCustom* CModule::GetOrLoadModule()
{
    if (!m_pModule && !m_path.IsEmpty() && !m_unloadable) {
        const CString path = m_path;
        try {
            Load(path, false);
        } catch (const std::exception&) {
            // A file that went bad since the header was read: the entry stays without module.
            DeleteModule();
        }
    }
    return m_pModule;
}

void CModule::WriteFile(CArchive& ar)
{
    ar << static_cast<WORD>(GetCurrentFileVersion()) << m_name << static_cast<DWORD>(0);
    UpdateConnectorInfo(false);
    ar << static_cast<DWORD>(m_connectorTypes.size());
    for (int type : m_connectorTypes)
        ar << type;
    ar << static_cast<BYTE>(1) << m_helpText << CString() << static_cast<WORD>(0) << m_frontPanel << m_width
       << m_height;
    ar << static_cast<DWORD>(m_tags.size());
    for (const CString& tag : m_tags)
        ar << tag;
    const CBitmapsInline inlineBitmaps;
    m_pModule->Save(ar);
}

bool CModule::Save(const CString& path)
{
    if (path.IsEmpty() || !GetOrLoadModule())
        return false;
    const CString folder = GetFolderPart(path);
    if (!folder.IsEmpty() && !CreateFolderPath(folder))
        return false;
    // The old file stays until the new one is complete.
    const CString temp = path + ".saving";
    CFile file;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return false;
    bool written = false;
    try {
        CArchive ar(&file, CArchive::store, kArchiveBufferSize);
        WriteFile(ar);
        ar.Close();
        file.Close();
        written = true;
    } catch (const std::exception&) {
        file.Abort();
    }
    if (!written || std::rename(temp.GetString(), path.GetString()) != 0) {
        std::remove(temp.GetString());
        return false;
    }
    m_path = path;
    return true;
}

CInstCustom* CModule::CreateInstance(CInstCustom* pTarget, float x, float y, float zoom)
{
    if (!pTarget || !GetOrLoadModule())
        return nullptr;
    CInstCustom* pClone = nullptr;
    {
        const CRedrawsSuspended suspended(pTarget->GetSynth());
        pClone = CloneModuleForToolbox(m_pModule, pTarget);
        if (!pClone)
            return nullptr;
        // Pixels to grid squares.
        MoveTo(pClone, static_cast<WORD>(static_cast<int>(x / zoom + 0.5f)),
               static_cast<WORD>(static_cast<int>(y / zoom + 0.5f)));
    }
    pClone->RelinkWirelessOuts();
    return pClone;
}

void CModule::ReleaseModule()
{
    if (!m_creating)
        DeleteModule();
}

void CModule::UpdateConnectorInfo(bool bForce)
{
    if (!bForce && m_connectorInfo)
        return;
    CInstCustom* pModule = GetOrLoadModule();
    if (!pModule)
        return;
    m_connectorTypes.clear();
    for (CConnectorIn* pIn : pModule->GetInputs())
        m_connectorTypes.push_back(pIn->GetType());
    for (CConnectorOut* pOut : pModule->GetOutputs())
        m_connectorTypes.push_back(pOut->GetType());
    m_helpText = pModule->GetHelpText();
    m_frontPanel = pModule->HasFrontPanelGui() ? 1 : 0;
    if (m_width < 0) {
        const Gdiplus::RectF body = pModule->GetBodyRect(1.0f);
        m_width = body.Width;
        m_height = body.Height;
    }
    m_connectorInfo = 1;
}

float CModule::GetWidth(float scale)
{
    UpdateConnectorInfo(false);
    return scale * m_width;
}

float CModule::GetHeight(float scale)
{
    UpdateConnectorInfo(false);
    return scale * m_height;
}

bool CModule::AcceptsConnectorType(int code)
{
    UpdateConnectorInfo(false);
    for (int type : m_connectorTypes) {
        if (type == kUntypedConnector || type == code)
            return true;
        for (int group = 1; group <= 3; ++group)
            if (type == kGroupConnectors[group - 1] && IsConnectorTypeInGroup(code, group))
                return true;
    }
    return false;
}

bool CModule::IsSystemModule() const
{
    return !m_path.IsEmpty() && m_path.Find(GetModulesFolder() + "/System") >= 0;
}

void CModule::DiscardPreview() { m_pPreview.reset(); }

CInstCustom* CloneModuleForToolbox(CInstCustom* pSource, CInstCustom* pTarget)
{
    CInst* pInst = CloneInst(pSource, pTarget);
    if (!pInst)
        return nullptr;
    if (!pInst->IsModule()) {
        if (!pTarget)
            delete pInst;
        return nullptr;
    }
    CInstCustom* pClone = static_cast<CInstCustom*>(pInst);
    if (pSource->IsShowingProperties() && !pClone->IsShowingProperties())
        pClone->ToggleProperties();
    for (CInstModuleGui* pGui : {pClone->GetPropertiesGui(), pClone->GetFrontPanelGui()}) {
        if (!pGui)
            continue;
        pGui->SetEdgeFlags(false, 2 | 8 | 1 | 4, false);
        const Gdiplus::RectF area = pGui->GetPanelArea();
        pGui->SetPanelArea(false, Gdiplus::RectF(0, 0, area.Width, area.Height));
    }
    return pClone;
}
