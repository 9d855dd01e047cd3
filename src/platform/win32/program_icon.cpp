#include "program_icon.h"

#include "resource_ids.h"

HICON ProgramIcon(int widthMetric, int heightMetric)
{
    // LoadImage picks the group's image nearest that size, and scales it
    // only where the group has none of it.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(PROGRAM_ICON), IMAGE_ICON,
        GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR | LR_SHARED));
}
