// A libobs module that ends any process that loads it, as a plugin built for another program can
// (a frontend plugin made for another Qt aborts in its load). The fault tests install it where
// libobs looks for modules; the program must never load it.
#include <obs-module.h>

#include <cstdlib>

OBS_DECLARE_MODULE()

MODULE_EXPORT bool obs_module_load(void)
{
    std::abort();
}
