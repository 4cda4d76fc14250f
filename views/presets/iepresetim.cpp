/*
 * Owns the one list of preset pictures, which InitPresetImages rebuilds from the built-in table
 * and DonePresetImages empties; the entries point at the table's bytes and copy none.
 */
#include "views/presets/iepresetim.h"

#include "views/presets/preset_frames_data.h"
#include "views/startup/view_startup.h"

namespace {
std::vector<std::unique_ptr<TIEPresetImage>> Presets;
}  // namespace

const std::vector<std::unique_ptr<TIEPresetImage>>& PresetImages()
{
    return Presets;
}

void InitPresetImages()
{
    // Clearing first keeps a repeated start-up from doubling the entries.
    Presets.clear();
    for (const TPresetFrameData& Frame : PresetFrameData)
        Presets.push_back(std::make_unique<TIEPresetImage>(
            Frame.Data, Frame.Size, TRect{Frame.Area.Left, Frame.Area.Top, Frame.Area.Right, Frame.Area.Bottom}));
}

void DonePresetImages()
{
    Presets.clear();
    Presets.shrink_to_fit();
}
