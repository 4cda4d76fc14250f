#pragma once

// The texts the program composes at run time (messages, status line,
// dialog titles, the two variable paper-size items, the row labels of the
// properties dialog). The interface is Chinese; the texts are UTF-8.

#include <array>
#include <cstdint>
#include <string>

#include "core/util/word_table.h"

// The main window's texts, in this order.
enum TMessageTextId : uint8_t {
    MS_Processing,  // while converting
    MS_Opening,     // while adding pictures
    Ms_Info,        // caption of questions and notices
    Ms_Error,       // caption of the save-error box
    Ms_EMail,       // contact line, %1 the address
    Ms_Ver,         // version line, %1 the number
    Ms_SelImage,    // title of the open-picture dialog
    Ms_SaveAs,      // title of the save dialog
    MS_Total,       // status line, %1 the picture count
    MS_Tip1,        // status line, empty list
    MS_Tip2,        // status line, pictures listed
    MS_Tip3,        // append-or-replace question; "#13#10" marks the line break
    MS_Tip4,        // convert with an empty list
    MS_Tip5,        // save error
    MS_Tip6,        // clear-all question
    MS_FirstSize,   // paper-size item 12
    MS_Custom,      // paper-size item 13
    // What a failed or partial conversion tells besides MS_Tip5.
    MS_Skipped,     // heads the files a conversion could not read
    MS_SaveFile,    // save error: the target, %1 its path
    MS_SaveReason,  // save error: why, %1 the system's reason
    MS_PageSize,    // save error's reason: a page size PDF readers refuse
    // What an adding tells of the files it could not put in the list.
    MS_NotAdded,    // heads the files, each followed by MS_SaveReason
    MS_NotRegular,  // reason: a FIFO, socket or device
    MS_BrokenLink,  // reason: a symbolic link whose target is missing
    MS_SelFolder,   // title of the folder chooser
    // Reasons that are the program's own, not the file's.
    MS_NoDecoder,   // the decoding program is missing or may not be run
    MS_NoMemory,    // memory ran out
    MS_DecoderNoRoom,  // the system had no room to start the decoding program
    MS_TooLarge,    // a picture needs more memory to decode than a decode may use
};
constexpr int32_t MessageTextCount = 29;

// The row labels of the picture properties dialog: MS_Pro_1 .. MS_Pro_18.
enum TPropertyTextId : uint8_t {
    MS_Pro_1, MS_Pro_2, MS_Pro_3, MS_Pro_4, MS_Pro_5, MS_Pro_6, MS_Pro_7, MS_Pro_8, MS_Pro_9,
    MS_Pro_10, MS_Pro_11, MS_Pro_12, MS_Pro_13, MS_Pro_14, MS_Pro_15, MS_Pro_16, MS_Pro_17, MS_Pro_18,
};
constexpr int32_t PropertyTextCount = 18;

// The interface language code: 5, Chinese with the built-in texts. Stored
// as LANGUAGE/Default in the settings file.
constexpr uint8_t LanguageChinese = 5;
// The row of the library's word table the program's dialogs (the open
// dialog's preview panel, the file types) and the library's messages it
// shows are worded in, whatever the desktop's language: the interface's.
constexpr TMsgLanguage LibraryWordsLanguage = msChinese;
// The locale of Qt's own texts in the dialogs it draws (buttons, the file
// dialog's columns), loaded from Qt's translations.
constexpr const char* PlatformTranslationLocale = "zh_CN";
extern uint8_t LanguageMode;

// The texts in use, filled by LoadMessages (empty before).
extern std::array<std::string, MessageTextCount> MessageTexts;
extern std::array<std::string, PropertyTextCount> PropertyTexts;

// Fills MessageTexts and PropertyTexts with the built-in texts, and gives
// the system layer the words of its error numbers and of the library's
// reasons (reason_texts.h). Path
// would name a language file of another mode; mode 5 does not use it.
void LoadMessages(const std::string& Path);

// The built-in texts themselves.
const std::string& BuiltInMessageText(TMessageTextId Id);
const std::string& BuiltInPropertyText(TPropertyTextId Id);

// Text with Old replaced by New until Old no longer occurs (a replacement
// may join with its neighbours into a new occurrence). When New contains
// Old (an empty Old included) Text comes back unchanged, since the
// replacing would never end.
std::string ReplaceAll(const std::string& Text, const std::string& Old, const std::string& New);
