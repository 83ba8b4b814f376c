// Makes a plug-in file of an empty module with the header a host sees: for trying a host's view of
// the factory (name, vendor, e-mail, URL, version, class id, sub-category) without the editor.
// Usage: qn-mkplugin OUT.vst3 [--name N] [--vendor V] [--email E] [--url U] [--version N]
//                    [--type N] [--cid {GUID}] [--template FILE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "editor/support/ExportSettings.h"
#include "engine/Synth.h"
#include "platform/win32/Guid.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageSink.h"
#include "plugin/BundleReader.h"
#include "plugin/Export.h"

namespace {

int Usage(std::FILE* pTo = stderr)
{
    std::fprintf(pTo, "usage: qn-mkplugin OUT.vst3 [--name N] [--vendor V] [--email E] [--url U] [--version N]\n"
                      "                   [--type N] [--cid {GUID}] [--template FILE]\n");
    return 64;
}

bool ParseInt(const char* psz, int& value)
{
    char* pEnd = nullptr;
    const long v = std::strtol(psz, &pEnd, 10);
    if (!*psz || *pEnd || v < 0 || v > 0x7FFFFFFF)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        Usage(stdout);
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-')
        return Usage();
    SetMessageSinkHeadless(true);
    InstallModuleSeams();

    CExportVst3Settings record;
    record.m_pluginName = "Empty";
    record.m_nVersion = 1;
    record.m_nRubyLibraries = 0;
    std::string templatePath =
        (std::filesystem::path(GetOwnBinaryPath().GetString()).parent_path() / "vst3_64.dll").string();
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        const char* pszOption = argv[i];
        const char* pszValue = argv[i + 1];
        int n = 0;
        if (!std::strcmp(pszOption, "--name"))
            record.m_pluginName = pszValue;
        else if (!std::strcmp(pszOption, "--vendor"))
            record.m_vendor = pszValue;
        else if (!std::strcmp(pszOption, "--email"))
            record.m_email = pszValue;
        else if (!std::strcmp(pszOption, "--url"))
            record.m_url = pszValue;
        else if (!std::strcmp(pszOption, "--version") && ParseInt(pszValue, n))
            record.m_nVersion = n;
        else if (!std::strcmp(pszOption, "--type") && ParseInt(pszValue, n))
            record.m_nExportType = static_cast<DWORD>(n);
        else if (!std::strcmp(pszOption, "--cid") && StringToGuid(pszValue, record.m_classId))
            continue;
        else if (!std::strcmp(pszOption, "--template"))
            templatePath = pszValue;
        else {
            std::fprintf(stderr, "qn-mkplugin: bad option or value: %s %s\n", pszOption, pszValue);
            return Usage();
        }
    }

    namespace fs = std::filesystem;
    std::error_code ec;
    std::string reason;
    if (!CheckVst3Template(templatePath.c_str(), &reason)) {
        std::fprintf(stderr, "qn-mkplugin: %s is not a plug-in template: %s\n", templatePath.c_str(), reason.c_str());
        return 1;
    }
    const fs::path out(argv[1]);
    if (fs::is_directory(out, ec) || !fs::is_directory(out.has_parent_path() ? out.parent_path() : fs::path("."), ec)) {
        std::fprintf(stderr, "qn-mkplugin: cannot write %s: %s\n", argv[1],
                     fs::is_directory(out, ec) ? "it is a folder" : "no such folder");
        return 1;
    }

    CSynth synth;
    CInstCustom top(0, nullptr, nullptr, &synth);
    std::unique_ptr<CInst> pModule(CreateInstById(1, &top, nullptr));
    if (!pModule || !ExportVst3FromTemplate(static_cast<CInstCustom*>(pModule.get()), templatePath.c_str(), argv[1],
                                            record, true)) {
        for (const MessageBoxRecord& box : TakeMessageBoxes())
            std::fprintf(stderr, "qn-mkplugin: %s\n", box.text.GetString());
        std::fprintf(stderr, "qn-mkplugin: export failed\n");
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return 0;
}
