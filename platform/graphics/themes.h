#pragma once

// Visual styles are not available here: every control takes its classic
// drawing branch.
inline bool ThemeServicesEnabled()
{
    return false;
}

// Controls have the Windows 95 and later ("new style") look.
inline bool NewStyleControls()
{
    return true;
}
