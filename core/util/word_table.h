#pragma once

// The dialog word table: the captions of the imaging dialogs, 146 words per
// language. The dialogs' module fills the rows at library start-up; the
// msUser row is the application's to fill.

#include <cstdint>
#include <string>

enum TMsgLanguage : uint8_t {
    msSystem, msEnglish, msItalian, msGerman, msSpanish, msFrench, msPortuguese, msGreek, msRussian, msDutch,
    msSwedish, msPolish, msJapanese, msCzech, msFinnish, msFarsi, msChinese, msChineseTraditional, msDanish,
    msTurkish, msKorean, msHungarian, msUser
};

constexpr int32_t MsgLanguageCount = msUser + 1;
constexpr int32_t MsgWordCount = 146;

// Stores Text (UTF-8) as word WordId (0..145) of Language's row. Ids out of
// range are ignored.
void SetMsgWord(TMsgLanguage Language, uint8_t WordId, const std::string& Text);

// The word WordId of Language; an empty word falls back to the English
// word. msSystem takes the row of the process's locale (GetThreadLocale),
// with the same fallback.
std::string GetMsgWord(uint8_t WordId, TMsgLanguage Language);

// The row msSystem stands for under the Windows locale identifier LocaleId
// (0 stands for US English). Languages without a row of their own read
// English; Chinese reads traditional for Taiwan, Hong Kong and Macau and
// simplified otherwise.
TMsgLanguage MsgLanguageOfLocale(uint32_t LocaleId);

// The locale the msSystem row follows: the process's, unless set here
// (the application or a test may pin it).
uint32_t MsgSystemLocale();
void SetMsgSystemLocale(uint32_t LocaleId);
