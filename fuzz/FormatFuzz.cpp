// The format-string component's format text: planned, then applied to a value of each kind.
#include "FuzzSupport.h"
#include "components/maths/FormatStringComponent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    const CString text = FuzzText(pData, nSize);
    FuzzTry([&] {
        const SFormatPlan plan = PlanFormat(text);
        FormatWithPlan(plan, 1.5f, -7, "text");
        FormatWithPlan(plan, -1e30f, 0x7FFFFFFF, "");
    });
    return 0;
}
