#include "components/maths/Bitwise.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/ConnectorTypes.h"
#include "platform/win32/Resources.h"

namespace {

constexpr int T = kConnectorTemplate;
constexpr int F = kConnectorFloat;
constexpr int I = kConnectorInt;
constexpr int B = kConnectorBoolean;
constexpr int S = kConnectorString;
constexpr int FA = kConnectorFloatArray;
constexpr int IA = kConnectorIntArray;
constexpr int SA = kConnectorStringArray;
constexpr int P = kConnectorPoint;
constexpr int PA = kConnectorPointArray;
constexpr int A = kConnectorArea;

using SOlderId = CInstAllBitwise::SOlderId;

const SOlderId kAndOlder[] = {{439, B}, {507, I}};
const SOlderId kOrOlder[] = {{440, B}, {1022, I}};
const SOlderId kXorOlder[] = {{1020, B}, {1021, I}};
const SOlderId kShiftLeftOlder[] = {{508, I}};
const SOlderId kShiftRightOlder[] = {{509, I}};

// Or and Xor; the shifts are the same without the Boolean row.
const CTypeCombinationList& IntList()
{
    static const CTypeCombinationList s_list = {{T, T, T},    {I, I, I},    {B, B, B},
                                                {I, IA, IA}, {IA, IA, IA}, {IA, I, IA}};
    return s_list;
}

const CTypeCombinationList& ShiftList()
{
    static const CTypeCombinationList s_list = {{T, T, T}, {I, I, I}, {I, IA, IA}, {IA, IA, IA}, {IA, I, IA}};
    return s_list;
}

uint32_t Bits(int n) { return static_cast<uint32_t>(n); }

} // namespace

// ---- shared part --------------------------------------------------------------------------------------

CInstAllBitwise::CInstAllBitwise(WORD askedId, WORD currentId, CInstCustom* pParent, const float* pPosition,
                                 const SOlderId* pOlder, size_t olderCount, UINT nameId, UINT descriptionId)
    : CInstAllMaths3(currentId, pParent, pPosition), m_nameId(nameId), m_descriptionId(descriptionId)
{
    for (size_t i = 0; i < olderCount; ++i) {
        if (pOlder[i].typeId != askedId)
            continue;
        FixInputType(0, pOlder[i].inputType);
        FixInputType(1, pOlder[i].inputType);
    }
}

CString CInstAllBitwise::GetName() { return LoadResString(m_nameId); }

CString CInstAllBitwise::GetDescription() { return LoadResString(m_descriptionId); }

void CInstAllBitwise::LoadData(CArchive& ar, short version) { LoadDataFrom170(ar, version); }

bool CInstAllBitwise::CanInputTakeType(int inputIndex)
{
    (void)inputIndex;
    return true;
}

// ---- And ----------------------------------------------------------------------------------------------

CInstAllAnd::CInstAllAnd(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBitwise(typeId, 676, pParent, pPosition, kAndOlder, std::size(kAndOlder), 22564, 22565)
{
    m_bBooleanAsMask = 1;
}

const CTypeCombinationList& CInstAllAnd::GetTypeCombinations()
{
    static const CTypeCombinationList s_list = {
        {T, T, T},    {I, I, I},    {B, B, B},    {I, B, I},    {B, I, I},     {F, B, F},     {B, F, F},
        {S, B, S},    {B, S, S},    {P, B, P},    {B, P, P},    {A, B, A},     {B, A, A},     {I, IA, IA},
        {IA, IA, IA}, {IA, I, IA},  {IA, B, IA},  {B, IA, IA},  {FA, B, FA},   {B, FA, FA},   {SA, B, SA},
        {B, SA, SA},  {PA, B, PA},  {B, PA, PA},
    };
    return s_list;
}

CString CInstAllAnd::ComputeIntString(int n, const CString& s, bool hasN, bool hasS)
{
    (void)hasN, (void)hasS;
    return n != 0 ? s : CString();
}

float CInstAllAnd::ComputeFloat(float a, float b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    uint32_t bitsA = 0, bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof bitsA);
    std::memcpy(&bitsB, &b, sizeof bitsB);
    const uint32_t bits = bitsA & bitsB;
    float result = 0.0f;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

bool CInstAllAnd::ComputeBool(bool a, bool b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return a && b;
}

int CInstAllAnd::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return a & b;
}

// ---- Or -----------------------------------------------------------------------------------------------

CInstAllOr::CInstAllOr(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBitwise(typeId, 677, pParent, pPosition, kOrOlder, std::size(kOrOlder), 22587, 22588)
{
}

const CTypeCombinationList& CInstAllOr::GetTypeCombinations() { return IntList(); }

bool CInstAllOr::ComputeBool(bool a, bool b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return a || b;
}

int CInstAllOr::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return a | b;
}

// ---- Xor ----------------------------------------------------------------------------------------------

CInstAllXor::CInstAllXor(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBitwise(typeId, 678, pParent, pPosition, kXorOlder, std::size(kXorOlder), 22612, 22613)
{
}

const CTypeCombinationList& CInstAllXor::GetTypeCombinations() { return IntList(); }

bool CInstAllXor::ComputeBool(bool a, bool b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return a != b;
}

int CInstAllXor::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return a ^ b;
}

// ---- shifts -------------------------------------------------------------------------------------------

CInstAllShiftLeft::CInstAllShiftLeft(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBitwise(typeId, 679, pParent, pPosition, kShiftLeftOlder, std::size(kShiftLeftOlder), 22591, 22592)
{
}

const CTypeCombinationList& CInstAllShiftLeft::GetTypeCombinations() { return ShiftList(); }

int CInstAllShiftLeft::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    return static_cast<int>(Bits(a) << (Bits(b) & 31));
}

CInstAllShiftRight::CInstAllShiftRight(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInstAllBitwise(typeId, 680, pParent, pPosition, kShiftRightOlder, std::size(kShiftRightOlder), 22593,
                      22594)
{
}

const CTypeCombinationList& CInstAllShiftRight::GetTypeCombinations() { return ShiftList(); }

int CInstAllShiftRight::ComputeInt(int a, int b, bool hasA, bool hasB)
{
    (void)hasA, (void)hasB;
    // Arithmetic shift: g++ defines >> on a negative int as sign-filling.
    return a >> (Bits(b) & 31);
}
