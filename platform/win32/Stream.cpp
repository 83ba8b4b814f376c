#include "platform/win32/Stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The bytes clones share.
struct SharedBytes {
    std::mutex mutex;
    std::vector<BYTE> bytes;
};

class CMemoryStream final : public IStream {
public:
    explicit CMemoryStream(std::shared_ptr<SharedBytes> pBytes, ULONGLONG position = 0)
        : m_pBytes(std::move(pBytes)), m_position(position)
    {
    }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> lock(m_pBytes->mutex);
        const std::vector<BYTE>& bytes = m_pBytes->bytes;
        const ULONGLONG available = m_position < bytes.size() ? bytes.size() - m_position : 0;
        const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, available));
        if (n)
            std::memcpy(pv, bytes.data() + m_position, n);
        m_position += n;
        if (pcbRead)
            *pcbRead = n;
        return n < cb ? S_FALSE : S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (pcbWritten)
            *pcbWritten = 0;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> lock(m_pBytes->mutex);
        std::vector<BYTE>& bytes = m_pBytes->bytes;
        if (m_position + cb > kMaxMemoryStreamBytes)
            return STG_E_MEDIUMFULL;
        try {
            if (bytes.size() < m_position + cb)
                bytes.resize(m_position + cb);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        if (cb)
            std::memcpy(bytes.data() + m_position, pv, cb);
        m_position += cb;
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override
    {
        std::lock_guard<std::mutex> lock(m_pBytes->mutex);
        long long base;
        switch (dwOrigin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<long long>(m_position);
            break;
        case STREAM_SEEK_END:
            base = static_cast<long long>(m_pBytes->bytes.size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        const long long move = dlibMove.QuadPart;
        if ((move < 0 && base + move < 0) || (move > 0 && static_cast<ULONGLONG>(base + move) > kMaxMemoryStreamBytes))
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<ULONGLONG>(base + move);
        if (plibNewPosition)
            plibNewPosition->QuadPart = m_position;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER libNewSize) override
    {
        if (libNewSize.QuadPart > kMaxMemoryStreamBytes)
            return STG_E_MEDIUMFULL;
        std::lock_guard<std::mutex> lock(m_pBytes->mutex);
        try {
            m_pBytes->bytes.resize(static_cast<size_t>(libNewSize.QuadPart));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    HRESULT Stat(STATSTG* pstatstg, DWORD) override
    {
        if (!pstatstg)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> lock(m_pBytes->mutex);
        std::memset(pstatstg, 0, sizeof *pstatstg);
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize.QuadPart = m_pBytes->bytes.size();
        return S_OK;
    }

    HRESULT Clone(IStream** ppstm) override
    {
        if (!ppstm)
            return STG_E_INVALIDPOINTER;
        CMemoryStream* pClone = new (std::nothrow) CMemoryStream(m_pBytes, m_position);
        if (!pClone)
            return E_OUTOFMEMORY;
        *ppstm = pClone;
        return S_OK;
    }

private:
    ~CMemoryStream() override = default;

    std::shared_ptr<SharedBytes> m_pBytes;
    ULONGLONG m_position;
    std::atomic<ULONG> m_refs{1};
};

} // namespace

HRESULT CreateStreamOnHGlobal(void* hGlobal, BOOL, IStream** ppstm)
{
    if (!ppstm || hGlobal)
        return E_INVALIDARG;
    try {
        *ppstm = new CMemoryStream(std::make_shared<SharedBytes>());
    } catch (const std::bad_alloc&) {
        *ppstm = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
