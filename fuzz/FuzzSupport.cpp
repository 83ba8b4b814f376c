#include "FuzzSupport.h"

#include <string>

#include "core/InstCustom.h"
#include "platform/mfc/File.h"
#include "platform/win32/MessageSink.h"
#include "plugin/RunMode.h"
#include "plugin/VstPlugin.h"

void FuzzStartUp()
{
    static const bool s_bStarted = [] {
        SetMessageSinkHeadless(true);
        InstallModuleSeams();
        InstallVstPluginSeams();
        return true;
    }();
    (void)s_bStarted;
}

void FuzzEndRun()
{
    TakeMessageBoxes();
}

void FuzzTry(const std::function<void()>& f)
{
    try {
        f();
    } catch (...) {
        // A refusal.
    }
    FuzzEndRun();
}

void FuzzReadArchive(const uint8_t* pData, size_t nSize, const std::function<void(CArchive&)>& read)
{
    CMemFile file;
    if (nSize)
        file.Write(pData, static_cast<UINT>(nSize));
    file.SeekToBegin();
    FuzzTry([&] {
        CArchive ar(&file, CArchive::load);
        read(ar);
    });
}

CString FuzzText(const uint8_t* pData, size_t nSize)
{
    std::string text(reinterpret_cast<const char*>(pData), nSize);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return CString(text.c_str());
}
