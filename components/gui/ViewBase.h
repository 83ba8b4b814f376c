#pragma once
// The base of view components: View input 0 and View output 0, every view request passed between
// them as it came. A drawing component draws its figure and then calls the base's L2R_Draw, so what
// lies behind it in the chain is drawn over it; a transforming one changes the request on the way and
// restores what it changed. It saves nothing of its own.

#include "core/ViewPassThrough.h"

class CInstViewBase : public TViewPassThrough<CInst> {
public:
    using TViewPassThrough<CInst>::TViewPassThrough;
};
