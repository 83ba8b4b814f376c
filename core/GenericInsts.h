#pragma once
// Component classes that so far have only their generic body, and the bases that later
// classes build on. A generic component is built as the id its class builds (the asked id, or the
// current id of its type), takes its connectors from that id's descriptor and saves the base record.
// The classes of core/GenericInsts.inc are declared by one macro; the ones below it by hand, because
// their constructors map or keep ids. All are created on the main thread.

#include <vector>

#include "components/gui/ViewBase.h"
#include "components/io/IOComponentBases.h"
#include "core/InstCustomFwd.h"
#include "core/ModuleGui.h"
#include "core/SmallCoreInsts.h"
#include "core/Wireless.h"
#include "engine/TickerComponents.h"

// ---- generic classes declared by one macro -------------------------------------------------------

constexpr WORD GenericBuiltAsId(WORD askedId, WORD fixedId)
{
    return fixedId ? fixedId : askedId;
}

#define QN_GENERIC_INST(cls, base, builtAs)                                                           \
    class cls : public base {                                                                         \
    public:                                                                                           \
        cls(WORD typeId, CInstCustom* pParent, const float* pPosition)                               \
            : base(GenericBuiltAsId(typeId, builtAs), pParent, pPosition)                             \
        {                                                                                             \
        }                                                                                             \
    };
#define QN_GENERIC_BY_HAND(cls)
#include "core/GenericInsts.inc"
#undef QN_GENERIC_INST
#undef QN_GENERIC_BY_HAND

// ---- generic classes declared by hand ------------------------------------------------------------

// The static wireless receiver, always built as 402. Asked as 188 (View) or 203 (Preset) its output
// takes that fixed type when it loads, and it reads no data of its own.
class CInstWirelessInStatic : public CInstWirelessIn {
public:
    CInstWirelessInStatic(WORD typeId, CInstCustom* pParent, const float* pPosition);
    WORD GetCreatedTypeId() const { return m_createdTypeId; }

    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    int GetWirelessFlags() override { return kWirelessFlagsStaticIn; }
    CString GetWirelessName() override { return GetLabel(); }
    // Placed as a module input's label: left of the pin, above the body.
    Gdiplus::RectF GetLabelRect(const Gdiplus::PointF& position) override;
    void SetWirelessName(const CString& name) override { SetLabel(name); }

private:
    WORD m_createdTypeId;
};

// The wireless receiver named by a text; its data is the name.
class CInstWirelessInDynamic : public CInstWirelessIn {
public:
    using CInstWirelessIn::CInstWirelessIn;
    CString GetName() override;
    CString GetDescription() override;
    void LoadData(CArchive& ar, short version) override;
    void SaveData(CArchive& ar) override;
    int GetWirelessFlags() override { return kWirelessFlagsDynamicIn; }
    CString GetWirelessName() override { return m_name; }
    void SetWirelessName(const CString& name) override { m_name = name; }
    // Input 0 is the name: a new text finds the senders of that name, then output 0 fires with a
    // new trigger id so that its consumers read the new value.
    void L2R_TriggerId(DWORD id, int index) override;

private:
    CString m_name;
};

// ---- what is still generic -----------------------------------------------------------------------

// Every class of the type-id table that has only its generic body.
const std::vector<const char*>& GetGenericInstClasses();
bool IsGenericInstClass(const char* pszClass);
