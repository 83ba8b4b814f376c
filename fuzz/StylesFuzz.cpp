// Style and setting texts: parsed into a set over the schematic style keys with the defaults as
// fallback, then resolved.
#include "FuzzSupport.h"
#include "editor/support/StyleSet.h"
#include "editor/support/Styles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzStartUp();
    const CString text = FuzzText(pData, nSize);
    FuzzTry([&] {
        CStyleSet set(&GetSchematicStyleKeys(), &GetSchematicDefaultStyles());
        set.Parse(text);
        set.ResolveAll();
        for (int id = 0; id < set.GetCount(); ++id)
            set.Lookup(id);
    });
    return 0;
}
