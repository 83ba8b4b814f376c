#pragma once
// The code buffer a compile pass writes into, and the copying of the conversion stubs that inputs with
// several links (or a link of another lane kind) append to it to load, merge and store their sources'
// lanes.

#include <cstring>
#include <vector>

#include "asm/FixedSlots.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Types.h"

class CCodeModule;

// Code of one compile pass, in the order the stream graph writes it. Thread holding the engine mutex.
// Machine code goes into a bound area of fixed capacity: an append that does not fit writes nothing
// but still counts, so after an overflow the total the code needed is known. The text is a trace that
// tools and tests may write beside it; the engine runs only the bytes.
class CCodeSink {
public:
    void Append(const CString& code) { m_text += code; }
    const CString& GetText() const { return m_text; }
    void Clear() { m_text.Empty(); }

    void BindBytes(BYTE* pBase, int nCapacity)
    {
        m_pBase = pBase;
        m_nCapacity = pBase && nCapacity > 0 ? nCapacity : 0;
        m_nSize = 0;
        m_fixedSlots.clear();
        m_privateSlots.clear();
    }
    bool AppendBytes(const void* pData, int nLength)
    {
        if (nLength <= 0)
            return true;
        const bool bFits = m_nSize <= m_nCapacity - nLength;
        if (bFits)
            std::memcpy(m_pBase + m_nSize, pData, static_cast<size_t>(nLength));
        m_nSize += nLength;
        return bFits;
    }
    // For writers that copy in place: where the next byte goes and how many still fit (0 after an
    // overflow); Advance then counts what they wrote, or what they would have needed.
    BYTE* GetCursor() const { return m_pBase ? m_pBase + (m_nSize < m_nCapacity ? m_nSize : m_nCapacity) : nullptr; }
    int GetRoom() const { return m_nSize < m_nCapacity ? m_nCapacity - m_nSize : 0; }
    void Advance(int nLength) { m_nSize += nLength > 0 ? nLength : 0; }
    BYTE* GetBytes() const { return m_pBase; }
    int GetSize() const { return m_nSize; }
    int GetCapacity() const { return m_nCapacity; }
    bool HasOverflowed() const { return m_nSize > m_nCapacity; }
    // The constants of the code components whose code went in, for the rewrites of the finished bytes.
    std::vector<SFixedSlot>& FixedSlots() { return m_fixedSlots; }
    // The slots of variables that only the code in the buffer reads.
    std::vector<int32_t>& PrivateSlots() { return m_privateSlots; }

private:
    CString m_text;
    BYTE* m_pBase = nullptr;
    int m_nCapacity = 0;
    int m_nSize = 0;
    std::vector<SFixedSlot> m_fixedSlots;
    std::vector<int32_t> m_privateSlots;
};

// Copies section nSection of a module into the sink's bytes at the running position when it fits;
// its length counts either way.
void AppendModuleSection(const CCodeModule* pModule, int nSection, CCodeSink& sink);

// Appends a conversion stub's code (its section 1) by its number (asm/CodeStubCache.h): the
// assembler's stub cache unless a replacement is installed.
void AppendStubSection(int nStub, CCodeSink& sink);

// Copies section nSection of a placed conversion-stub clone (asm/CodeStubCache.h) into the sink's
// bytes at the running position, counting it even when it does not fit, and deletes the clone.
void AppendConversionStub(CCodeModule* pStub, int nSection, CCodeSink& sink);

// Bytes an input's merge slot takes: its value lanes, then a working area at +32.
constexpr int kMergeSlotBytes = 64;
constexpr int kMergeWorkOffset = 32;
// Bytes of a bus slot and of each channel slot.
constexpr int kBusSlotBytes = 32;
// Four float lanes of a stream constant.
constexpr int kStreamConstantBytes = 16;
