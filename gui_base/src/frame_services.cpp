/*
 * Holds one process-wide FrameServices pointer, null until set and never deleted here; the setter
 * returns the previous one for restoring.
 */
#include "gui_base/FrameServices.hpp"

namespace {

FrameServices*& installed()
{
    static FrameServices* services = nullptr;
    return services;
}

}  // namespace

FrameServices* GetFrameServices()
{
    return installed();
}

FrameServices* SetFrameServices(FrameServices* services)
{
    FrameServices* before = installed();
    installed() = services;
    return before;
}
