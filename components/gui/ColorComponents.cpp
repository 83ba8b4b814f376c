#include "components/gui/ColorComponents.h"

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_loops.hpp>

#include <cctype>
#include <charconv>
#include <string>
#include <vector>

#include "components/gui/AreaPointComponents.h"
#include "components/gui/ColorFunctions.h"
#include "core/Connector.h"
#include "core/InstCustom.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Resources.h"

namespace {

constexpr WORD kTypeIdBackgroundColor = 1055;

} // namespace

CInstBackgroundColor::CInstBackgroundColor(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstBackgroundColor::~CInstBackgroundColor() = default;

CString CInstBackgroundColor::GetName() { return LoadResString(21639); }

CString CInstBackgroundColor::GetDescription() { return LoadResString(21638); }

void CInstBackgroundColor::LoadData(CArchive& ar, short version)
{
    (void)version;
    BYTE rgb[3];
    ar.CheckAvailable(sizeof rgb);
    ar.Read(rgb, sizeof rgb);
    m_colour = 0xFF000000u | (static_cast<Gdiplus::ARGB>(rgb[0]) << 16) | (static_cast<Gdiplus::ARGB>(rgb[1]) << 8) | rgb[2];
}

void CInstBackgroundColor::SaveData(CArchive& ar)
{
    const BYTE rgb[3] = {static_cast<BYTE>(m_colour >> 16), static_cast<BYTE>(m_colour >> 8),
                         static_cast<BYTE>(m_colour)};
    ar.Write(rgb, sizeof rgb);
}

void CInstBackgroundColor::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    if (CConnectorIn* pIn = GetInput(0)) {
        if (const Gdiplus::ARGB* pColour = pIn->GetColor(id))
            m_colour = *pColour;
    }
}

Gdiplus::ARGB FindBackgroundColour(const CInstCustom* pModule, Gdiplus::ARGB fallback)
{
    if (!pModule)
        return fallback;
    std::vector<CInst*> found;
    pModule->FindComponentsByType(found, kTypeIdBackgroundColor, 1);
    auto* pColour = found.empty() ? nullptr : dynamic_cast<CInstBackgroundColor*>(found.front());
    return pColour ? pColour->GetColour() : fallback;
}

namespace {

int PullInt(CInst* pInst, int index, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(index);
    return pIn ? pIn->GetInt(id) : 0;
}

const Gdiplus::ARGB* PullColour(CInst* pInst, DWORD id)
{
    CConnectorIn* pIn = pInst->GetInput(0);
    return pIn ? pIn->GetColor(id) : nullptr;
}

} // namespace

CInstColorFromARGB::CInstColorFromARGB(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstColorFromARGB::~CInstColorFromARGB() = default;

CString CInstColorFromARGB::GetName() { return LoadResString(22380); }

CString CInstColorFromARGB::GetDescription() { return LoadResString(22381); }

Gdiplus::ARGB* CInstColorFromARGB::R2L_GetColor(DWORD id, int index)
{
    (void)index;
    const auto byte = [&](int input) { return static_cast<Gdiplus::ARGB>(PullInt(this, input, id)) & 0xFF; };
    const Gdiplus::ARGB a = byte(0), r = byte(1), g = byte(2), b = byte(3);
    m_colour = a << 24 | r << 16 | g << 8 | b;
    return &m_colour;
}

void CInstColorFromARGB::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 1);
}

CInstColorFromAHSV::CInstColorFromAHSV(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstColorFromAHSV::~CInstColorFromAHSV() = default;

CString CInstColorFromAHSV::GetName() { return LoadResString(25939); }

CString CInstColorFromAHSV::GetDescription() { return LoadResString(25940); }

Gdiplus::ARGB* CInstColorFromAHSV::R2L_GetColor(DWORD id, int index)
{
    (void)index;
    // Pulled in this order on purpose: upstream components may count on it.
    const int alpha = PullInt(this, 0, id);
    const int value = PullInt(this, 3, id);
    const int saturation = PullInt(this, 2, id);
    const int hue = PullInt(this, 1, id);
    m_colour = AhsvToArgb(hue, saturation, value, alpha);
    return &m_colour;
}

void CInstColorFromAHSV::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 1);
}

CInstColorToARGB::CInstColorToARGB(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstColorToARGB::~CInstColorToARGB() = default;

CString CInstColorToARGB::GetName() { return LoadResString(21262); }

CString CInstColorToARGB::GetDescription() { return LoadResString(21263); }

int CInstColorToARGB::R2L_GetInt(DWORD id, int index)
{
    const Gdiplus::ARGB* pColour = PullColour(this, id);
    if (!pColour || index < 0 || index > 3)
        return 0;
    return static_cast<int>((*pColour >> (24 - 8 * index)) & 0xFF);
}

void CInstColorToARGB::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 4);
}

CInstColorToAHSV::CInstColorToAHSV(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstColorToAHSV::~CInstColorToAHSV() = default;

CString CInstColorToAHSV::GetName() { return LoadResString(25928); }

CString CInstColorToAHSV::GetDescription() { return LoadResString(25929); }

int CInstColorToAHSV::R2L_GetInt(DWORD id, int index)
{
    const Gdiplus::ARGB* pColour = PullColour(this, id);
    if (!pColour)
        return 0;
    int hue = 0, saturation = 0, value = 0, alpha = 0;
    ArgbToAhsv(*pColour, hue, saturation, value, alpha);
    switch (index) {
    case 0: return alpha;
    case 1: return hue;
    case 2: return saturation;
    case 3: return value;
    default: return 0;
    }
}

void CInstColorToAHSV::L2R_TriggerId(DWORD id, int index)
{
    (void)index;
    FireOutputs(this, id, 4);
}

namespace {

void SetIdentity(Gdiplus::ColorMatrix& m)
{
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            m.m[r][c] = r == c ? 1.0f : 0.0f;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

// The matrix text: 25 entries, each a real number followed by a comma.
struct CInstColorMatrix::calculator : public boost::spirit::classic::grammar<CInstColorMatrix::calculator> {
    // Appends the matched number; the range may carry skipped white space.
    struct OnNumber {
        std::vector<float>* pNumbers;
        void operator()(const char* first, const char* last) const
        {
            while (first < last && IsSpace(*first))
                ++first;
            while (last > first && IsSpace(last[-1]))
                --last;
            double value = 0;
            // from_chars reads "." whatever the locale; it takes no "+" sign, which the grammar allows.
            if (first < last && *first == '+')
                ++first;
            std::from_chars(first, last, value);
            pNumbers->push_back(static_cast<float>(value));
        }
    };

    explicit calculator(std::vector<float>& numbers) : m_numbers(numbers) {}

    template <class ScannerT> struct definition {
        explicit definition(const calculator& self)
        {
            using namespace boost::spirit::classic;
            number = real_p >> eps_p;
            separator = ch_p(',');
            entry = number[OnNumber{&self.m_numbers}] >> separator;
            matrix = repeat_p(25)[entry];
        }
        boost::spirit::classic::rule<ScannerT> matrix, entry, number, separator;
        const boost::spirit::classic::rule<ScannerT>& start() const { return matrix; }
    };

    std::vector<float>& m_numbers;
};

CInstColorMatrix::CInstColorMatrix(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
    SetIdentity(m_matrix);
    SetIdentity(m_handOut);
    AddToSoundList();
}

CInstColorMatrix::~CInstColorMatrix() = default;

CString CInstColorMatrix::GetName() { return LoadResString(20954); }

CString CInstColorMatrix::GetDescription() { return LoadResString(20953); }

void CInstColorMatrix::Init()
{
    CConnectorIn* pIn = GetInput(1);
    ParseText(pIn ? pIn->GetString(NewTriggerId()) : CString());
}

bool CInstColorMatrix::R2L_GetBoolean(DWORD id, int index)
{
    (void)id;
    return index == 1 && m_bValid;
}

void CInstColorMatrix::L2R_TriggerId(DWORD id, int index)
{
    // The text comes through the trigger input itself; the string input is never read.
    if (index != 1)
        return;
    if (CConnectorIn* pIn = GetInput(1))
        ParseText(pIn->GetString(id));
}

Gdiplus::ColorMatrix* CInstColorMatrix::R2L_GetColorMatrix(DWORD id, int index)
{
    (void)id;
    (void)index;
    m_handOut = m_matrix;
    return &m_handOut;
}

void CInstColorMatrix::ParseText(const CString& text)
{
    std::string s = static_cast<const char*>(text);
    while (!s.empty() && IsSpace(s.back()))
        s.pop_back();
    if (!s.empty() && s.back() != ',')
        s += ',';

    std::vector<float> numbers;
    calculator grammar(numbers);
    const char* first = s.c_str();
    const auto info = boost::spirit::classic::parse(first, first + s.size(), grammar, boost::spirit::classic::space_p);
    m_bValid = info.full;
    if (CConnectorOut* pOut = GetOutput(1))
        pOut->Trigger(NewTriggerId());

    SetIdentity(m_matrix);
    for (size_t k = 0; k < numbers.size() && k < 25; ++k)
        m_matrix.m[k / 5][k % 5] = numbers[k];
    m_handOut = m_matrix;
}

CInstColorMatrixSet::CInstColorMatrixSet(WORD typeId, CInstCustom* pParent, const float* pPosition)
    : CInst(typeId, pParent, pPosition)
{
}

CInstColorMatrixSet::~CInstColorMatrixSet() = default;

CString CInstColorMatrixSet::GetName() { return LoadResString(20956); }

CString CInstColorMatrixSet::GetDescription() { return LoadResString(20955); }

Gdiplus::ColorMatrix* CInstColorMatrixSet::R2L_GetColorMatrix(DWORD id, int index)
{
    (void)index;
    CConnectorIn* pIn = GetInput(0);
    Gdiplus::ColorMatrix* pMatrix = pIn ? pIn->GetColorMatrix(id) : nullptr;
    if (!pMatrix)
        return nullptr;
    const int row = GetInput(1) ? GetInput(1)->GetInt(id) : 0;
    const int column = GetInput(2) ? GetInput(2)->GetInt(id) : 0;
    const float value = GetInput(3) ? GetInput(3)->GetFloat(id) : 0.0f;
    if (row >= 0 && row <= 4 && column >= 0 && column <= 4)
        pMatrix->m[row][column] = value;
    return pMatrix;
}
