/*
 * Loads and saves the main window's options as an ini file under ConfigDir. Loading checks each
 * number against its range, while saving writes the values as they are given, so the checks apply
 * at the next load.
 */
#include "app/settings/options_file.h"

#include "app/settings/app_folders.h"
#include "platform/system/ini_file.h"

namespace {

constexpr const char* SectionOption = "OPTION";
constexpr const char* SectionLanguage = "LANGUAGE";

// Key's value when it lies in Min..Max, else Default.
int32_t ReadInRange(const TIniFile& Ini, const char* Key, int32_t Min, int32_t Max, int32_t Default)
{
    const int32_t Value = Ini.ReadInteger(SectionOption, Key, Default);
    // With Cop=4 in the file and a range of 0 to 3 the result is the default 3; the value is
    // replaced, not moved to the nearest limit.
    return Value >= Min && Value <= Max ? Value : Default;
}

}  // namespace

std::string OptionsFileName()
{
    return ConfigDir() + "Options.ini";
}

TAppOptions LoadOptionsFile(const std::string& FileName)
{
    const TIniFile Ini(FileName);
    // A fresh TAppOptions supplies the fallbacks, so the defaults are kept in one place, the
    // struct's initialisers.
    const TAppOptions Defaults;
    TAppOptions Options;
    Options.CurPath = Ini.ReadString(SectionOption, "CurPath", Defaults.CurPath);
    Options.Cop = ReadInRange(Ini, "Cop", 0, CompressionItemCount - 1, Defaults.Cop);
    Options.Size = ReadInRange(Ini, "Size", 0, PaperSizeItemCount - 1, Defaults.Size);
    Options.Scale = ReadInRange(Ini, "Scale", ScaleMin, ScaleMax, Defaults.Scale);
    Options.Width = ReadInRange(Ini, "Width", PageSideMin, PageSideMax, Defaults.Width);
    Options.Height = ReadInRange(Ini, "Height", PageSideMin, PageSideMax, Defaults.Height);
    return Options;
}

void SaveOptionsFile(const std::string& FileName, const TAppOptions& Options, uint8_t LanguageMode)
{
    TIniFile Ini(FileName);
    Ini.WriteString(SectionOption, "CurPath", Options.CurPath);
    Ini.WriteInteger(SectionOption, "Cop", Options.Cop);
    Ini.WriteInteger(SectionOption, "Size", Options.Size);
    Ini.WriteInteger(SectionOption, "Scale", Options.Scale);
    Ini.WriteInteger(SectionOption, "Width", Options.Width);
    Ini.WriteInteger(SectionOption, "Height", Options.Height);
    Ini.WriteInteger(SectionLanguage, "Default", LanguageMode);
    // This must stay last so that it covers all the keys set above.
    Ini.UpdateFile();
}
