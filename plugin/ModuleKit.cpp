#include "plugin/ModuleKit.h"

#include <cstdio>

#include "asm/CodeModule.h"
#include "components/gui/StateSnapshots.h"
#include "components/stream/StreamCode.h"
#include "core/Connector.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ModuleIO.h"

namespace {

constexpr WORD kFloatBoxTypeId = 11, kStringBoxTypeId = 88;

} // namespace

CInst* AddInst(CInstCustom* pModule, WORD typeId, SAt at)
{
    CInst* p = CreateInstById(typeId, pModule, at.xy);
    if (p)
        pModule->GetModuleContents().AddInst(p);
    return p;
}

CInstStreamCode* AddCode(CInstCustom* pModule, const char* pszText, SAt at)
{
    auto* pCode = static_cast<CInstStreamCode*>(AddInst(pModule, kDspCodeTypeId, at));
    if (!pCode)
        return nullptr;
    CMultiLineStateData state;
    state.m_text = pszText;
    pCode->SetData(&state);
    return pCode->GetCodeModule()->m_failed ? nullptr : pCode;
}

CInst* AddBox(CInstCustom* pModule, WORD typeId, const std::string& text, SAt at)
{
    CInst* p = AddInst(pModule, typeId, at);
    if (!p || p->GetOutputCount() < 1)
        return nullptr;
    CEditStateData state(text.c_str());
    p->SetData(&state);
    return p;
}

CInst* AddStringBox(CInstCustom* pModule, const std::string& text, SAt at)
{
    return AddBox(pModule, kStringBoxTypeId, text, at);
}

CInst* AddFloatBox(CInstCustom* pModule, float value, SAt at)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return AddBox(pModule, kFloatBoxTypeId, text, at);
}

bool Link(CInstCustom* pModule, CInst* pFrom, int output, CInst* pTo, int input)
{
    if (!pFrom || !pTo || output >= pFrom->GetOutputCount() || input >= pTo->GetInputCount())
        return false;
    CLink* pLink = pModule->AddLink(pFrom->GetOutput(output), pTo->GetInput(input));
    if (!pLink)
        return false;
    pLink->NotifyEnds();
    return true;
}

CInst* AddModuleInput(CInstCustom* pModule, const char* pszLabel, CInst* pInner, int input, SAt at)
{
    CInst* pIn = AddInst(pModule, kAllInTypeId, at);
    if (!pIn || !Link(pModule, pIn, 0, pInner, input))
        return nullptr;
    pIn->SetLabel(pszLabel);
    return pIn;
}

CInst* AddModuleOutput(CInstCustom* pModule, const char* pszLabel, CInst* pInner, int output, SAt at)
{
    CInst* pOut = AddInst(pModule, kAllOutTypeId, at);
    if (!pOut || !Link(pModule, pInner, output, pOut, 0))
        return nullptr;
    pOut->SetLabel(pszLabel);
    return pOut;
}

std::string AreaText(const Gdiplus::RectF& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g,%g,%g", static_cast<double>(r.X), static_cast<double>(r.Y),
                  static_cast<double>(r.Width), static_cast<double>(r.Height));
    return text;
}
