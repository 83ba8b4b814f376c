#pragma once

// The actions that only the colouring gives a body; the assembler takes these empty ones.
struct CAsmColouringHooks {
    static void OnLineComment(const char*, const char*) {}
    static void OnBlockComment(const char*, const char*) {}
    static void OnMnemonic(const char*, const char*) {}
    static void OnSectionStatement(const char*, const char*) {}
    static void OnInactiveStatement(const char*, const char*) {}
    static void OnDeclaredVariable(const char*, const char*) {}
    static void OnUndeclaredVariable(const char*, const char*) {}
    static void OnScaleFactor(const char*, const char*) {}
    static void OnRandKeyword(const char*, const char*) {}
    static void OnFpuRegister(const char*, const char*) {}
};
