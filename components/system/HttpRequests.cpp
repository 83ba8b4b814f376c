#include "components/system/HttpRequests.h"

#include <algorithm>

#include "core/Connector.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/mfc/File.h"
#include "platform/win32/Resources.h"
#include "plugin/Paths.h"

namespace {

// Inputs shared by the three components.
enum { kInUrl, kInNames, kInValues };
// The string and bitmap requests.
enum { kInSend = 3 };
enum { kOutValue, kOutSuccess, kOutError };
// The file request.
enum { kFileInPath = 3, kFileInOverwrite, kFileInSend };
enum { kFileOutSuccess, kFileOutError };

// The file request's path and overwrite flag, read when the request was made.
class CHttpFileRequestData : public CHttpRequestData {
public:
    CHttpFileRequestData(const CString& path, bool bOverwrite) : m_path(path), m_bOverwrite(bOverwrite) {}
    CString m_path;
    bool m_bOverwrite;
};

CString InString(CInst* p, int input, DWORD id)
{
    CConnectorIn* pIn = p->GetInput(input);
    return pIn ? pIn->GetString(id) : CString();
}

// The input's text without leading and trailing white space.
CString InTrimmed(CInst* p, int input, DWORD id)
{
    CString text = InString(p, input, id);
    text.Trim();
    return text;
}

// Pairs of name and value while both arrays have entries; none unless both inputs give an array.
CHttpFormFields InFormFields(CInst* p, DWORD id)
{
    CHttpFormFields fields;
    CConnectorIn* pNames = p->GetInput(kInNames);
    CConnectorIn* pValues = p->GetInput(kInValues);
    std::vector<CString>* pNameList = pNames ? pNames->GetStringArray(id) : nullptr;
    std::vector<CString>* pValueList = pValues ? pValues->GetStringArray(id) : nullptr;
    if (!pNameList || !pValueList)
        return fields;
    const size_t count = std::min(pNameList->size(), pValueList->size());
    for (size_t i = 0; i < count; ++i)
        fields.emplace_back((*pNameList)[i], (*pValueList)[i]);
    return fields;
}

void SetTransferLimits(SHttpTransferOptions& options, long seconds, int64_t maxBytes)
{
    options.nTimeoutSeconds = seconds;
    options.bFollowRedirects = true;
    options.nMaxBytes = maxBytes;
}

// The string and bitmap requests: the URL and the form fields, no request data.
void StartFromInputs(CInstHttpBaseRequest* p, DWORD id)
{
    const CString url = InTrimmed(p, kInUrl, id);
    if (!url.IsEmpty())
        p->StartRequest(url, InFormFields(p, id), nullptr);
}

void FireOutputs(CInst* p, int count)
{
    const DWORD id = p->NewTriggerId();
    for (int n = 0; n < count; ++n) {
        if (CConnectorOut* pOut = p->GetOutput(n))
            pOut->Trigger(id);
    }
}

} // namespace

// ---- CInstHttpStringRequest ----------------------------------------------------------------------

CInstHttpStringRequest::CInstHttpStringRequest(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstHttpBaseRequest(typeId, pParent, pPosition)
{
}

CInstHttpStringRequest::~CInstHttpStringRequest()
{
    // The worker calls SetRequestOptions: it must end while this class is still whole.
    DropRequests();
}

CString CInstHttpStringRequest::GetName() { return LoadResString(22482); }
CString CInstHttpStringRequest::GetDescription() { return LoadResString(22483); }

bool CInstHttpStringRequest::R2L_GetBoolean(DWORD, int index)
{
    return index == kOutSuccess && m_bSuccess;
}

CString CInstHttpStringRequest::R2L_GetString(DWORD, int index)
{
    if (index == kOutValue)
        return m_answer;
    if (index == kOutError)
        return m_error;
    return CString();
}

void CInstHttpStringRequest::L2R_TriggerId(DWORD id, int index)
{
    if (index == kInSend)
        StartFromInputs(this, id);
}

void CInstHttpStringRequest::SetRequestOptions(SHttpTransferOptions& options)
{
    SetTransferLimits(options, 60, kHttpStringMaxBytes);
}

void CInstHttpStringRequest::OnRequestDone(CHttpRequestData*, const CHttpBody& body, const CHttpResult& result)
{
    m_answer.Empty();
    m_bSuccess = result.m_code == 0;
    if (m_bSuccess) {
        m_error.Empty();
        m_answer = CString(JoinHttpBody(body));
    } else {
        m_error = result.m_error;
    }
    FireOutputs(this, 3);
}

// ---- CInstHttpBitmapRequest ----------------------------------------------------------------------

CInstHttpBitmapRequest::CInstHttpBitmapRequest(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstHttpBaseRequest(typeId, pParent, pPosition)
{
}

CInstHttpBitmapRequest::~CInstHttpBitmapRequest()
{
    DropRequests();
}

CString CInstHttpBitmapRequest::GetName() { return LoadResString(22499); }
CString CInstHttpBitmapRequest::GetDescription() { return LoadResString(22500); }

bool CInstHttpBitmapRequest::R2L_GetBoolean(DWORD, int index)
{
    return index == kOutSuccess && m_bSuccess;
}

CString CInstHttpBitmapRequest::R2L_GetString(DWORD, int index)
{
    return index == kOutError ? m_error : CString();
}

Gdiplus::Bitmap* CInstHttpBitmapRequest::R2L_GetBitmap(DWORD, int index)
{
    return index == kOutValue ? m_pBitmap.get() : nullptr;
}

void CInstHttpBitmapRequest::L2R_TriggerId(DWORD id, int index)
{
    if (index == kInSend)
        StartFromInputs(this, id);
}

void CInstHttpBitmapRequest::SetRequestOptions(SHttpTransferOptions& options)
{
    SetTransferLimits(options, 300, kHttpBitmapMaxBytes);
}

void CInstHttpBitmapRequest::OnRequestDone(CHttpRequestData*, const CHttpBody& body, const CHttpResult& result)
{
    m_pBitmap.reset();
    m_bSuccess = result.m_code == 0;
    if (!m_bSuccess) {
        m_error = result.m_error;
    } else {
        m_error.Empty();
        const std::string bytes = JoinHttpBody(body);
        if (!bytes.empty()) {
            std::unique_ptr<Gdiplus::Bitmap> pBitmap(Gdiplus::Bitmap::FromMemory(bytes.data(), bytes.size()));
            if (!pBitmap || pBitmap->GetLastStatus() != Gdiplus::Ok) {
                m_bSuccess = false;
                m_error = "Not a valid image";
            } else {
                m_pBitmap = std::move(pBitmap);
            }
        }
    }
    FireOutputs(this, 3);
}

// ---- CInstHttpFileRequest ------------------------------------------------------------------------

CInstHttpFileRequest::CInstHttpFileRequest(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstHttpBaseRequest(typeId, pParent, pPosition)
{
}

CInstHttpFileRequest::~CInstHttpFileRequest()
{
    // Queued requests hold data that only this class frees.
    DropRequests();
}

CString CInstHttpFileRequest::GetName() { return LoadResString(22516); }
CString CInstHttpFileRequest::GetDescription() { return LoadResString(22517); }

bool CInstHttpFileRequest::R2L_GetBoolean(DWORD, int index)
{
    return index == kFileOutSuccess && m_bSuccess;
}

CString CInstHttpFileRequest::R2L_GetString(DWORD, int index)
{
    return index == kFileOutError ? m_error : CString();
}

void CInstHttpFileRequest::L2R_TriggerId(DWORD id, int index)
{
    if (index != kFileInSend)
        return;
    const CString url = InTrimmed(this, kInUrl, id);
    if (url.IsEmpty())
        return;
    const CString path = InTrimmed(this, kFileInPath, id);
    if (path.IsEmpty())
        return;
    const CHttpFormFields fields = InFormFields(this, id);
    CConnectorIn* pOverwrite = GetInput(kFileInOverwrite);
    const bool bOverwrite = pOverwrite && pOverwrite->GetBoolean(id);
    StartRequest(url, fields, new CHttpFileRequestData(path, bOverwrite));
}

void CInstHttpFileRequest::SetRequestOptions(SHttpTransferOptions& options)
{
    SetTransferLimits(options, 300, kHttpFileMaxBytes);
}

void CInstHttpFileRequest::ReleaseRequestData(CHttpRequestData* pData)
{
    delete pData;
}

CString CInstHttpFileRequest::WriteFile(const CString& path, bool bOverwrite, const CHttpBody& body)
{
    try {
        if (FileExists(path)) {
            if (!bOverwrite)
                return "File already exists";
            if (!IsFileReadable(path))
                return "File is not writable";
        }
        const CString folder = GetFolderPart(path);
        if (!folder.IsEmpty())
            CreateFolderPath(folder);
        CFile file;
        if (!file.Open(path.GetString(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
            return "File is not writable";
        for (const auto& block : body)
            file.Write(block.data(), static_cast<UINT>(block.size()));
        file.Flush();
        file.Close();
    } catch (const CFileException&) {
        return "File is not writable";
    } catch (const CPathError&) {
        // The file went away between the two looks.
        return "File is not writable";
    }
    return CString();
}

void CInstHttpFileRequest::OnRequestDone(CHttpRequestData* pData, const CHttpBody& body, const CHttpResult& result)
{
    auto* pFile = dynamic_cast<CHttpFileRequestData*>(pData);
    m_bSuccess = result.m_code == 0 && pFile;
    if (!m_bSuccess) {
        m_error = result.m_error;
    } else {
        m_error = WriteFile(pFile->m_path, pFile->m_bOverwrite, body);
        m_bSuccess = m_error.IsEmpty();
    }
    FireOutputs(this, 2);
}
