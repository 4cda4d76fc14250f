#pragma once

// The product's own facts shown by the main window.

constexpr const char* ProductTitle = "Quirebind";
constexpr const char* ProductVersion = "1.5.5";
constexpr const char* ProductWebPage = "https://quirebind.example.org/";
constexpr const char* ProductEmail = "support@quirebind.example.org";
constexpr const char* RightsHolder = "Quirebind developers";
// One line; %1 is the rights holder.
constexpr const char* RightsNotice = "Copyright © %1";
