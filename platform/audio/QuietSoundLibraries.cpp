#include "platform/audio/QuietSoundLibraries.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <initializer_list>

namespace {

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

}  // namespace

void QuietSoundLibraries()
{
    snd_lib_error_set_handler(QuietAlsa);
    // Loaded now, the library ALSA's jack PCM loads later is this one, with these handlers. Its
    // absence is fine: then nothing of JACK's can print.
    void* pJack = dlopen("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!pJack)
        return;
    using SetHandlerFn = void (*)(void (*)(const char*));
    for (const char* pszName : {"jack_set_error_function", "jack_set_info_function"})
        if (auto pfn = reinterpret_cast<SetHandlerFn>(dlsym(pJack, pszName)))
            pfn(QuietJack);
}
