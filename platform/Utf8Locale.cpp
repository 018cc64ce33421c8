#include "platform/Utf8Locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <strings.h>

namespace platform {

namespace {

bool CharactersAreUtf8()
{
    const char *codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

} // namespace

void UseUtf8Characters()
{
    std::setlocale(LC_ALL, "");
    if (CharactersAreUtf8()) {
        return;
    }
    // C.UTF-8 is built into the C library. Set in the environment too, so that Qt's and Xlib's own
    // reading of the locale, and the helpers the program starts, see the same.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
        setenv("LC_CTYPE", "C.UTF-8", 1);
        if (const char *all = std::getenv("LC_ALL"); all != nullptr && all[0] != '\0') {
            unsetenv("LC_ALL"); // it would override LC_CTYPE; a non-UTF-8 one is what is mended here
            std::setlocale(LC_ALL, "");
        }
    }
}

} // namespace platform
