#pragma once
// Event components in a small schematic: a source answers the values, arrays and blocks a
// component pulls, a sink logs what fires (and pulls the blocks it is handed), a watcher logs when a
// block goes.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/InstFactory.h"
#include "core/Listeners.h"
#include "StreamCodeFixture.h"

namespace eventparts_test {

constexpr WORD kSourceId = 887;
constexpr WORD kSinkId = 886;

// Outputs: 0-2 Int, 3 Boolean, 4 FloatArray, 5 IntArray, 6 and 7 Mem, 8 Float, 9 FloatArray,
// 10 MemArray, 11 Float.
class CSource : public CInst {
public:
    explicit CSource(CInstCustom* pParent) : CInst(kSourceId, pParent, nullptr) {}
    int R2L_GetInt(DWORD, int index) override { return index >= 0 && index < 3 ? m_ints[index] : 0; }
    bool R2L_GetBoolean(DWORD, int) override { return m_bool; }
    std::vector<float>* R2L_GetFloatArray(DWORD, int index) override
    {
        return m_bNoArray ? nullptr : index == 9 ? &m_floats2 : &m_floats;
    }
    std::vector<int>* R2L_GetIntArray(DWORD, int) override { return m_bNoArray ? nullptr : &m_intArray; }
    CMemBlock* R2L_GetMem(DWORD, int index) override { return index == 7 ? m_pMem2 : m_pMem; }
    float R2L_GetFloat(DWORD, int index) override { return index == 11 ? m_float2 : m_float; }
    std::vector<CMemBlock*>* R2L_GetMemArray(DWORD, int) override { return m_bNoArray ? nullptr : &m_memArray; }

    int m_ints[3] = {};
    bool m_bool = false;
    bool m_bNoArray = false;
    std::vector<float> m_floats;
    std::vector<float> m_floats2;
    std::vector<int> m_intArray;
    CMemBlock* m_pMem = nullptr;
    CMemBlock* m_pMem2 = nullptr;
    float m_float = 0;
    float m_float2 = 0;
    std::vector<CMemBlock*> m_memArray;
};

inline std::vector<std::string> g_log;

// Inputs: 0 Mem (pulls and logs the block on a trigger), 1-4 Int, 5 FloatArray. Logs "fire N id".
class CSink : public CInst {
public:
    explicit CSink(CInstCustom* pParent) : CInst(kSinkId, pParent, nullptr) {}
    void L2R_TriggerId(DWORD id, int index) override
    {
        g_log.push_back("fire " + std::to_string(index) + " " + std::to_string(id));
        if (index == 0) {
            m_pPulled = GetInput(0)->GetMem(id);
            g_log.push_back(m_pPulled ? "pulled" : "pulled none");
        }
        m_lastIds[index] = id;
        ++m_fires[index];
    }
    CMemBlock* m_pPulled = nullptr;
    DWORD m_lastIds[6] = {};
    int m_fires[6] = {};
};

class CWatcher : public IMemDependent {
public:
    void OnMemBlockDeleted(CMemBlock* pBlock) override
    {
        g_log.push_back("deleted");
        m_deleted.push_back(pBlock);
    }
    std::vector<CMemBlock*> m_deleted;
};

inline void RegisterParts()
{
    if (!GetInstSymbol(kSourceId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSourceId);
        p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 26));
        const int types[] = {kConnectorInt,        kConnectorInt,        kConnectorInt,      kConnectorBoolean,
                             kConnectorFloatArray, kConnectorIntArray,   kConnectorMem,      kConnectorMem,
                             kConnectorFloat,      kConnectorFloatArray, kConnectorMemArray, kConnectorFloat};
        for (int i = 0; i < 12; ++i)
            p->AddOutput(float(2 * i + 1), types[i], "", "");
    }
    if (!GetInstSymbol(kSinkId)) {
        CInstSymbol* p = CreateInstSymbol(GetInstSymbolTable(), kSinkId);
        p->SetFaceRect(Gdiplus::RectF(-1, 0, 6, 14));
        const int types[] = {kConnectorMem, kConnectorInt, kConnectorInt, kConnectorInt, kConnectorInt,
                             kConnectorFloatArray};
        for (int i = 0; i < 6; ++i)
            p->AddInput(float(2 * i + 1), types[i], "", "");
    }
}

// A block over a buffer of the test.
struct STestBlock {
    explicit STestBlock(std::vector<BYTE> bytes, int channels = 1)
        : data(std::move(bytes)), block(data.data(), static_cast<UINT>(data.size()), channels)
    {
    }
    std::vector<BYTE> data;
    CMemBlock block;
};

inline std::vector<BYTE> FloatBytes(const std::vector<float>& v)
{
    std::vector<BYTE> b(v.size() * 4);
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

class EventPartsFixture : public streamcode_test::StreamCodeFixture {
protected:
    void SetUp() override
    {
        StreamCodeFixture::SetUp();
        RegisterParts();
        g_log.clear();
        m_pSource = Add<CSource>();
        m_pSink = Add<CSink>();
    }
    void Wire(int sourceOutput, CInst* pTo, int input) { Connect(m_pSource->GetOutput(sourceOutput), pTo->GetInput(input)); }
    void ToSink(CInst* pFrom, int output, int sinkInput) { Connect(pFrom->GetOutput(output), m_pSink->GetInput(sinkInput)); }
    void Trigger(CInst* p, int input)
    {
        m_lastId = p->NewTriggerId();
        p->L2R_TriggerId(m_lastId, input);
    }

    CSource* m_pSource = nullptr;
    CSink* m_pSink = nullptr;
    DWORD m_lastId = 0;
};

} // namespace eventparts_test
