#pragma once
// The HTTP request components: when triggered they fetch a URL, with form fields as a multipart
// POST when names and values are given, and publish the answer as text (683), as a decoded image
// (686) or as a file written to the path they are given (687), with a success flag and libcurl's
// error text. They keep no data of their own in the schematic. Main thread, but for
// SetRequestOptions (worker thread).

#include <memory>

#include "components/io/HttpRequest.h"

namespace Gdiplus {
class Bitmap;
}

// The largest body each component takes.
constexpr int64_t kHttpStringMaxBytes = 0xA00000;
constexpr int64_t kHttpBitmapMaxBytes = 0x1400000;
constexpr int64_t kHttpFileMaxBytes = 0x6400000;

class CInstHttpStringRequest : public CInstHttpBaseRequest {
public:
    CInstHttpStringRequest(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstHttpStringRequest() override;

    CString GetName() override;
    CString GetDescription() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void SetRequestOptions(SHttpTransferOptions& options) override;
    void OnRequestDone(CHttpRequestData* pData, const CHttpBody& body, const CHttpResult& result) override;

private:
    CString m_answer;
    CString m_error;
    bool m_bSuccess = false;
};

class CInstHttpBitmapRequest : public CInstHttpBaseRequest {
public:
    CInstHttpBitmapRequest(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstHttpBitmapRequest() override;

    CString GetName() override;
    CString GetDescription() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    Gdiplus::Bitmap* R2L_GetBitmap(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void SetRequestOptions(SHttpTransferOptions& options) override;
    void OnRequestDone(CHttpRequestData* pData, const CHttpBody& body, const CHttpResult& result) override;

private:
    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
    bool m_bSuccess = false;
    CString m_error;
};

class CInstHttpFileRequest : public CInstHttpBaseRequest {
public:
    CInstHttpFileRequest(WORD typeId, CInstCustom* pParent, const float* pPosition);
    ~CInstHttpFileRequest() override;

    CString GetName() override;
    CString GetDescription() override;
    bool R2L_GetBoolean(DWORD id, int index) override;
    CString R2L_GetString(DWORD id, int index) override;
    void L2R_TriggerId(DWORD id, int index) override;
    void SetRequestOptions(SHttpTransferOptions& options) override;
    void OnRequestDone(CHttpRequestData* pData, const CHttpBody& body, const CHttpResult& result) override;
    void ReleaseRequestData(CHttpRequestData* pData) override;

private:
    // Writes the body to the path; the error text, empty when it worked.
    static CString WriteFile(const CString& path, bool bOverwrite, const CHttpBody& body);

    bool m_bSuccess = false;
    CString m_error;
};
