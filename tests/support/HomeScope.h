#pragma once
// Points HOME (and so the user data folder) at a folder for the scope, and back afterwards.

#include <cstdlib>
#include <string>

#include "plugin/Paths.h"

class CHomeScope {
public:
    explicit CHomeScope(const std::string& home)
    {
        const char* pszHome = std::getenv("HOME");
        m_bHadHome = pszHome != nullptr;
        m_savedHome = pszHome ? pszHome : "";
        setenv("HOME", home.c_str(), 1);
        ForgetUserDataFolder();
    }
    ~CHomeScope()
    {
        if (m_bHadHome)
            setenv("HOME", m_savedHome.c_str(), 1);
        else
            unsetenv("HOME");
        ForgetUserDataFolder();
    }
    CHomeScope(const CHomeScope&) = delete;
    CHomeScope& operator=(const CHomeScope&) = delete;

private:
    bool m_bHadHome = false;
    std::string m_savedHome;
};
