#pragma once

// The actions that only the colouring gives a body; the translator takes these empty ones.
struct CDspColouringHooks {
    static void OnLineComment(const char*, const char*) {}
    static void OnBlockComment(const char*, const char*) {}
    static void OnSymbol(const char*, const char*) {}
    static void OnHopKeyword(const char*, const char*) {}
    static void OnLoopKeyword(const char*, const char*) {}
    static void OnStageKeyword(const char*, const char*) {}
    static void OnFunctionName(const char*, const char*) {}
    static void OnDeclInitFunc(const char*, const char*) {}
    static void OnDeclInitValue(const char*, const char*) {}
    static void OnFloatConstant(const char*, const char*) {}
};
