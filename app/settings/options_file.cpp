#include "app/settings/options_file.h"

#include "app/settings/app_folders.h"
#include "platform/system/ini_file.h"

namespace {

constexpr const char* SectionOption = "OPTION";
constexpr const char* SectionLanguage = "LANGUAGE";

int32_t InRangeOr(int32_t Value, int32_t Count, int32_t Default)
{
    return Value >= 0 && Value < Count ? Value : Default;
}

}  // namespace

std::string OptionsFileName()
{
    return ConfigDir() + "Options.ini";
}

TAppOptions LoadOptionsFile(const std::string& FileName)
{
    const TIniFile Ini(FileName);
    const TAppOptions Defaults;
    TAppOptions Options;
    Options.CurPath = Ini.ReadString(SectionOption, "CurPath", Defaults.CurPath);
    Options.Cop = InRangeOr(Ini.ReadInteger(SectionOption, "Cop", Defaults.Cop), CompressionItemCount, Defaults.Cop);
    Options.Size = InRangeOr(Ini.ReadInteger(SectionOption, "Size", Defaults.Size), PaperSizeItemCount, Defaults.Size);
    Options.Scale = Ini.ReadInteger(SectionOption, "Scale", Defaults.Scale);
    Options.Width = Ini.ReadInteger(SectionOption, "Width", Defaults.Width);
    Options.Height = Ini.ReadInteger(SectionOption, "Height", Defaults.Height);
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
    Ini.UpdateFile();
}
