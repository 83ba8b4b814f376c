#include "engine/RubyEventHooks.h"

namespace {

CRubyEventHooks& Hooks()
{
    static CRubyEventHooks s_hooks;
    return s_hooks;
}

}   // namespace

void InstallRubyEventHooks(const CRubyEventHooks& hooks)
{
    Hooks() = hooks;
}

void ResetRubyEventHooks()
{
    Hooks() = CRubyEventHooks();
}

const CRubyEventHooks& GetRubyEventHooks()
{
    return Hooks();
}
