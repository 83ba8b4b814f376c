// Builds the system modules with our own components and saves each as a module file (NAME.hom)
// in the given folder, the toolbox's system module folder beside the programs; the build runs it.
// Usage: qn-system-modules FOLDER
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/InstCustom.h"
#include "editor/support/toolbox/Module.h"
#include "platform/win32/MessageSink.h"
#include "plugin/DemoSchematics.h"
#include "plugin/RunMode.h"
#include "plugin/SchematicFile.h"
#include "plugin/SystemModules.h"

const char kUsage[] = "usage: qn-system-modules FOLDER\n"
                      "Saves the system modules (knob, slider, switch, ...) as FOLDER/NAME.hom, making the\n"
                      "folder when it is missing.\n";

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 64;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(argv[1], ec) && !fs::is_directory(argv[1], ec)) {
        std::fprintf(stderr, "qn-system-modules: %s is not a folder\n", argv[1]);
        return 1;
    }
    fs::create_directories(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "qn-system-modules: cannot make the folder %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    SetMessageSinkHeadless(true);
    InstallModuleSeams();
    EnsureModuleIoSymbols();

    int failures = 0;
    for (const SSystemModule& entry : GetSystemModules()) {
        CSchematicDocument document;
        std::string failure;
        CInstCustom* pBuilt = AddSystemModule(document.GetRoot(), entry.pszName, {{0, 0}}, failure);
        const std::string path = (fs::path(argv[1]) / (std::string(entry.pszName) + ".hom")).string();
        if (pBuilt) {
            CModule file(entry.pszName, pBuilt);
            file.SetTags(std::vector<CString>(entry.tags.begin(), entry.tags.end()));
            if (!file.Save(path.c_str()))
                failure = "cannot write " + path;
        }
        if (!failure.empty()) {
            std::fprintf(stderr, "qn-system-modules: %s: %s\n", entry.pszName, failure.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
