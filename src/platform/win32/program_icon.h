// The program's own icon, from the executable's resources.
#pragma once

#include <window_system.h>

// The icon at the size the system gives icons of that kind: SM_CXICON for
// the large one (Alt+Tab, the taskbar), SM_CXSMICON for the small one (the
// caption, the taskbar's buttons). Null where the executable has no icon.
// Shared: the system owns it.
HICON ProgramIcon(int widthMetric, int heightMetric);
